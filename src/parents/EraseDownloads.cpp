/*
 * Puts a yes/no dialog in front of erasing the downloads and reports the outcome in a toast. The
 * dialog's yes runs EraseDownloadsAndTell, which calls the erase it was handed and then looks at
 * the video folder to choose between the success and the failure text.
 */
#include "parents/EraseDownloads.h"

#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/text/Translations.h"
#include "playback/OfflineGroups.h"
#include "promotion/Popup.h"
#include "promotion/PopupManager.h"
#include "ui/UIPopupBox.h"
#include "ui/UIToastNotification.h"

namespace scenes {
namespace {

using lumora::text::Fill;
using lumora::text::Tr;

constexpr float kToastSeconds = 4;

void Tell(const std::string& text) {
  if (UIToastNotification* toast = UIToastNotification::Instance()) toast->TriggerToast(text, kToastSeconds);
}

}  // namespace

std::string EraseQuestionText(std::uint64_t bytes) {
  return Fill(Tr("Erase every downloaded video? This frees {size}."), "size",
              OfflineGroups::SizeText(bytes));
}

std::string FreedText(std::uint64_t bytes) {
  return Fill(Tr("Freed {size}"), "size", OfflineGroups::SizeText(bytes));
}

void AskToEraseDownloads(const lumora::Ref<Popup>& popup) {
  PopupManager::PlayClick();
  if (!lumora::files::IsDirectory(Popup::VideoFolder())) {
    Tell(Tr("There are no downloads to erase"));
    return;
  }
  UIPopupBox* dialog = UIPopupBox::Instance();
  if (!dialog) return;
  dialog->SetDataYesNo(
      EraseQuestionText(OfflineGroups::StorageUsed()),
      [popup] {
        // The popup may be gone by the time yes is tapped, so it is checked again then.
        EraseDownloadsAndTell([popup] {
          if (popup) popup->OnClickEraseContent();
        });
      },
      nullptr, EDialogBoxSizes::Medium_Landscape);
}

void EraseDownloadsAndTell(const std::function<void()>& erase) {
  // Measured first, because after a successful erase there is nothing left to measure.
  const std::uint64_t before = OfflineGroups::StorageUsed();
  if (erase) erase();
  // Success means that the folder itself is gone, so `erase` has to finish deleting before it
  // returns.
  if (lumora::files::IsDirectory(Popup::VideoFolder())) {
    lumora::Log::Error("Erase downloads: the videos' folder is still there");
    Tell(Tr("The downloads could not be erased"));
    return;
  }
  Tell(FreedText(before));
}

}  // namespace scenes

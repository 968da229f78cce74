/*
 * Fills and runs the shared modal dialog. Each SetData method stores its callbacks, shows the
 * matching buttons, records what the back key should do and then starts the panel's fade-in. A
 * pressed button passes its callback slot to CloseWith, which starts the hide and runs the
 * callback when the fade ends. The back key takes another path: it runs its action at once and may
 * close the dialog afterwards. The instance and its holder node live in TemplateSingleton, so a
 * new filling replaces the previous one.
 */
#include "ui/UIPopupBox.h"

#include <algorithm>

#include "common/DontDestroyOnLoad.h"
#include "common/SingletonSupport.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/system/NetworkReachability.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"
#include "ui/HardwareInputManager.h"
#include "ui/TemplateSingleton.h"
#include "ui/UiTemplates.h"

using lumora::Engine;
using lumora::Node;
namespace ui = lumora::ui;

namespace {

using Shared = TemplateSingleton<UIPopupBox>;

}  // namespace

// Set in the constructor because the creation step already reads them: the first makes the dialog
// start hidden, the second makes each show join the layer stack.
UIPopupBox::UIPopupBox() {
  isActiveOnStart = false;
  LayerName = "dialog";
}

// The name must equal the one Instance() passes, because whichever call comes first finds or makes
// the holder that both then share.
Node* UIPopupBox::Container() {
  return Shared::Container("PopUpContainer");
}

// Turns true with the first Instance() call even if the template could not be made, so it does not
// prove that a dialog exists.
bool UIPopupBox::IsSpawnedAlready() {
  return Shared::Get().isSpawnedAlready;
}

UIPopupBox* UIPopupBox::Instance() {
  return Shared::Instance("PopUpBox", "PopUpContainer");
}

void UIPopupBox::OnCreated() {
  Node* node = GetNode();
  OKButton = node->Find("ContainerPanel/OKButton");
  YesButton = node->Find("ContainerPanel/YesButton");
  NoButton = node->Find("ContainerPanel/NoButton");
  CloseButton = node->Find("ContainerPanel/CloseButton");
  if (Node* n = node->Find("ContainerPanel/ImageAnnouncement")) {
    ImageAnnouncement = n->GetComponent<ui::Image>();
  }
  if (Node* n = node->Find("ContainerPanel/Description")) Description = n->GetComponent<ui::Text>();
  if (Node* n = node->Find("ContainerPanel")) ContainerPanel = ui::RectTransform::Find(n);
  const std::pair<lumora::Ref<Node>*, void (UIPopupBox::*)()> handlers[] = {
      {&OKButton, &UIPopupBox::OnOk},
      {&YesButton, &UIPopupBox::OnYes},
      {&NoButton, &UIPopupBox::OnNo},
      {&CloseButton, &UIPopupBox::OnClose},
  };
  for (const auto& [button, handler] : handlers) {
    // A button missing from the template leaves an empty Ref, which this loop and ShowOnly skip.
    if (!*button) continue;
    if (auto* b = (*button)->GetComponent<ui::Button>()) b->onClick.Add(this, handler);
  }

  // Instance() sets the flag after Instantiate returns, so the copy it makes is not taken for a
  // duplicate of itself.
  if (Shared::IsDuplicate()) {
    lumora::Log::Info("Deleting duplicate");
    node->Destroy();
  }
  if (ui::Canvas* canvas = GetCanvas()) canvas->SetSortingOrder(CriticalLayerSortingOrder);
  // The base step runs last and hides the dialog, since isActiveOnStart is false.
  UIPanel::OnCreated();
}

// Drops the instance reference but leaves the holder and the spawned flag as they are.
void UIPopupBox::OnAppQuit() {
  Shared::Forget();
}

// --- Filling ---

void UIPopupBox::ShowOnly(const std::vector<Node*>& shown) {
  // Buttons not listed are switched off, which undoes the previous filling. A null entry in the
  // list has no effect, because a missing button is skipped before the search.
  for (const auto* button : {&OKButton, &YesButton, &NoButton, &CloseButton}) {
    if (!*button) continue;
    bool show = std::find(shown.begin(), shown.end(), button->Get()) != shown.end();
    (*button)->SetActive(show);
  }
}

void UIPopupBox::SubscribeHardwareBack(Callback callback) {
  // The back key is read by the input manager; make sure one runs while a dialog is up.
  HardwareInputManager::Instance();
  CurrentHardwareBack = std::move(callback);
}

void UIPopupBox::SetDataYesNo(const std::string& displayText, Callback yesImplementation,
                              Callback noImplementation, EDialogBoxSizes DSize) {
  lumora::Log::Error("The popup Debug log1");
  AdjustDialogSize(DSize);
  SetTextProperties(ui::TextAnchor::MiddleCenter, lumora::render::FontStyle::Normal, {});
  if (Description) Description->SetText(displayText);
  OnClickYes = std::move(yesImplementation);
  OnClickNo = std::move(noImplementation);
  // The slots this form does not use are emptied so that no callback of an earlier filling
  // remains. With OnClickClose empty, a close after the back key runs nothing beyond the back
  // action itself.
  OnClickOk = nullptr;
  OnClickClose = nullptr;
  ShowOnly({YesButton.Get(), NoButton.Get()});
  if (Description) Description->GetNode()->SetActive(true);
  if (ImageAnnouncement) ImageAnnouncement->GetNode()->SetActive(false);
  // Back counts as No. The callback is passed as a copy, so the No button keeps its own.
  SubscribeHardwareBack(OnClickNo);
  ActivatePanel(false);
}

void UIPopupBox::SetDataOk(const std::string& displayText, Callback OkImplementation,
                           EDialogBoxSizes DSize) {
  lumora::Log::Error("The popup Debug log2");
  AdjustDialogSize(DSize);
  SetTextProperties(ui::TextAnchor::MiddleCenter, lumora::render::FontStyle::Normal, {});
  if (Description) Description->SetText(displayText);
  // Copied here and moved further down: moving it now would leave the back key without an action.
  OnClickOk = OkImplementation;
  OnClickYes = nullptr;
  OnClickNo = nullptr;
  OnClickClose = nullptr;
  ShowOnly({OKButton.Get()});
  if (Description) Description->GetNode()->SetActive(true);
  if (ImageAnnouncement) ImageAnnouncement->GetNode()->SetActive(false);
  SubscribeHardwareBack(std::move(OkImplementation));
  ActivatePanel(false);
}

void UIPopupBox::SetDataImageAnnouncement(std::shared_ptr<ui::Sprite> toDisplay,
                                          Callback closeImplementation, EDialogBoxSizes DSize) {
  // Without a picture the dialog stays as it was, and closeImplementation is not stored or run.
  if (!toDisplay) return;
  AdjustDialogSize(DSize);
  if (ImageAnnouncement) ImageAnnouncement->sprite = std::move(toDisplay);
  OnClickClose = closeImplementation;
  OnClickYes = nullptr;
  OnClickNo = nullptr;
  OnClickOk = nullptr;
  ShowOnly({CloseButton.Get()});
  if (Description) Description->GetNode()->SetActive(false);
  if (ImageAnnouncement) ImageAnnouncement->GetNode()->SetActive(true);
  SubscribeHardwareBack(std::move(closeImplementation));
  ActivatePanel(false);
}

// --- Buttons ---

void UIPopupBox::CloseWith(Callback UIPopupBox::*callback) {
  lumora::Ref<UIPopupBox> self(this);
  // The slot is passed as a member pointer and read when the fade ends, not when the button is
  // pressed.
  CallBackOnPanelDeactivate.Add([self, callback] {
    if (!self) return;
    // Runs a copy, because the callback may fill the dialog again and overwrite the slot it was
    // started from.
    Callback run = (*self).*callback;
    if (run) run();
    // The callback may have destroyed the dialog, hence the second test. Clearing stops this
    // handler from running again at the next hide.
    if (self) self->CallBackOnPanelDeactivate.Clear();
  });
  DeactivatePanel(false);
}

void UIPopupBox::OnYes() {
  lumora::Log::Info(" on yes ");
  CloseWith(&UIPopupBox::OnClickYes);
}

void UIPopupBox::OnNo() {
  CloseWith(&UIPopupBox::OnClickNo);
}

void UIPopupBox::OnOk() {
  CloseWith(&UIPopupBox::OnClickOk);
}

void UIPopupBox::OnClose() {
  CloseWith(&UIPopupBox::OnClickClose);
}

void UIPopupBox::OnLayerBack() {
  // The back action runs itself; the dialog closes only when the network is reachable.
  if (Callback back = CurrentHardwareBack) back();
  // False when the back action has already hidden the dialog, and also while the first fade-in
  // still runs; in both cases no close is started here.
  if (!IsPanelActive) return;
  if (lumora::system::NetworkReachability() == lumora::system::Reachability::NotReachable) return;
  lumora::Log::Error("On Splash Close");
  OnClose();
}

// --- Show and hide ---

void UIPopupBox::ActivatePanel(bool quick) {
  UIPanel::ActivatePanel(quick);
}

void UIPopupBox::DeactivatePanel(bool quick) {
  UIPanel::DeactivatePanel(quick);
  // NOTE: the back action goes with the hide, so a dialog filled twice leaves no stale back
  // action behind.
  CurrentHardwareBack = nullptr;
}

// --- Format ---

void UIPopupBox::SetTextProperties(ui::TextAnchor alignment, lumora::render::FontStyle style,
                                   std::optional<lumora::Color> newColor) {
  if (!Description) return;
  Description->alignment = alignment;
  Description->fontStyle = style;
  // No colour given means white, so a colour from an earlier call does not carry over.
  Description->color = newColor.value_or(lumora::Color::White());
}

void UIPopupBox::SetImageProperties(std::shared_ptr<ui::Sprite> imageSprite,
                                    std::optional<lumora::Color> newColor) {
  if (!ImageAnnouncement) return;
  ImageAnnouncement->GetNode()->SetActive(true);
  ImageAnnouncement->sprite = std::move(imageSprite);
  // The tween holds a Ref, so an image destroyed during the half second is skipped. The sprite
  // changes at once; just the colour blends.
  lumora::Ref<ui::Image> image = ImageAnnouncement;
  lumora::TweenColor(
      image.Get(), [image] { return image ? image->color : lumora::Color::White(); },
      [image](lumora::Color c) {
        if (image) image->color = c;
      },
      newColor.value_or(lumora::Color::White()), 0.5);
}

// Restores the same text format that SetDataYesNo and SetDataOk apply before filling.
void UIPopupBox::ResetFormat() {
  SetTextProperties(ui::TextAnchor::MiddleCenter, lumora::render::FontStyle::Normal, {});
}

void UIPopupBox::dummyyes() {
  lumora::Log::Info(" you are dummy only");
}

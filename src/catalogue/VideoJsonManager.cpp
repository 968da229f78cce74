/*
 * Turns catalogue text, from disk or from the server, into the in-memory catalogue and then moves
 * the app on to the video scene. Both sources take the same route: parse, resolve addresses,
 * UseCatalogue to store the full catalogue and derive the profile's part, then ProcessVideoData to
 * rebuild the icon list and request the scene. UseCatalogue has to come first, because it fills
 * rootObject and empties the list that ProcessVideoData appends to. Failed downloads end in the
 * information panel, whose confirmation re-enters FetchVideoData.
 */
#include "catalogue/VideoJsonManager.h"

#include <sstream>

#include "platform/core/Log.h"
#include "platform/runtime/Node.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/http/HttpClient.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/ui/RectTransform.h"
#include "services/KestoInternet.h"
#include "services/NewRemoteServices.h"
#include "storage/FileKinds.h"
#include "storage/GameConstants.h"
#include "storage/Profiles.h"
#include "storage/Utilities.h"
#include "ui/EScenes.h"
#include "ui/TriggerToastPopup.h"
#include "ui/UISceneLoader.h"

namespace files = lumora::files;
using lumora::Log;

namespace {

void LogCatalogue(const VideoCollection& collection) {
  // A large catalogue is tens of thousands of lines: none are formatted when logging is off.
  if (!collection.Rhymes || !Log::Enabled()) return;
  for (const auto& group : *collection.Rhymes) {
    Log::Info("GroupName: " + group.GroupName + " GroupThumbnail: " + group.GroupThumbnail);
    for (const auto& video : group.VideosList) {
      std::ostringstream line;
      line << "VideoName: " << video.VideoName << " isFree: " << video.isFree
           << " UploadDate: " << video.UploadDate << " ThumbnailUrl: " << video.ThumbnailUrl
           << " VideoUrl: " << video.VideoUrl << " isFav: " << video.isFav;
      Log::Info(line.str());
    }
  }
}

// Removes what the app keeps in its data directory, and only that.
lumora::Status WipeAppData() {
  const std::string dataDir = files::DataDir();
  for (const char* entry : GameConstants::APP_DATA_ENTRIES) {
    // The first failure ends the wipe with its status, leaving later entries in place.
    // FetchVideoData then keeps the old stored version, so its next call tries the wipe again.
    if (auto deleted = files::DeleteDirectory(files::Join(dataDir, entry)); !deleted)
      return deleted;
  }
  // Temporary copies of a catalogue write that a killed process left behind.
  files::AtomicFileWriter::RemoveLeftovers(VideoJsonManager::CachePath());
  return lumora::Success();
}

}  // namespace

std::string VideoJsonManager::CachePath() {
  return files::Join(files::DataDir(), GameConstants::VIDEO_JSON_FILE);
}

void VideoJsonManager::OnFirstActive() {
  Instance = this;
  // The first block starts at 0; GetScrollerSnapValues appends the later positions after this
  // entry.
  AllScrollerValue.push_back(0);
}

void VideoJsonManager::OnDestroyed() {
  // If another instance has since taken over Instance, its reference is kept.
  if (Instance.Get() == this) Instance.Reset();
}

void VideoJsonManager::FetchVideoData() {
  const std::string cachePath = CachePath();
  auto& prefs = lumora::PreferenceStore::Shared();

  // With no stored version the default 0 applies, so a remote version above 0 triggers a wipe.
  // This precedes the cache lookup, so a cache file removed by the wipe is not loaded.
  if (prefs.GetFloat(GameConstants::JSON_VERSION, 0) < NewRemoteServices::REMOTE_VERSION) {
    if (auto wiped = WipeAppData(); wiped) {
      Log::Info("Persistent data deleted successfully.");
      (void)prefs.SetFloat(GameConstants::JSON_VERSION, NewRemoteServices::REMOTE_VERSION);
    } else {
      Log::Error("Error deleting persistent data: " + wiped.message());
    }
  }

  if (files::Exists(cachePath)) {
    auto text = files::ReadFile(cachePath);
    // A read failure is turned into a parse failure, so both reach the same delete-and-download
    // path below.
    auto parsed = text ? VideoCollection::Parse(*text)
                       : lumora::Result<VideoCollection>(lumora::Error{text.message()});
    if (parsed) {
      parsed->ResolveAddresses(NewRemoteServices::VIDEO_JSON_URL);
      UseCatalogue(std::move(*parsed));
      ProcessVideoData(rootObject);
      return;
    }
    // Go on as if there were no cache file, instead of failing at every launch.
    Log::Error("The cached catalogue cannot be read and is deleted: " + parsed.message());
    if (auto deleted = files::DeleteFile(cachePath); !deleted)
      Log::Error("The cached catalogue could not be deleted: " + deleted.message());
  }

  if (KestoInternet::Instance()->Status()) {
    // While a download is running, a repeated call starts no second one; the running task delivers
    // the result.
    if (!downloading_) StartTask(DownloadVideoData());
    return;
  }
  ShowInfoPanel(kOfflineMessage);
}

void VideoJsonManager::ShowInfoPanel(const char* message) {
  // The panel's callback can run much later, so it holds a Ref and checks it before fetching
  // instead of capturing a raw this.
  lumora::Ref<VideoJsonManager> self = this;
  if (TriggerToastPopup* popup = TriggerToastPopup::Instance.Get())
    popup->EnableInfoPanel(lumora::text::Tr(message), [self] {
      if (VideoJsonManager* loader = self.Get()) loader->FetchVideoData();
    });
  else
    Log::Error("No information panel to show");
}

lumora::Task VideoJsonManager::DownloadVideoData() {
  // Cleared however the task ends (a stop while it waits included), so that a later
  // FetchVideoData downloads again.
  downloading_ = true;
  struct ClearOnExit {
    bool& flag;
    ~ClearOnExit() { flag = false; }
  } clearDownloading{downloading_};
  auto request = lumora::HttpClient::Shared().Get(NewRemoteServices::VIDEO_JSON_URL,
                                                  lumora::DownloadKind::Text);
  co_await request;
  // Cleared before the result is handled, since ClearOnExit acts only when the task ends and a
  // fetch made in between would be skipped.
  downloading_ = false;
  if (!request->Succeeded() || request->StatusCode() != 200) {
    // Only a 200 is a whole catalogue; a 206 is a piece of one.
    Log::Error("Error: " + (request->Error().empty()
                                ? "unexpected status " + std::to_string(request->StatusCode())
                                : request->Error()));
    request->Release();
    ShowInfoPanel(kServerFailedMessage);
    co_return;
  }
  const std::string text = request->Text();
  request->Release();
  auto parsed = VideoCollection::Parse(text);
  if (!parsed) {
    Log::Error("Error: " + parsed.message());
    ShowInfoPanel(kServerFailedMessage);
    co_return;
  }
  parsed->ResolveAddresses(NewRemoteServices::VIDEO_JSON_URL);
  UseCatalogue(std::move(*parsed));
  // The text is stored as received, after it has parsed but without resolved addresses, which is
  // why FetchVideoData resolves them after each cache read. A failed write is only logged; this
  // run still uses the catalogue.
  if (auto written = files::WriteFileAtomic(CachePath(), text); !written)
    Log::Error("The catalogue could not be cached: " + written.message());
  ProcessVideoData(rootObject);
}

void VideoJsonManager::UseCatalogue(VideoCollection collection) {
  FullCatalogue = std::move(collection);
  rootObject = FullCatalogue.SeenBy(Profiles::Load().Active());
  GroupIconsUrl.clear();
}

void VideoJsonManager::ApplyProfile() {
  // Moves the catalogue out and back in without copying it. Starting from the full catalogue, not
  // rootObject, lets groups hidden from the previous profile reappear.
  UseCatalogue(std::move(FullCatalogue));
  ProcessVideoData(rootObject);
}

void VideoJsonManager::ProcessVideoData(const VideoCollection& collection) {
  if (collection.Rhymes) {
    for (const auto& group : *collection.Rhymes)
      GroupIconsUrl.push_back(group.GroupIcon);
  }
  LogCatalogue(collection);
  UISceneLoader* loader = UISceneLoader::Instance();
  loader->NewStartLoader();
  loader->LoadScene(GetDescription(EScenes::Video), UISceneLoader::ESceneLoad::Load);
  OnCatalogueProcessed.Invoke();
}

void VideoJsonManager::EraseContentData() {
  const std::string videos = files::Join(Utilities::SavePath(), FileTypeName(EFileType::Video));
  // When deletion fails, the scene is not reloaded.
  if (auto deleted = files::DeleteDirectory(videos); !deleted) {
    Log::Error("Error deleting persistent data: " + deleted.message());
    return;
  }
  Log::Info("Persistent data deleted successfully.");
  UISceneLoader* loader = UISceneLoader::Instance();
  loader->NewStartLoader();
  loader->LoadScene(GetDescription(EScenes::Video), UISceneLoader::ESceneLoad::Load);
}

void VideoJsonManager::GetScrollerSnapValues(const lumora::Node& content) {
  float sum = 0;
  for (const auto& child : content.Children()) {
    const auto* rect = lumora::ui::RectTransform::Find(child.get());
    // A child without a rectangle counts as width 0 and repeats the previous position. Widths 300,
    // none and 200 append -300, -300 and -500; the last value is the end of the final block. The
    // list is not cleared here, so another call appends a further run starting again from sum 0.
    sum += rect ? rect->Size().x : 0.0f;
    AllScrollerValue.push_back(-sum);
  }
}

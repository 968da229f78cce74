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
#include "ui/EScenes.h"
#include "ui/TriggerToastPopup.h"
#include "ui/UISceneLoader.h"

namespace files = lumora::files;
using lumora::Log;

namespace {

void LogCatalogue(const VideoCollection& collection) {
  if (!collection.Rhymes) return;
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

}  // namespace

std::string VideoJsonManager::CachePath() {
  return files::DataDir() + kCacheFileName;
}

void VideoJsonManager::OnFirstActive() {
  Instance = this;
  AllScrollerValue.push_back(0);
}

void VideoJsonManager::OnDestroyed() {
  if (Instance.Get() == this) Instance.Reset();
}

void VideoJsonManager::FetchVideoData() {
  const std::string cachePath = CachePath();
  auto& prefs = lumora::PreferenceStore::Shared();

  if (prefs.GetFloat(kJsonVersionKey, 0) < NewRemoteServices::REMOTE_VERSION) {
    if (auto wiped = files::EmptyDirectory(files::DataDir()); wiped) {
      Log::Info("Persistent data deleted successfully.");
      (void)prefs.SetFloat(kJsonVersionKey, NewRemoteServices::REMOTE_VERSION);
    } else {
      Log::Error("Error deleting persistent data: " + wiped.message());
    }
  }

  if (files::Exists(cachePath)) {
    auto text = files::ReadFile(cachePath);
    auto parsed = text ? VideoCollection::Parse(*text)
                       : lumora::Result<VideoCollection>(lumora::Error{text.message()});
    if (parsed) {
      rootObject = std::move(*parsed);
      GroupIconsUrl.clear();
      ProcessVideoData(rootObject);
      return;
    }
    // Go on as if there were no cache file, instead of failing at every launch.
    Log::Error("The cached catalogue cannot be read and is deleted: " + parsed.message());
    if (auto deleted = files::DeleteFile(cachePath); !deleted)
      Log::Error("The cached catalogue could not be deleted: " + deleted.message());
  }

  if (KestoInternet::Instance()->Status()) {
    if (!downloading_) StartTask(DownloadVideoData());
    return;
  }
  ShowInfoPanel();
}

void VideoJsonManager::ShowInfoPanel() {
  lumora::Ref<VideoJsonManager> self = this;
  if (TriggerToastPopup* popup = TriggerToastPopup::Instance.Get())
    popup->EnableInfoPanel([self] {
      if (VideoJsonManager* loader = self.Get()) loader->FetchVideoData();
    });
  else
    Log::Error("No information panel to show");
}

lumora::Task VideoJsonManager::DownloadVideoData() {
  downloading_ = true;
  auto request = lumora::HttpClient::Shared().Get(NewRemoteServices::VIDEO_JSON_URL,
                                                  lumora::DownloadKind::Text);
  co_await request;
  downloading_ = false;
  if (request->IsNetworkError() || request->IsHttpError() || request->StatusCode() != 200) {
    // Only a 200 is a whole catalogue; a 206 is a piece of one.
    Log::Error("Error: " + (request->Error().empty()
                                ? "unexpected status " + std::to_string(request->StatusCode())
                                : request->Error()));
    request->Release();
    ShowInfoPanel();
    co_return;
  }
  const std::string text = request->Text();
  request->Release();
  auto parsed = VideoCollection::Parse(text);
  if (!parsed) {
    Log::Error("Error: " + parsed.message());
    ShowInfoPanel();
    co_return;
  }
  rootObject = std::move(*parsed);
  if (auto written = files::WriteFileAtomic(CachePath(), text); !written)
    Log::Error("The catalogue could not be cached: " + written.message());
  GroupIconsUrl.clear();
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
  loader->LoadScene(GetDescription(EScenes::Video), false);
  OnCatalogueProcessed.Invoke();
}

void VideoJsonManager::EraseContentData() {
  const std::string videos = files::DataDir() + "/Save/Video";
  if (auto deleted = files::DeleteDirectory(videos); !deleted) {
    Log::Error("Error deleting persistent data: " + deleted.message());
    return;
  }
  Log::Info("Persistent data deleted successfully.");
  UISceneLoader* loader = UISceneLoader::Instance();
  loader->NewStartLoader();
  loader->LoadScene(GetDescription(EScenes::Video), false);
}

void VideoJsonManager::GetScrollerSnapValues(const lumora::Node& content) {
  float sum = 0;
  for (const auto& child : content.Children()) {
    const auto* rect = lumora::ui::RectTransform::Find(child.get());
    sum += rect ? rect->Size().x : 0.0f;
    AllScrollerValue.push_back(-sum);
  }
}

/*
 * Routes each tap on a video item to a download, a cached play, a stream or an offline message,
 * and runs the start of a play through to its interstitial and banner. VideoItemOnClick picks the
 * branch from the AllowDownload setting, and PlayVideo is the step that hands a path to the host's
 * player. Downloads, delays and ads finish later through callbacks, which hold Refs and test them
 * because the objects may be gone by then. items_ lets one download's result reach the other cards
 * of the same video, while playPending_, playSerial_ and lastFailure_ filter out repeated taps,
 * outdated completions and repeated error reports.
 */
#include "playback/VideoPlayerDataManager.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "cache/FileManager.h"
#include "common/ComponentExtensions.h"
#include "platform/core/Ascii.h"
#include "platform/core/Log.h"
#include "platform/services/text/Translations.h"
#include "playback/FrameConnectivity.h"
#include "playback/ScreenTimeWatcher.h"
#include "playback/ThumbnailHelper.h"
#include "playback/VideoCaptions.h"
#include "playback/VideoPanel.h"
#include "services/AnalyticsManager.h"
#include "storage/LocalDataManager.h"
#include "storage/LocalizedText.h"
#include "ui/TriggerToastPopup.h"
#include "ui/UIToastNotification.h"

using lumora::Ref;

namespace {

// Only the download flag carries information here; the favourite state and its toggle callback are
// supplied by VideoItemInitialize.
void MarkDownloaded(const Ref<ThumbnailHelper>& item, bool downloaded) {
  if (item) item->SetVideoDetails(downloaded, false, false, nullptr);
}

void Run(const std::function<void()>& action) {
  if (action) action();
}

}  // namespace

void VideoPlayerDataManager::OnCreated() {
  GenericSingleton<VideoPlayerDataManager>::OnCreated();
  // A controller that was assigned before creation is kept; the shared instance only fills a gap.
  if (!ViewController) ViewController = UIViewController::Instance();
}

void VideoPlayerDataManager::OnDestroyed() {
  GenericSingleton<VideoPlayerDataManager>::OnDestroyed();
}

bool VideoPlayerDataManager::IsFavorite(const std::string& videoUrl) const {
  return std::any_of(FavoriteVideos.begin(), FavoriteVideos.end(),
                     [&](const VideoData& v) { return v.VideoUrl == videoUrl; });
}

bool VideoPlayerDataManager::SoundLayerOn() const {
  const auto& layers = LocalDataManager::Instance()->SaveData.AudioLayerToggle;
  auto found = layers.find(EAudioLayer::Sound);
  // A layer without a saved entry counts as on, so only an explicit false silences it.
  // VideoPlayerManager::Play applies the same rule to the video's own sound.
  return found == layers.end() || found->second;
}

void VideoPlayerDataManager::PlayAudio(const std::string& tag) {
  if (host_) host_->PlayAudioByTag(tag);
}

void VideoPlayerDataManager::StopAudio() {
  if (host_ && host_->IsAudioPlaying()) host_->StopAudio();
}

bool VideoPlayerDataManager::IsVideoPanelOpened() const {
  const VideoPanel* panel = videoPanel.Get();
  return panel && panel->IsVideoPanelOpened();
}

bool VideoPlayerDataManager::MayStartVideo() const {
  return !screenTime || screenTime->MayStartVideo();
}

// --- Items ---

void VideoPlayerDataManager::VideoItemInitialize(const VideoData& videoData,
                                                 ThumbnailHelper* thumbnail) {
  if (!thumbnail) return;
  const bool favorite = IsFavorite(videoData.VideoUrl);
  thumbnail->SetVideoData(videoData);
  thumbnail->IsDownloading = false;
  // Items that no longer exist are dropped before the search, so the list does not keep growing as
  // cards come and go.
  std::erase_if(items_, [](const Ref<ThumbnailHelper>& item) { return !item; });
  // An item that is set up again for another video stays in the list once. The Mark methods
  // compare its current VideoUrl, so no entry has to be updated here.
  if (std::find(items_.begin(), items_.end(), Ref<ThumbnailHelper>(thumbnail)) == items_.end())
    items_.push_back(thumbnail);

  const std::string url = videoData.VideoUrl;
  // A download of this video is already running, so this card joins it to get its own progress and
  // result. Without this, a card created midway would not show the progress.
  if (FileManager::IsDownloadInitiated({url})) {
    thumbnail->IsDownloading = true;
    Ref<ThumbnailHelper> item(thumbnail);
    Ref<VideoPlayerDataManager> self(this);
    FileManager::Instance()->GetVideo(
        [item](const std::optional<PathList>&) { MarkDownloaded(item, true); }, thumbnail,
        [self, url](EFailureReason reason, const std::string&) {
          if (self) self->DownloadFailed(url, reason);
        },
        lumora::BindWeak(item, &ThumbnailHelper::ShowProgress), true, {url});
  }
  Ref<VideoPlayerDataManager> self(this);
  // The toggle can fire long after this call returns, so it keeps its own copy of videoData
  // instead of the caller's reference.
  thumbnail->SetVideoDetails(FileManager::IsFileDownloaded(url), true, favorite,
                             [self, videoData](bool on) {
                               if (!self) return;
                               if (on) {
                                 self->AddFavoriteTag(videoData);
                               } else {
                                 self->RemoveFavoriteTag(videoData);
                               }
                             });
  thumbnail->SetFreeContent(true);
}

void VideoPlayerDataManager::DownloadFailed(const std::string& url, EFailureReason reason) {
  // Every requester of a joined download hears its failure; the child hears it once.
  const std::uint64_t frame = GetEngine().FrameCount();
  // The url and frame together identify one failure. If three cards joined a download that fails
  // in frame 900, the first call reports it and the next two find the same pair and skip the
  // report. A retry that fails in frame 950 is reported again.
  if (!(lastFailure_.first == url && lastFailure_.second == frame)) CheckForError(reason);
  lastFailure_ = {url, frame};
  FileManager::RemoveFile(url);
  MarkAllNotDownloaded(url);
}

// Cards are matched by address and not by pointer, because the same video can be shown by several
// items at once.
void VideoPlayerDataManager::MarkAllDownloaded(const std::string& url) {
  for (const Ref<ThumbnailHelper>& item : items_) {
    if (!item || item->GetVideoData().VideoUrl != url || item->IsDownloaded()) continue;
    item->IsDownloading = false;
    MarkDownloaded(item, true);
  }
}

void VideoPlayerDataManager::MarkAllNotDownloaded(const std::string& url) {
  for (const Ref<ThumbnailHelper>& item : items_) {
    if (!item || item->GetVideoData().VideoUrl != url) continue;
    item->IsDownloading = false;
    MarkDownloaded(item, false);
  }
}

// --- Taps ---

void VideoPlayerDataManager::VideoItemOnClick(const VideoData*, ThumbnailHelper* thumbnail,
                                              std::function<void()> extraActionOnDownload,
                                              std::function<void()> extrActionOnPlay, bool,
                                              bool sameWindow) {
  if (!thumbnail) return;
  // A video on its way is not interrupted by a second tap.
  if (playPending_) return;
  // Cleared for every accepted tap; OnLocalDataAllowed sets it again when the file still has to be
  // fetched.
  thumbnail->IsDownloading = false;
  if (LocalDataManager::Instance()->SaveData.AllowDownload) {
    OnLocalDataAllowed(thumbnail, std::move(extraActionOnDownload), std::move(extrActionOnPlay),
                       sameWindow);
    return;
  }
  StartTask(BlinkSeekObjects());
  // The old video must stop before the next step, which may open a new one at once; stopping
  // afterwards would end the new video.
  if (host_) host_->StopPlayer();
  OnLocalDataNotAllowed(thumbnail, sameWindow);
  Run(extrActionOnPlay);
}

lumora::Task VideoPlayerDataManager::BlinkSeekObjects() {
  // The task works on a copy, so the objects it hid are the ones it shows again, even if
  // SeekObjects changes during the wait of 1.75 seconds.
  const std::vector<Ref<lumora::Node>> objects = SeekObjects;
  for (const auto& object : objects) {
    if (object) object->SetActive(false);
  }
  co_await lumora::WaitSeconds{kSeekBlinkSeconds};
  for (const auto& object : objects) {
    // Tested again because an object may have been destroyed during the wait.
    if (object) object->SetActive(true);
  }
}

void VideoPlayerDataManager::OnLocalDataAllowed(ThumbnailHelper* thumbnail,
                                                std::function<void()> extraActionOnDownload,
                                                std::function<void()> extrActionOnPlay,
                                                bool sameWindow) {
  StopAudio();
  const std::string& url = thumbnail->GetVideoData().VideoUrl;
  if (FileManager::IsFileDownloaded(url)) {
    PlayAudio("OnClick");
    // From here until PlayAfterDelay clears the flag, VideoItemOnClick ignores further taps, so a
    // quick double tap starts one play.
    playPending_ = true;
    StartTask(PlayAfterDelay(thumbnail, std::move(extrActionOnPlay), sameWindow));
    return;
  }
  thumbnail->IsDownloading = true;
  // A group download is fetching it already: a second download would write the same file.
  if (FileManager::IsFetching(url) && !FileManager::IsDownloadInitiated({url})) return;
  if (!sameWindow && FrameConnectivity::Online() && SoundLayerOn() && host_)
    host_->PlayDownloadNotification();
  Download(thumbnail, std::move(extraActionOnDownload));
}

lumora::Task VideoPlayerDataManager::PlayAfterDelay(Ref<ThumbnailHelper> thumbnail,
                                                    std::function<void()> extrActionOnPlay,
                                                    bool sameWindow) {
  co_await lumora::WaitSeconds{kPlayDelay};
  // Cleared before the checks below, so a play that is dropped there does not block later taps.
  playPending_ = false;
  Ref<VideoPlayerDataManager> self(this);
  // The host may run this after its effect, so the coordinator, the item and the panel are checked
  // when it runs and not when it is made.
  auto play = [self, thumbnail, extrActionOnPlay, sameWindow] {
    if (!self || !thumbnail) return;
    // A tap in the panel, then back before the play came: the panel stays closed.
    if (sameWindow && !self->IsVideoPanelOpened()) return;
    self->PlayOfflineVideo(thumbnail->GetVideoData(), thumbnail.Get(), thumbnail->GroupVideos(),
                           sameWindow);
    Run(extrActionOnPlay);
  };
  if (host_) {
    host_->TapPacing(play);
  } else {
    play();
  }
}

void VideoPlayerDataManager::Download(ThumbnailHelper* thumbnail,
                                      std::function<void()> extraActionOnDownload) {
  // Copied because the callbacks below can outlive both this call and the thumbnail.
  const std::string url = thumbnail->GetVideoData().VideoUrl;
  VideoCaptions::Keep({url});
  Ref<ThumbnailHelper> item(thumbnail);
  Ref<VideoPlayerDataManager> self(this);
  FileManager::Instance()->GetVideo(
      [self, item, url, extraActionOnDownload](const std::optional<PathList>&) {
        // The tapped item and the extra action do not depend on the coordinator, so both are still
        // served if it has gone by now.
        MarkDownloaded(item, true);
        // The other cards of the video (the filmstrip's, the grid's) did not ask for it.
        if (self) self->MarkAllDownloaded(url);
        Run(extraActionOnDownload);
        if (self && self->videoPanel) self->videoPanel->RefreshDownloadCache();
      },
      thumbnail,
      [self, url](EFailureReason reason, const std::string&) {
        if (self) self->DownloadFailed(url, reason);
      },
      lumora::BindWeak(item, &ThumbnailHelper::ShowProgress), true, {url});
}

void VideoPlayerDataManager::OnLocalDataNotAllowed(ThumbnailHelper* thumbnail, bool sameWindow) {
  const VideoData& video = thumbnail->GetVideoData();
  // The cached copy is tried before the connection, so a video downloaded earlier still plays
  // offline while downloads are switched off.
  if (FileManager::IsFileDownloaded(video.VideoUrl)) {
    PlayOfflineVideo(video, thumbnail, thumbnail->GroupVideos(), sameWindow);
    return;
  }
  if (FrameConnectivity::Online()) {
    StopAudio();
    if (sameWindow) {
      PlayVideo(video.VideoUrl);
    } else if (host_) {
      host_->ReadyVideoPlayer(video.VideoUrl, thumbnail->GroupVideos(), video,
                              thumbnail->GroupName);
    }
    return;
  }
  PlayAudio("OnNoInternetConnection");
  UIToastNotification::Instance()->TriggerToast(lumora::text::Tr(kOfflineToast),
                                                kOfflineToastSeconds);
}

void VideoPlayerDataManager::TellVideoUnavailable() {
  PlayAudio("OnNoInternetConnection");
  UIToastNotification::Instance()->TriggerToast(lumora::text::Tr(kUnplayableToast),
                                                kOfflineToastSeconds);
}

// --- Playing ---

void VideoPlayerDataManager::PlayOfflineVideo(const VideoData& videoData,
                                              ThumbnailHelper* thumbnail,
                                              const std::vector<VideoData>& containingVideoDatas,
                                              bool sameWindow) {
  Ref<VideoPlayerDataManager> self(this);
  Ref<ThumbnailHelper> item(thumbnail);
  const bool hasThumbnail = thumbnail != nullptr;
  const std::string url = videoData.VideoUrl;
  // Read now because the item may be gone when the callback runs; a play without an item gets an
  // empty name.
  const std::string groupName = thumbnail ? thumbnail->GroupName : std::string();
  FileManager::Instance()->GetVideo(
      [self, item, hasThumbnail, url, videoData, containingVideoDatas, groupName,
       sameWindow](const std::optional<PathList>& paths) {
        if (!self) return;
        // A missing or empty list falls back to the path that the cache assigns to this address.
        const std::string path =
            paths && !paths->empty() ? paths->front() : FileManager::GetFilePath(url);
        if (hasThumbnail) MarkDownloaded(item, true);
        if (sameWindow) {
          // The panel this play was for has closed while the copy was on its way (a tap
          // on the filmstrip, then back): nothing plays behind the gallery.
          if (!self->IsVideoPanelOpened()) return;
          self->PlayVideo(path);
        } else if (self->host_) {
          self->host_->ReadyVideoPlayer(path, containingVideoDatas, videoData, groupName);
        }
      },
      this, nullptr, nullptr, true, {url});
  // Records the request, so the event is logged even if the callback later drops the play because
  // the panel has closed.
  Corvane::Analytics::AnalyticsManager::LogEvent(
      lumora::ascii::ToLower(ToString(ContentType)), "selected",
      lumora::ascii::ToLower(ComponentExtensions::RemoveSpaceAndSymbol(videoData.VideoName)));
}

void VideoPlayerDataManager::PlayVideo(const std::string& videoUrl) {
  if (!MayStartVideo()) {
    lumora::Log::Info("screen time is up: not playing " + videoUrl);
    // A step to another video (next, previous, the filmstrip) leaves the panel instead.
    if (videoPanel && videoPanel->IsVideoOpen()) videoPanel->PressBack();
    return;
  }
  // Must come before the interstitial: done takes a panel that is not marked open as closed and
  // would skip both the resume and the banner.
  if (VideoPanel* panel = videoPanel.Get()) panel->SetVideoPanelOpened(true);
  if (host_) {
    host_->OnVideoStarting();
    host_->StopMusic();
    host_->SetVideoPath(videoUrl);
  }
  // Each play takes a new number. If play 1 is still behind its ad when play 2 starts, the
  // completion of play 1 compares 1 with 2 and leaves the player and banner alone.
  const std::uint64_t serial = ++playSerial_;
  Ref<VideoPlayerDataManager> self(this);
  struct Progress {
    bool returned = false, completed = false;
  };
  // Shared because done may run inside ShowInterstitial or long after this method has returned. If
  // it runs inside, completed is already true below and the video is never paused. If it runs
  // later, the video is paused below, and returned tells done to resume it.
  auto progress = std::make_shared<Progress>();
  auto done = [self, serial, progress] {
    progress->completed = true;
    if (!self) return;
    if (self->host_) self->host_->HideBuffer();
    // A later play, or a closed panel, owns the screen now.
    if (serial != self->playSerial_ || !self->IsVideoPanelOpened()) return;
    if (!self->host_) return;
    if (progress->returned) self->host_->PlayPlayer();
    self->host_->ShowBanner();
  };
  if (host_) {
    host_->ShowInterstitial(done);
  } else {
    done();
  }
  progress->returned = true;
  // The interstitial covers the screen: the video waits for it.
  if (!progress->completed && host_) host_->PausePlayer();
  // A play refused by the screen-time limit has returned above and is not counted.
  ++videoPlayCount;
}

// --- Favourites ---

void VideoPlayerDataManager::AddFavoriteTag(const VideoData& vData) {
  // The address is the identity of a favourite, so adding it twice changes neither the list nor
  // the save data.
  if (IsFavorite(vData.VideoUrl)) return;
  FavoriteVideos.push_back(vData);
  LocalDataManager* data = LocalDataManager::Instance();
  data->Favourites().AddFav(vData.VideoUrl);
  data->SaveFavourites();
}

void VideoPlayerDataManager::RemoveFavoriteTag(const VideoData& vData) {
  auto found = std::find_if(FavoriteVideos.begin(), FavoriteVideos.end(),
                            [&](const VideoData& v) { return v.VideoUrl == vData.VideoUrl; });
  // A video that is not in the list leaves the save data untouched too. One erase is enough
  // because AddFavoriteTag refuses duplicates.
  if (found == FavoriteVideos.end()) return;
  FavoriteVideos.erase(found);
  LocalDataManager* data = LocalDataManager::Instance();
  data->Favourites().RemoveFav(vData.VideoUrl);
  data->SaveFavourites();
}

// --- Failures ---

void VideoPlayerDataManager::CheckForError(EFailureReason error) {
  // Each case that reaches the toast must set both pointers, since they are used without a check
  // after the switch.
  const char* tag = nullptr;
  const char* fallback = nullptr;
  switch (error) {
    case EFailureReason::INTERNETCONNECTION:
      tag = "OnDownloadInterrupt";
      fallback = lumora::text::TrNoop("No internet connection");
      // Silences a running cue first, so that it does not overlap the connection notice.
      StopAudio();
      if (SoundLayerOn() && host_) host_->PlayNoInternetNotification();
      break;
    case EFailureReason::STORAGEFULL:
      tag = "OnStorageFull";
      fallback = lumora::text::TrNoop("The device is full");
      break;
    case EFailureReason::TECHNICAL:
      tag = "OnTechnicalIssue";
      fallback = lumora::text::TrNoop("Check your internet connection");
      break;
    case EFailureReason::SELF:
      // Ends without toast or sound. When called from DownloadFailed, the file is still removed
      // and the items are still reset.
      return;
  }
  // The text stored under the tag wins; the fallback is translated only when that text is missing
  // or empty.
  auto text = LocalizedText::GetLocalizedText(tag);
  if (TriggerToastPopup* toast = TriggerToastPopup::Instance.Get())
    toast->SendToastMessage(text && !text->empty() ? *text : lumora::text::Tr(fallback));
}

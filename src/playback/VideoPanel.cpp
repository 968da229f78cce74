/*
 * Runs the playing of a group of videos: opening one, marking it in the filmstrip, stepping to its
 * neighbours and closing it again. FillFilmstrip stores the group and the current video, starts
 * the play and holds it until ShowAnimation releases it. Taps, steps and failures go through
 * Highlight, which keeps the current video, its index and the item styles together. Steps with
 * downloads on use a second list, rebuilt from the file cache and sorted before each step.
 * PressBack clears videoOpen_, which late callbacks check so that they do not revive a closed
 * video.
 */
#include "playback/VideoPanel.h"

#include <algorithm>
#include <utility>

#include "cache/FileManager.h"
#include "common/EnumeratorExtensions.h"
#include "platform/runtime/Engine.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/services/media/MediaPlayback.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiSystem.h"
#include "storage/LocalDataManager.h"
#include "ui/HardwareInputManager.h"
#include "ui/LayerStack.h"
#include "ui/UIViewController.h"

using lumora::Node;
using lumora::Ref;
namespace ui = lumora::ui;

namespace {

// This names the delayed call that brings the bars back. While it is pending, ReadKeysAndPointer
// treats the arrow keys as locked.
constexpr const char* kNavigationCall = "AllowToClickNavigationButtons";
constexpr lumora::Color kCurrentFrame = lumora::render::Rgb8(6, 164, 238);
constexpr lumora::Color kTitleColour = lumora::render::Rgb8(44, 184, 250);

// Gives the first match when an address occurs twice, and -1 when it is absent.
int PositionOf(const std::vector<VideoData>& videos, const std::string& url) {
  for (size_t i = 0; i < videos.size(); ++i) {
    if (videos[i].VideoUrl == url) return static_cast<int>(i);
  }
  return -1;
}

bool AllowDownload() {
  return LocalDataManager::Instance()->SaveData.AllowDownload;
}

}  // namespace

namespace {

UIPanel::Settings HiddenAtStart() {
  UIPanel::Settings settings;
  settings.isActiveOnStart = false;
  return settings;
}

}  // namespace

VideoPanel::VideoPanel() : UIPanel(HiddenAtStart()) {}

// --- Lifecycle ---

void VideoPanel::OnCreated() {
  // restPosition_ is read before the base set-up runs; ShowAnimation returns to it and
  // HideAnimation measures its slide from it.
  if (ui::RectTransform* rect = ui::RectTransform::Find(GetNode()))
    restPosition_ = rect->AnchoredPosition();
  UIPanel::OnCreated();
}

void VideoPanel::OnEnabled() {
  Ref<VideoPanel> self(this);
  CallBackOnPanelActivate.Add([self] {
    if (self && self->host_) self->host_->StopMusic();
  });
  // NOTE: a video opened again while this panel was still hiding keeps playing; the hide
  // that ends later stops the player and brings the music back only when no video is open.
  CallBackOnPanelDeactivate.Add([self] {
    if (!self || self->videoOpen_) return;
    if (self->player_) self->player_->Stop();
    if (self->host_) self->host_->ResumeMusic();
  });
}

void VideoPanel::OnDisabled() {
  Subscribe(false);
  UIPanel::OnDisabled();
}

// Opening joins twice, from FillFilmstrip and again from ShowAnimation, and closing can leave more
// than once, so neither call may be taken as strictly paired with the other.
void VideoPanel::Subscribe(bool on) {
  if (!on) {
    LayerStack::Shared().Leave(this);
    return;
  }
  Ref<VideoPanel> self(this);
  LayerStack::Shared().Join(this, kLayerName, [self] {
    if (self) self->PressBack();
  });
}

bool VideoPanel::IsOnTop() const {
  UIViewController* controller = UIViewController::HasInstance()
                                     ? UIViewController::Instance()
                                     : GetEngine().FindComponent<UIViewController>();
  return controller && !controller->mPanelStack.empty() &&
         controller->mPanelStack.back().mPanel.Get() == this;
}

std::string VideoPanel::VideoUrlOf(const std::string& source) const {
  // A stream is opened by its catalogue address itself.
  if (lumora::IsNetworkSource(source)) return source;
  // A local source is compared by cache path, and only against the current group; a cached video
  // of another group gives "".
  const std::string path = lumora::files::PathFromFileUrl(source);
  for (const VideoData& video : _relatedVideos) {
    if (FileManager::GetFilePath(video.VideoUrl) == path) return video.VideoUrl;
  }
  return {};
}

// --- Opening from the gallery ---

lumora::Task VideoPanel::FillFilmstrip(std::string videoUrl, std::vector<VideoData> relatedVideos,
                                       VideoData currentVideoData, std::string groupname) {
  // The parameters are taken by value because the coroutine goes on after the caller has returned;
  // references could dangle after the wait. The panel itself may go in that time, hence the check
  // of self.
  Ref<VideoPanel> self(this);
  co_await lumora::EndOfFrame{};
  if (!self) co_return;
  _currentVideoData = currentVideoData;
  _relatedVideos = relatedVideos;
  _currentVideoIndex = PositionOf(_relatedVideos, _currentVideoData.VideoUrl);
  // Set before the host is asked to play, since OnPlayFailed ignores failures while no video is
  // open.
  videoOpen_ = true;
  // The video is a layer from here on, also in the half second before the panel shows.
  Subscribe(true);
  if (host_) host_->PlayVideo(videoUrl);
  // The child sees the video from its start: it waits at its first frame for the panel.
  if (!IsVisible && player_) {
    // ShowAnimation ends this hold. PressBack clears the flag too, so a later show does not
    // release a video that was already closed.
    holding_ = true;
    player_->Hold();
  }
  if (FilmstripShows(groupname, relatedVideos)) {
    // NOTE: the items stay, and the one now playing is marked at once.
    Highlight(_relatedVideos, _currentVideoData);
  } else {
    // Clearing before the push keeps at most one group name here, together with the addresses of
    // that group in filmstripUrls_. FilmstripShows needs both to decide whether the items can
    // stay.
    if (!FilmStripGroup.empty()) {
      FilmStripGroup.clear();
      if (FilmStripScrollable) FilmStripScrollable->ClearContent();
    }
    FilmStripGroup.push_back(groupname);
    filmstripUrls_.clear();
    for (const VideoData& video : relatedVideos)
      filmstripUrls_.push_back(video.VideoUrl);
    StartTask(PopulateFilmstrip(relatedVideos));
  }
  if (FilmStripScrollable) FilmStripScrollable->ScrollToIndex(_currentVideoIndex, kScrollSeconds);
}

bool VideoPanel::FilmstripShows(const std::string& groupname,
                                const std::vector<VideoData>& videos) const {
  if (std::find(FilmStripGroup.begin(), FilmStripGroup.end(), groupname) == FilmStripGroup.end())
    return false;
  // Two groups may share a name: the items are kept only for the very same videos.
  return std::ranges::equal(filmstripUrls_, videos, {}, {}, &VideoData::VideoUrl);
}

lumora::Task VideoPanel::PopulateFilmstrip(std::vector<VideoData> relatedVideos) {
  Ref<VideoPanel> self(this);
  // The downloaded list is built before the items are bound, because an item's onDownload appends
  // to it.
  _downloadedVideos = CachedVideosOf(_relatedVideos);
  if (FilmStripScrollable) {
    Ref<VideoPanel> panel = self;
    FilmStripScrollable->SetPrefab(filmstripTemplate)
        ->SetData(std::move(relatedVideos))
        ->SetFunction([panel](const std::any&, int index, Node* item) {
          if (panel) panel->BindItem(index, item);
        });
    FilmStripScrollable->Initialize();
  }
  co_await lumora::NextFrame{};
  if (!self) co_return;
  // The current video is read again after the wait, as a tap may have changed it during that
  // frame.
  OrganiseDownloadVideoCache(_currentVideoData);
}

// --- Filmstrip items ---

void VideoPanel::BindItem(int index, Node* item) {
  // The scrollable calls back with its own index, which need not fit the group held now, so it is
  // checked before use.
  if (index < 0 || index >= static_cast<int>(_relatedVideos.size())) return;
  // The callbacks below keep this copy, so they still mean the same video after _relatedVideos has
  // been replaced.
  const VideoData video = _relatedVideos[static_cast<size_t>(index)];
  SetVideoProperties(item, video.VideoUrl == _currentVideoData.VideoUrl);
  Ref<VideoPanel> self(this);
  FilmstripItemBinding binding;
  binding.video = video;
  binding.isDownloaded = FileManager::IsFileDownloaded(video.VideoUrl);
  binding.isFavorite = host_ && host_->IsFavorite(video);
  binding.onFavoriteToggle = [self, video](bool on) {
    if (self && self->host_) self->host_->SetFavorite(video, on);
  };
  binding.onDownload = [self, video] {
    if (!self) return;
    // The new entry goes to the end; the sort in OrganiseDownloadVideoCache then moves it to its
    // place and finds the current index again.
    self->_downloadedVideos.emplace_back(video, self->_relatedVideos);
    self->OrganiseDownloadVideoCache(self->_currentVideoData);
  };
  // This only moves the highlight and the indices; it does not start the video.
  binding.onPlay = [self, video] {
    if (!self) return;
    self->Highlight(self->_relatedVideos, video);
    self->OrganiseDownloadVideoCache(self->_currentVideoData);
  };
  if (host_) host_->BindItem(item, binding);
}

void VideoPanel::SetVideoProperties(Node* item, bool current) {
  if (!item) return;
  auto& tweens = GetEngine().Tweens();
  // Stops a scale still running on this item, so that two tweens do not pull it towards different
  // sizes when the highlight moves quickly.
  tweens.KillTarget(item, false);
  const float scale = current ? 1.f : 0.9f;
  lumora::TweenScale(item, {scale, scale, scale}, kStyleSeconds);
  if (Node* frame = item->Child(1)) {
    if (auto* graphic = frame->GetComponent<ui::Graphic>())
      graphic->color = current ? kCurrentFrame : lumora::Color::White();
  }
  if (host_) host_->SetItemState(item, current);
  if (Node* node = item->Find("Title")) {
    if (auto* title = node->GetComponent<ui::Text>()) title->color = kTitleColour;
  }
}

void VideoPanel::Highlight(const std::vector<VideoData>& relatedVideoData,
                           const VideoData& currentVideoData) {
  if (FilmStripScrollable) {
    const auto& items = FilmStripScrollable->GetContents();
    // Item k stands for video k, so the list passed in must have the order the filmstrip was
    // filled with. Surplus items are left as they are.
    for (size_t k = 0; k < items.size(); ++k) {
      if (!items[k] || k >= relatedVideoData.size()) continue;
      Node* item = items[k]->GetNode();
      const bool sameVideo = relatedVideoData[k].VideoUrl == currentVideoData.VideoUrl;
      // An item that is not ready gets the plain style even when it is the current video. Without
      // a host, each item counts as ready.
      const bool ready = !host_ || host_->IsItemReady(item);
      SetVideoProperties(item, sameVideo && ready);
    }
  }
  // The current video changes even if there is no filmstrip or no item was marked. The index
  // becomes -1 when the video is not in the list.
  _currentVideoData = currentVideoData;
  _currentVideoIndex = PositionOf(relatedVideoData, currentVideoData.VideoUrl);
}

// --- The downloaded videos of the group ---

std::vector<DownloadedVideos> VideoPanel::CachedVideosOf(
    const std::vector<VideoData>& group) const {
  std::vector<DownloadedVideos> cached;
  for (const VideoData& video : group) {
    if (FileManager::IsFileDownloaded(video.VideoUrl)) cached.emplace_back(video, group);
  }
  return cached;
}

// Reads the file cache afresh, because copies can appear or vanish between two steps, and then
// finds the current video in the new list.
void VideoPanel::RefreshDownloadCache() {
  _downloadedVideos = CachedVideosOf(_relatedVideos);
  OrganiseDownloadVideoCache(_currentVideoData);
}

void VideoPanel::OrganiseDownloadVideoCache(const VideoData& currentVideoData) {
  // Steps follow GlobalIndex, not the order of downloading. Entries with 4, 0 and 2 become 0, 2,
  // 4; if the current video is the one with 2, _downloadVideoIndex is 1. It stays -1 when the
  // current video has no copy.
  std::stable_sort(_downloadedVideos.begin(), _downloadedVideos.end(),
                   [](const DownloadedVideos& a, const DownloadedVideos& b) {
                     return a.GlobalIndex < b.GlobalIndex;
                   });
  _downloadVideoIndex = -1;
  for (size_t i = 0; i < _downloadedVideos.size(); ++i) {
    if (_downloadedVideos[i].DownloadedVideo.VideoUrl == currentVideoData.VideoUrl) {
      _downloadVideoIndex = static_cast<int>(i);
      return;
    }
  }
}

// --- Stepping ---

void VideoPanel::JumpToVideoBy(int value) {
  // With downloads on, a step moves through the downloaded list alone; otherwise it moves through
  // the whole group from _currentVideoIndex. A null result in either case leaves the open video as
  // it is.
  RefreshDownloadCache();
  if (AllowDownload()) {
    const DownloadedVideos* next = StepDownloaded(value);
    if (!next) return;
    // A copy is needed: next points into _downloadedVideos, and the sort below can move another
    // entry to that place.
    const VideoData q = next->DownloadedVideo;
    _currentVideoData = q;
    // The entry is found again by its address: two videos of a group may share a name.
    OrganiseDownloadVideoCache(q);
    Highlight(_relatedVideos, q);
    videoOpen_ = true;
    if (host_) host_->PlayOfflineVideo(q, _relatedVideos);
    return;
  }
  const VideoData* next =
      EnumeratorExtensions::TryJumpBy(_relatedVideos, _currentVideoIndex, value);
  if (next) PlayStepped(*next);
}

const DownloadedVideos* VideoPanel::StepDownloaded(int value) const {
  // NOTE: a current video that is no longer downloaded (its copy failed to play and went)
  // steps to the first downloaded video, or the last one backwards: never a dead end.
  if (_downloadVideoIndex < 0 && !_downloadedVideos.empty() && value != 0)
    return value > 0 ? &_downloadedVideos.front() : &_downloadedVideos.back();
  return EnumeratorExtensions::TryJumpBy(_downloadedVideos, _downloadVideoIndex, value);
}

void VideoPanel::OnPlayFailed() {
  // A failure reported after back has nothing left to show.
  if (!videoOpen_) return;
  RefreshDownloadCache();
  // The card shows at once that its copy is gone, and the child can go on from here.
  if (FilmStripScrollable && host_) {
    for (const auto& item : FilmStripScrollable->GetContents()) {
      if (item) host_->RefreshItem(item->GetNode());
    }
  }
  // Comes after the items are refreshed, since the highlight depends on whether the host calls an
  // item ready.
  Highlight(_relatedVideos, _currentVideoData);
  ChangeStateOfVideoControll(true);
  if (host_) host_->TellUnplayable();
}

void VideoPanel::PlayStepped(const VideoData& video) {
  videoOpen_ = true;
  if (!FileManager::IsFileDownloaded(video.VideoUrl)) {
    // Streams without a connectivity check; offline, the player reports the failure.
    Highlight(_relatedVideos, video);
    if (host_) host_->PlayVideo(video.VideoUrl);
    return;
  }
  Ref<VideoPanel> self(this);
  // The highlight moves only when a path arrives, so a lookup without a result leaves the previous
  // video marked. videoOpen_ was set above because the callback gives up without it.
  FileManager::Instance()->GetVideo(
      [self, video](const std::optional<PathList>& paths) {
        // A back while the path was on its way has closed the video: it stays closed.
        if (!self || !self->videoOpen_ || !paths || paths->empty()) return;
        self->Highlight(self->_relatedVideos, video);
        if (self->host_) self->host_->PlayVideo(paths->front());
      },
      this, nullptr, nullptr, true, {video.VideoUrl});
}

void VideoPanel::NextVideo() {
  StepWithTheBarsAway(+1);
}

void VideoPanel::PreviousVideo() {
  StepWithTheBarsAway(-1);
}

void VideoPanel::StepWithTheBarsAway(int value) {
  if (host_) host_->PlaySound(kArrowSound);
  ChangeStateOfVideoControll(false);
  JumpToVideoBy(value);
  Ref<VideoPanel> self(this);
  // Cancelling first makes a quick second step restart the wait: steps at 0 s and 0.3 s bring the
  // bars back at 0.8 s, not at 0.5 s.
  CancelCall(kNavigationCall);
  CallAfter(kNavigationCall, kNavigationLockSeconds,
            lumora::BindWeak(self, &VideoPanel::AllowToClickNavigationButtons));
}

void VideoPanel::ChangeStateOfVideoControll(bool status) {
  if (_controls) _controls->SetControlBar(status);
  if (filmStripController) filmStripController->SetControlBar(status);
}

void VideoPanel::AllowToClickNavigationButtons() {
  ChangeStateOfVideoControll(true);
}

// --- Showing and hiding ---

std::shared_ptr<lumora::Tween> VideoPanel::ShowAnimation() {
  // A hide may still be sliding this rect down. It has to stop before the position is reset, or it
  // would drag the shown panel away again.
  GetEngine().Tweens().KillTarget(ui::RectTransform::Find(GetNode()), false);
  if (ui::RectTransform* rect = ui::RectTransform::Find(GetNode()))
    rect->SetAnchoredPosition(restPosition_);
  Subscribe(true);
  // Just a starting value; JumpToVideoBy works the index out again before it steps.
  _downloadVideoIndex = 0;
  if (_controls) ChangeStateOfVideoControll(true);
  if (holding_) {
    holding_ = false;
    if (player_) player_->Release();
  }
  return UIPanel::ShowAnimation();
}

std::shared_ptr<lumora::Tween> VideoPanel::HideAnimation() {
  // The base class does its own hiding work here, but its tween is dropped and the slide built
  // below is returned in its place.
  UIPanel::HideAnimation();
  Subscribe(false);
  ui::RectTransform* rect = ui::RectTransform::Find(GetNode());
  ui::RectTransform* canvas = GetParentRectTransform();
  // With a rest position of 0 and a canvas 1080 high, the panel ends at -2160. Without a parent
  // rect the height counts as 0 and the panel stays at its resting height.
  const float below = restPosition_.y - 2 * (canvas ? canvas->Rect().height : 0.f);
  Ref<ui::RectTransform> target(rect);
  auto move = lumora::TweenFloat(
      rect, [target] { return target ? target->AnchoredPosition().y : 0.f; },
      [target](float y) {
        if (target) target->SetAnchoredPosition({target->AnchoredPosition().x, y});
      },
      below, kHideMoveSeconds);
  // The wait of 0.5 s and the move of 0.3 s make the slide end 0.8 s after it starts.
  move->SetEase(lumora::Ease::InCubic).SetDelay(kHideDelay);
  move->SetUpdate(lumora::UpdateKind::Fixed, true);
  return move;
}

// --- Back ---

bool VideoPanel::ClosedThisFrame() const {
  // lastBackFrame_ begins at UINT64_MAX, so no frame matches before the first back press.
  return lastBackFrame_ == GetEngine().FrameCount();
}

void VideoPanel::PressBack() {
  // One press reaches the panel on two routes; it closes the video once.
  if (ClosedThisFrame()) return;
  // Recorded before any other step, so a second call set off by the work below returns at once.
  lastBackFrame_ = GetEngine().FrameCount();
  Subscribe(false);
  // Read before closing begins, because UIPanel::PressBack may change the view stack that IsOnTop
  // looks at.
  const bool shown = IsOnTop();
  // The flags go down before the player stops, so a failure or path arriving from here on finds
  // the video closed.
  videoOpen_ = false;
  holding_ = false;
  videoPanelOpened_ = false;
  if (host_) host_->OfferTimedPanel();
  if (player_) player_->Stop();
  if (host_) host_->EnableUi();
  if (shown) {
    UIPanel::PressBack();
  } else {
    // Back before the panel opened: the gallery stays, and the open never comes.
    if (host_) host_->CancelPendingOpen();
  }
  // Posted so that the listeners run after this press has been handled, and only if the panel
  // still exists then.
  lumora::MainThreadQueue::Shared().Post([self = Ref<VideoPanel>(this)] {
    if (self) self->OnSwitchOnThumbnailsBtns.Invoke();
  });
  GetEngine().ReleaseUnusedAssets();
  if (host_) {
    host_->HideBanner();
    host_->SwitchOnGroupBar();
    host_->ShowMoreAppsWhenOnline();
  }
}

// --- Keys and pointer ---

void VideoPanel::OnAppPause(bool paused) {
  if (!paused && videoOpen_ && _controls) _controls->SetControlBar(true);
}

void VideoPanel::OnUpdate() {
  // Both conditions are needed: a visible panel with another view above it must not take that
  // view's keys.
  if (IsVisible && IsOnTop()) ReadKeysAndPointer();
}

void VideoPanel::ReadKeysAndPointer() {
  ui::UiSystem* system = ui::UiSystem::Current();
  if (!system) return;
  const ui::Input& input = system->GetInput();
  // Taken once for the whole pass. It blocks the arrows and the pointer, while Space can still
  // pause during the wait.
  const bool navigationLocked = HasPendingCall(kNavigationCall);
  if (input.GetKeyDown(ui::Key::Space) && player_) player_->TogglePause();
  if (!navigationLocked && input.GetKeyDown(ui::Key::Right)) {
    NextVideo();
    // Returning here keeps Right and Left pressed in the same frame from stepping twice.
    return;
  }
  if (!navigationLocked && input.GetKeyDown(ui::Key::Left)) {
    PreviousVideo();
    return;
  }
  // A bar already up or on its way is left alone, so pointer events do not pile up more show
  // requests.
  if (navigationLocked || !_controls || _controls->IsShownOrPending()) return;
  for (const ui::PointerEvent& e : input.PointerEvents()) {
    // Lifting a finger does not raise the bars; the first event of another kind does, and ends the
    // loop.
    if (e.kind == ui::PointerEvent::Kind::Up) continue;
    ChangeStateOfVideoControll(true);
    return;
  }
}

/*
 * Activating the panel runs GetGalleryDetails, GetVideoCollections and, from a fetch callback,
 * AddVideosToGallery, which starts the task that fills the gallery. ReadyVideoPlayer schedules two
 * delayed steps, the sequence that opens the video panel and the named call to DisbaleUi, and
 * CancelPendingOpen has to undo both. Callbacks that run later hold a Ref to the panel and test it
 * first, since the panel may be gone by then. VideoContentUpdateEvent has its own lock; the
 * panel's other state has none.
 */
#include "browsing/VideoSystemPanel.h"

#include <algorithm>
#include <unordered_set>

#include "audio/AudioController.h"
#include "browsing/GalleryPanel.h"
#include "browsing/GroupThumbnailAnimator.h"
#include "cache/FileManager.h"
#include "catalogue/VideoJsonManager.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/Fitters.h"
#include "platform/ui/UiSystem.h"
#include "playback/VideoPanel.h"
#include "playback/VideoPlayerManager.h"
#include "services/NewRemoteServices.h"
#include "ui/EScenes.h"
#include "ui/HardwareInputManager.h"
#include "ui/UIPopupBox.h"
#include "ui/UISceneLoader.h"
#include "ui/UIViewController.h"

using lumora::Node;
using lumora::Ref;
namespace ui = lumora::ui;

// --- OnVideoContentUpdate ---

int VideoContentUpdateEvent::Add(std::function<void(VideoContentTypes)> handler) {
  std::lock_guard lock(mutex_);
  // Tokens count up from 1 and are not reused after a Remove, so an old token cannot take out a
  // newer handler.
  handlers_.emplace_back(++next_, std::move(handler));
  return next_;
}

void VideoContentUpdateEvent::Remove(int token) {
  std::lock_guard lock(mutex_);
  std::erase_if(handlers_, [token](const auto& entry) { return entry.first == token; });
}

// Calls the handlers on a copy, outside the lock, so that a handler may call Add or Remove without
// blocking on the mutex its own thread holds. One removed during the run can still be called from
// the copy; one added then waits for the next Invoke.
void VideoContentUpdateEvent::Invoke(VideoContentTypes type) {
  std::vector<std::function<void(VideoContentTypes)>> copy;
  {
    std::lock_guard lock(mutex_);
    for (const auto& entry : handlers_)
      copy.push_back(entry.second);
  }
  for (const auto& handler : copy)
    handler(type);
}

// --- Life ---

void VideoSystemPanel::OnEnabled() {
  lumora::Log::Info(" VIDEO PANEL OPENED ");
  if (BackHomeButton) BackHomeButton->onClick.Add(this, &VideoSystemPanel::GoToMainMenu);
  HardwareInputManager::OnBack.Add(this, &VideoSystemPanel::TopLevelBack);
  CallBackOnPanelActivate.Add(this, &VideoSystemPanel::GetGalleryDetails);
  // The panel can be enabled more than once, so the fitter is added only when the node has none.
  if (content && !content->GetComponent<ui::ContentSizeFitter>()) {
    auto* fitter = content->AddComponent<ui::ContentSizeFitter>();
    fitter->horizontalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
  }
}

void VideoSystemPanel::OnDisabled() {
  UIPanel::OnDisabled();
  if (BackHomeButton) BackHomeButton->onClick.Remove(this, &VideoSystemPanel::GoToMainMenu);
  HardwareInputManager::OnBack.Remove(this, &VideoSystemPanel::TopLevelBack);
  CallBackOnPanelActivate.Remove(this, &VideoSystemPanel::GetGalleryDetails);
  // Clear drops the handlers of other subscribers too; they have to add themselves again after the
  // panel was disabled.
  CallBackOnPanelActivate.Clear();
}

// --- Gallery ---

void VideoSystemPanel::GetGalleryDetails() {
  const VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  if (!catalogue) return;
  if (UISceneLoader* loader = GetEngine().FindComponent<UISceneLoader>()) {
    if (loader->PreviousSceneName == GetDescription(EScenes::MainMenu)) PlaySound("Rhymes");
  }
  // Each picture address once, however many groups share it: a batch fetches every entry
  // of its list.
  std::vector<std::string> groupThumbs, groupIcons;
  std::unordered_set<std::string> seenThumbs, seenIcons;
  VideoGroups.clear();
  if (catalogue->rootObject.Rhymes) {
    for (const VideoGroup& group : *catalogue->rootObject.Rhymes) {
      // insert reports true only for an address not seen before: thumbnails a, b, a give the list
      // a, b. VideoGroups still receives all three groups, in catalogue order.
      if (seenThumbs.insert(group.GroupThumbnail).second)
        groupThumbs.push_back(group.GroupThumbnail);
      if (group.GroupIcon && seenIcons.insert(*group.GroupIcon).second)
        groupIcons.push_back(*group.GroupIcon);
      VideoGroups.push_back(group);
    }
  }
  GetVideoCollections(VideoGroups, groupThumbs, groupIcons);
  // Raised after the fetches are requested, whether or not the pictures are in; a handler cannot
  // take it as a sign that the gallery is built.
  OnVideoContentUpdate.Invoke(videoContentTypes);
}

// The batches only fill the cache; the images that show the pictures decode their own,
// when they come near the screen. Decoding every group picture here held them all at once.
constexpr bool kDecodeInBatch = false;
// Groups whose pictures the first screen of the gallery shows.
constexpr size_t kNearScreenGroups = 4;

// Splits the thumbnails into a first batch that the gallery waits for and a second that starts
// after it. The split counts distinct addresses, not groups: 10 addresses give 4 and 6, and 3 give
// 3 and none. Success and failure both build the gallery and start the rest, so pictures that fail
// to load do not keep the gallery from opening.
void VideoSystemPanel::GetVideoCollections(const std::vector<VideoGroup>& groups,
                                           const std::vector<std::string>& groupThumbs,
                                           const std::vector<std::string>& groupIcons) {
  Ref<VideoSystemPanel> self(this);
  // Shared by the copies of build held in the two handlers, so the gallery is built at most once
  // for each request. The groups are captured by value because VideoGroups, which the caller
  // passes in, is cleared by the next GetGalleryDetails.
  auto built = std::make_shared<bool>(false);
  auto build = [self, groups, built] {
    if (!self || *built) return;
    *built = true;
    self->AddVideosToGallery(groups);
  };
  // The pictures of the first screen's groups come first and the gallery is built when
  // they are in; the other groups' pictures are fetched after them, so that a long
  // catalogue never holds the first screen up nor takes its bandwidth.
  const size_t near = std::min(groupThumbs.size(), kNearScreenGroups);
  std::vector<std::string> nearThumbs(groupThumbs.begin(), groupThumbs.begin() + near);
  std::vector<std::string> laterThumbs(groupThumbs.begin() + near, groupThumbs.end());
  auto fetchOnly = [](FileManager* cache, VideoSystemPanel* owner,
                      const std::vector<std::string>& urls) {
    cache->GetImage(
        [](const std::optional<ImageList>&) { lumora::Log::Info("All Images Downloaded"); }, owner,
        [](EFailureReason, const std::string&) { lumora::Log::Info("Batch Download Failed"); },
        nullptr, kDecodeInBatch, urls);
  };
  auto rest = [self, laterThumbs, fetchOnly] {
    if (self && !laterThumbs.empty()) fetchOnly(FileManager::Instance(), self.Get(), laterThumbs);
  };
  FileManager* cache = FileManager::Instance();
  cache->GetImage(
      [build, rest](const std::optional<ImageList>&) {
        lumora::Log::Info("All Images Downloaded");
        build();
        rest();
      },
      this,
      [build, rest](EFailureReason, const std::string&) {
        lumora::Log::Info("Batch Download Failed");
        build();
        rest();
      },
      nullptr, kDecodeInBatch, nearThumbs);
  // The icons go in a batch of their own that only logs its result; the gallery does not wait for
  // them.
  fetchOnly(cache, this, groupIcons);
}

void VideoSystemPanel::AddVideosToGallery(const std::vector<VideoGroup>& inVideoGroups) {
  GalleryPanel* gallery = Gallery.Get();
  if (!gallery) return;
  UIViewController::Instance()->Activate(gallery, UIType::BaseView, nullptr);
  // The loading screen stays up until the build is over (its own stop waits for it),
  // capped by its safe stop.
  if (UISceneLoader* loader = GetEngine().FindComponent<UISceneLoader>()) {
    loader->CancelCall("NewStopLoader");
    loader->Safestop();
  }
  // A build still running from an earlier request is stopped first; otherwise two tasks would fill
  // the same gallery.
  build_.Stop();
  build_ = StartTask(gallery->PopulateAllGroupVideos(inVideoGroups));
}

// --- Videos ---

void VideoSystemPanel::ReadyVideoPlayer(const std::string& videoUrl,
                                        const std::vector<VideoData>& relatedVideos,
                                        const VideoData& currenVideoData,
                                        const std::string& groupname) {
  // The download cache is refreshed even when the request is then refused because a video plays or
  // an opening is under way. Past those tests the filmstrip starts filling at once, so it has the
  // 0.5 seconds of kOpenDelay as a head start before the panel shows.
  if (!VideoPanel) return;
  VideoPanel->RefreshDownloadCache();
  if (player && player->IsVideoPlaying()) return;
  // A panel already on its way is not opened twice.
  if (IsOpenPending()) return;
  StartTask(VideoPanel->FillFilmstrip(videoUrl, relatedVideos, currenVideoData, groupname));
  Ref<VideoSystemPanel> self(this);
  openSequence_ = lumora::MakeSequence();
  openSequence_->AppendInterval(kOpenDelay).AppendCallback([self] {
    if (!self || !self->VideoPanel) return;
    UIViewController::Instance()->Activate(self->VideoPanel.Get(), UIType::NormalView, nullptr);
  });
  openSequence_->SetTarget(this);
  // Runs under a name so that CancelPendingOpen can take it back. It has the same delay as the
  // opening, so the overlays stay on until the panel comes up.
  CallAfter(kDisableUiCall, kOpenDelay, lumora::BindWeak(self, &VideoSystemPanel::DisbaleUi));
  if (coordinatorSounds) coordinatorSounds->StopAudio();
}

// Stops both delayed steps, then calls EnableUi in case DisbaleUi has already run. There is no
// test for an opening under way: the event is raised on each call, so callers check IsOpenPending
// when that matters.
void VideoSystemPanel::CancelPendingOpen() {
  if (openSequence_) openSequence_->Kill(false);
  openSequence_.reset();
  CancelCall(kDisableUiCall);
  // The member VideoPanel hides the class of the same name here, hence the leading colons.
  if (::VideoPanel* panel = VideoPanel.Get()) panel->SetVideoPanelOpened(false);
  EnableUi();
  OnPendingOpenCancelled.Invoke();
}

// Records only overlays that are on at this moment. A second run before EnableUi finds them off
// and adds nothing, so the list holds no duplicates from it.
void VideoSystemPanel::DisbaleUi() {
  if (!ScrollerContent) return;
  for (const auto& child : ScrollerContent->Children()) {
    auto* animator = child->GetComponent<GroupThumbnailAnimator>();
    if (!animator || !animator->animationpanel || !animator->animationpanel->ActiveSelf()) continue;
    animator->animationpanel->SetActive(false);
    switchedOff_.emplace_back(animator->animationpanel);
  }
}

void VideoSystemPanel::EnableUi() {
  // Only what DisbaleUi switched off: the overlays of blocks parked off screen stay off.
  for (const Ref<Node>& overlay : switchedOff_) {
    // A gallery block may have been destroyed in the meantime, which leaves its reference empty.
    if (overlay) overlay->SetActive(true);
  }
  switchedOff_.clear();
}

// --- Back ---

void VideoSystemPanel::TopLevelBack() {
  const double now = GetEngine().UnscaledTime();
  // With a first press at 10.0, a press at 11.5 quits, since 1.5 is within the 2 seconds. One at
  // 12.5 counts as a first press again, even if the call that clears warnedAt_ has not run yet.
  const bool again = warnedAt_ && now - *warnedAt_ <= kSecondBackSeconds;
  if (again || lumora::Settings::Global().GetBool(kSinglePressSetting)) {
    lumora::Log::Info("Quiting Application");
    lumora::system::Quit();
    return;
  }
  // A toddler's single press on a laptop's escape key does not end the app.
  warnedAt_ = now;
  lumora::Log::Info("back at the top level: press back again to leave");
  // The message needs a host, but the two-press rule works without one.
  if (host_) host_->ShowExitWarning(true);
  Ref<VideoSystemPanel> self(this);
  // An older hide call would take the new warning away too early, so it is cancelled before the
  // next is set.
  CancelCall(kHideWarningCall);
  CallAfter(kHideWarningCall, kSecondBackSeconds, [self] {
    if (!self) return;
    self->warnedAt_.reset();
    if (self->host_) self->host_->ShowExitWarning(false);
  });
}

void VideoSystemPanel::GoToMainMenu() {
  if (UISceneLoader* loader = UISceneLoader::Instance()) loader->InterruptToMain();
}

void VideoSystemPanel::OpenMoreApps() {
  PlaySound("OnClick");
  // Without a host there is no gate to pass, so the page stays closed instead of opening directly.
  if (!host_) {
    lumora::Log::Error("No parent gate for the more-apps page: not opened");
    return;
  }
  host_->OpenLinkOut(NewRemoteServices::MORE_APPS_URL);
}

void VideoSystemPanel::PlaySound(const std::string& tag) {
  if (clickSounds) clickSounds->TriggerAudio(tag);
}

// --- Layout ---

void VideoSystemPanel::SetTop(ui::RectTransform* rt, float top) {
  // The inset is negated because offsetMax is measured from the top right anchor, where inward is
  // negative: a top of 40 sets y to -40 and keeps x. SetRight does the same with x, while SetLeft
  // passes its value on unchanged because offsetMin grows inward.
  if (rt) rt->SetOffsetMax({rt->OffsetMax().x, -top});
}

void VideoSystemPanel::SetLeft(ui::RectTransform* rt, float left) {
  if (rt) rt->SetOffsetMin({left, rt->OffsetMin().y});
}

void VideoSystemPanel::SetRight(ui::RectTransform* rt, float right) {
  if (rt) rt->SetOffsetMax({-right, rt->OffsetMax().y});
}

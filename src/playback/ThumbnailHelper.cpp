/*
 * Keeps one card's badges, progress image and tap lock in step with the state of its video. State
 * changes go through SetVideoDetails, which records whether a copy is stored, restarts the overlay
 * and frees the taps. Progress, from the item's own request or from a group download, goes through
 * ShowProgress; the end of either comes back to SetVideoDetails. The item's address in VideoData_
 * is what taps, group news and deletions are matched by, so it must be set before the state is.
 */
#include "playback/ThumbnailHelper.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "cache/FileManager.h"
#include "common/ComponentExtensions.h"
#include "platform/core/Ascii.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"
#include "platform/services/files/FileSystem.h"
#include "playback/FrameConnectivity.h"
#include "playback/VideoPlayerDataManager.h"
#include "playback/VideoPlayerManager.h"
#include "services/AnalyticsManager.h"
#include "services/KestoInternet.h"
#include "storage/LocalDataManager.h"
#include "ui/DownloadInterest.h"
#include "ui/UIRemoteImage.h"

using lumora::Node;
using lumora::Ref;

namespace {

// These names are only keys for booking and cancelling a delayed call; what runs is the function
// handed to CallAfter.
constexpr const char* kPlayBadgeCall = "ActivatePlayPanelUi";
constexpr const char* kStreamBadgeCall = "DeactivatePlayPanelUi";

bool DownloadsAllowed() {
  return LocalDataManager::Instance()->SaveData.AllowDownload;
}

void Show(const Ref<Node>& node, bool shown) {
  if (node) node->SetActive(shown);
}

}  // namespace

ThumbnailHelper::ThumbnailHelper(Parts parts)
    : TitleText(parts.TitleText),
      ClickResetTime(parts.ClickResetTime),
      StatusGroup(parts.StatusGroup),
      LoaderImage(parts.LoaderImage),
      LoaderBar(parts.LoaderBar),
      PlayPanel(parts.PlayPanel),
      DownloadIcon(parts.DownloadIcon),
      FavToggle(parts.FavToggle),
      FrameR(parts.FrameR),
      FrameL(parts.FrameL),
      Frames(std::move(parts.Frames)),
      FilmstripState(parts.FilmstripState),
      FilmstripSprites(std::move(parts.FilmstripSprites)),
      PlaySprites(std::move(parts.PlaySprites)),
      newTag(parts.newTag),
      Placeholder(parts.Placeholder) {}

// The overlay starts transparent with its badges off, so nothing shows until SetVideoDetails knows
// the state and fades it in.
void ThumbnailHelper::OnCreated() {
  if (FavToggle) FavToggle->GetNode()->SetActive(false);
  if (StatusGroup) {
    StatusGroup->alpha = 0;
    Show(PlayPanel, false);
    Show(DownloadIcon, false);
    ShowLoader(false);
  }
  netToken_ =
      KestoInternet::Instance()->onStatusChanged.Add(this, &ThumbnailHelper::NetStatusChange);
}

void ThumbnailHelper::OnDisabled() {
  DownloadInterest::ReleaseAll(this);
}

void ThumbnailHelper::OnDestroyed() {
  if (KestoInternet::HasInstance()) KestoInternet::Instance()->onStatusChanged.Remove(netToken_);
}

lumora::ui::Button* ThumbnailHelper::clickButton() const {
  return GetNode()->GetComponent<lumora::ui::Button>();
}

// --- Details and taps ---

void ThumbnailHelper::SetThumbnailDetails(const std::string& thumbnailName,
                                          const std::string& thumbnailUrl,
                                          const std::function<void()>& onInitAction,
                                          std::function<void()> onClickAction,
                                          std::function<void()> onThumbnailLoaded) {
  // Runs first, so what it prepares on the item is in place before the title, picture and tap
  // handler are set.
  if (onInitAction) onInitAction();
  if (TitleText) TitleText->SetText(thumbnailName);
  if (auto* image = GetNode()->GetComponentInChildren<UIRemoteImage>(true))
    image->SetUrl(thumbnailUrl, std::move(onThumbnailLoaded), false);
  onClick_ = std::move(onClickAction);
  if (lumora::ui::Button* button = clickButton()) {
    // Clear drops every handler on the button, also those added elsewhere. Without it each new
    // binding of the item would add another OnTap.
    button->onClick.Clear();
    button->onClick.Add(this, &ThumbnailHelper::OnTap);
  }
}

void ThumbnailHelper::ShowLoader(bool shown) {
  if (LoaderImage) LoaderImage->GetNode()->SetActive(shown);
  Show(LoaderBar, shown);
}

bool ThumbnailHelper::LoaderShown() const {
  return LoaderImage && LoaderImage->GetNode()->ActiveSelf();
}

// The flag alone locks nothing: it needs the time or the progress image with it. A tap at 10 s
// with ClickResetTime 1 locks until 11 s, and longer while progress shows. SetVideoDetails clears
// the flag and so may unlock sooner.
bool ThumbnailHelper::IsTapLocked() const {
  if (!_alreadyClicked) return false;
  return GetEngine().Time() < clickUnlockAt_ || LoaderShown();
}

void ThumbnailHelper::ResetClick(float time) {
  // A time rather than a task: a task ends with its node and would lock the item for good.
  clickUnlockAt_ = GetEngine().Time() + time;
}

void ThumbnailHelper::OnTap() {
  if (IsTapLocked()) return;
  // The lock and ClickedURL are set before the action runs, so the action can read the address,
  // and a state it sets through SetVideoDetails can free the item again.
  _alreadyClicked = true;
  ClickedURL = VideoData_.VideoUrl;
  ResetClick(ClickResetTime);
  OnThumbNailImageClicked(onClick_);
  lumora::Log::Info("ClickedURL :::: " + ClickedURL);
}

void ThumbnailHelper::OnThumbNailImageClicked(const std::function<void()>& onClickAction) {
  // Each accepted tap starts the player's time counters afresh.
  if (VideoPlayerManager* player = VideoPlayerManager::Instance()) player->ResetTimeVariables();
  if (onClickAction) onClickAction();
}

void ThumbnailHelper::SetContentType(ThumbnailTypes thumbType, VideoContentTypes contentType) {
  // Both frame images are needed; without them the player's content type stays as it was too.
  if (!FrameR || !FrameL) return;
  if (VideoPlayerManager* player = VideoPlayerManager::Instance())
    player->currentContentType = contentType;
  ThumbnailType = thumbType;
  // With several frames for one kind the last one wins; with none the old sprites stay.
  for (const ThumbnailFrameDetail& frame : Frames) {
    if (frame.RelativeContentType != contentType) continue;
    FrameR->sprite = frame.FrameSprite;
    FrameL->sprite = frame.FrameSprite;
  }
}

// --- Status overlay ---

void ThumbnailHelper::CancelBadgeTimers() {
  CancelCall(kPlayBadgeCall);
  CancelCall(kStreamBadgeCall);
}

const std::vector<VideoData>& ThumbnailHelper::GroupVideos() const {
  // Static, so the returned reference stays valid for an item without a group.
  static const std::vector<VideoData> kNone;
  return myGroupData ? *myGroupData : kNone;
}

// Settles the whole overlay for a new state. Download callbacks pass resetFavoriteButton as false,
// which leaves the toggle and its handler alone.
void ThumbnailHelper::SetVideoDetails(bool isDownloaded, bool resetFavoriteButton, bool isFavorite,
                                      std::function<void(bool)> onFavoriteToggle) {
  _isDownloaded = isDownloaded;
  if (!StatusGroup) return;
  // What an earlier state booked must not land on this one: a copy deleted within 0.5 s of being
  // shown would otherwise get its play badge back.
  CancelBadgeTimers();
  GetEngine().Tweens().KillTarget(StatusGroup.Get(), false);
  Ref<lumora::ui::CanvasGroup> group = StatusGroup;
  // Fades from the present alpha, so an overlay already at 1 does not blink. From 0 it starts at
  // 0.3 s and is full at 0.8 s. The lambdas hold a Ref and test it, as the group may go before the
  // tween ends.
  auto fade = lumora::TweenFloat(
      group.Get(), [group] { return group ? group->alpha : 0.f; },
      [group](float a) {
        if (group) group->alpha = a;
      },
      1.f, kOverlayFade);
  fade->SetDelay(kOverlayDelay);
  if (LoaderImage) LoaderImage->fillAmount = 0;
  ShowLoader(false);
  // Lit by default; with downloads off, NetStatusChange below may dim it, so it has to come after
  // this and after _isDownloaded is set.
  if (auto* badge = PlayPanel ? PlayPanel->GetComponent<lumora::ui::Image>() : nullptr)
    badge->sprite = PlaySprites.ActiveSprite;
  Ref<ThumbnailHelper> self(this);
  if (!DownloadsAllowed()) {
    // NOTE: with downloads off a tap never downloads: the card shows the play badge (lit
    // when a tap plays, the cached copy or a stream; dim offline, where a tap says so),
    // never the download icon.
    NetStatusChange(FrameConnectivity::Online());
    CallAfter(kStreamBadgeCall, kStreamBadgeDelay,
              lumora::BindWeak(self, &ThumbnailHelper::ActivatePlayPanelUi));
  } else if (isDownloaded) {
    CallAfter(kPlayBadgeCall, kPlayBadgeDelay,
              lumora::BindWeak(self, &ThumbnailHelper::ActivatePlayPanelUi));
    // Raised each time a stored video is set, also on a plain binding, not just when a download
    // ends; listeners must bear repeats.
    OnDownloadCompleted.Invoke();
  } else {
    Show(PlayPanel, false);
    Show(DownloadIcon, true);
  }
  if (FavToggle && resetFavoriteButton) {
    // The old handler belongs to the previous binding. The value is then set without notice, so
    // showing a stored favourite does not count as the user's toggle.
    FavToggle->onValueChanged.Clear();
    FavToggle->SetIsOnWithoutNotify(isFavorite);
    FavToggle->onValueChanged.Add([self, onFavoriteToggle](bool on) {
      if (onFavoriteToggle) onFavoriteToggle(on);
      if (self && VideoPlayerDataManager::HasInstance())
        VideoPlayerDataManager::Instance()->PlayAudio("OnArrow");
    });
  }
  // An item reports its video as a favourite once while it shows it: the grid's opening
  // binds, renews and refreshes the same items in one frame.
  if (resetFavoriteButton && !isFavorite) reportedFavourite_.clear();
  if (isFavorite && reportedFavourite_ != VideoData_.VideoUrl) {
    reportedFavourite_ = VideoData_.VideoUrl;
    Corvane::Analytics::AnalyticsManager::LogEvent(
        lumora::ascii::ToLower(ToString(VideoPlayerDataManager::ContentType)), "selected",
        "favorite_" + lumora::ascii::ToLower(
                          ComponentExtensions::RemoveSpaceAndSymbol(VideoData_.VideoName)));
  }
  // A new state accepts taps at once, even when ClickResetTime has not passed.
  _alreadyClicked = false;
}

void ThumbnailHelper::ActivatePlayPanelUi() {
  lumora::Log::Info("ActivatePlayPanelUi is progress");
  Show(PlayPanel, true);
  Show(DownloadIcon, false);
}

void ThumbnailHelper::DeactivatePlayPanelUi() {
  lumora::Log::Info("DeactivatePlayPanelUi is progress");
  Show(PlayPanel, false);
  Show(DownloadIcon, true);
}

void ThumbnailHelper::NetStatusChange(bool val) {
  // With downloads on, the connection does not change the badge.
  if (DownloadsAllowed()) return;
  auto* badge = PlayPanel ? PlayPanel->GetComponent<lumora::ui::Image>() : nullptr;
  if (!badge) return;
  // Dim only when offline with no stored copy: offline with a copy stays lit, as does online
  // without one.
  badge->sprite = val || _isDownloaded ? PlaySprites.ActiveSprite : PlaySprites.DeactiveSprite;
}

void ThumbnailHelper::SetFreeContent(bool) {
  if (!DownloadsAllowed() || _isDownloaded) {
    Show(PlayPanel, true);
  } else {
    Show(PlayPanel, false);
    Show(DownloadIcon, true);
  }
  ShowLoader(false);
}

// The cache is read first, then a running download is joined. SetVideoDetails hides the progress
// image, and the next progress report brings it back.
void ThumbnailHelper::CheckAndChangeState() {
  SetVideoDetails(FileManager::IsFileDownloaded(VideoData_.VideoUrl), false, false, nullptr);
  DownloadInitiate(VideoData_, this);
}

void ThumbnailHelper::DownloadInitiate(const VideoData& videoData, ThumbnailHelper* thumbnail) {
  // Joins a download already begun and never starts one: without one the card keeps the state it
  // has.
  if (!thumbnail || !FileManager::IsDownloadInitiated({videoData.VideoUrl})) return;
  thumbnail->IsDownloading = true;
  Ref<ThumbnailHelper> item(thumbnail);
  const std::string url = videoData.VideoUrl;
  FileManager::Instance()->GetVideo(
      [item](const std::optional<PathList>&) {
        if (item) item->SetVideoDetails(true, false, false, nullptr);
      },
      this,
      [item, url](EFailureReason, const std::string&) {
        // The file is removed even when the item is gone, which is why the address is copied into
        // the handler.
        FileManager::RemoveFile(url);
        if (item) item->SetVideoDetails(false, false, false, nullptr);
      },
      lumora::BindWeak(item, &ThumbnailHelper::ShowProgress), false, {url});
}

void ThumbnailHelper::ShowProgress(float progress) {
  // Progress is dropped unless a download was noted first, so a late report after OnGroupVideoDone
  // does not bring the image back.
  if (!IsDownloading) return;
  if (LoaderImage) {
    // The hidden image marks the first report of a run, so OnDownloadStarts is raised once and not
    // at each step.
    if (!LoaderImage->GetNode()->ActiveSelf()) {
      ShowLoader(true);
      Show(DownloadIcon, false);
      OnDownloadStarts.Invoke();
    }
    // Progress comes in percent and the fill is a fraction: 45 gives 0.45, and 120 is held at 1.
    LoaderImage->fillAmount = std::clamp(progress / 100.f, 0.f, 1.f);
  }
  // IsTapLocked needs this flag besides the image, so a download that no tap on this card began
  // locks it too.
  _alreadyClicked = true;
}

void ThumbnailHelper::OnGroupVideoProgress(const std::string& url, float percent) {
  // Once the copy is stored, a late report must not cover the play badge.
  if (url != VideoData_.VideoUrl || _isDownloaded) return;
  // Set before the call, since ShowProgress ignores reports without it.
  IsDownloading = true;
  ShowProgress(percent);
}

void ThumbnailHelper::OnGroupVideoDone(const std::string& url, bool stored) {
  if (url != VideoData_.VideoUrl) return;
  IsDownloading = false;
  // When the video was not stored, the card goes back to the download icon, or to the play badge
  // with downloads off.
  SetVideoDetails(stored, false, false, nullptr);
}

void ThumbnailHelper::OnCopyDeleted(const std::string& path) {
  if (!_isDownloaded || VideoData_.VideoUrl.empty()) return;
  // The path may come as a file address, so it is turned into a plain path before it is compared
  // with the cache's.
  if (lumora::files::PathFromFileUrl(path) != FileManager::GetFilePath(VideoData_.VideoUrl)) return;
  SetVideoDetails(false, false, false, nullptr);
}

void ThumbnailHelper::SetFilmstripState(bool isActive) {
  if (!FilmstripState) return;
  FilmstripState->sprite =
      isActive ? FilmstripSprites.ActiveSprite : FilmstripSprites.DeactiveSprite;
}

void ThumbnailHelper::TintPlaceholder(lumora::Color colour) {
  if (Placeholder) Placeholder->color = colour;
}

// Offline, only a stored copy makes the item ready.
bool ThumbnailHelper::IsReady() {
  return FrameConnectivity::Online() || _isDownloaded;
}

void ThumbnailHelper::DumpFields(nlohmann::json& node) const {
  node["video"] = VideoData_.VideoUrl;
  node["downloaded"] = _isDownloaded;
  // Taken from the progress image, not from IsDownloading, so it tells what the card shows.
  node["downloading"] = LoaderShown();
  // What the cache says, beside what the card shows: a random-input run compares them.
  node["stored"] =
      !VideoData_.VideoUrl.empty() && FileManager::IsFileDownloaded(VideoData_.VideoUrl);
  // The cache is not asked about an item that has no address yet; it reads as false.
  node["fetching"] = !VideoData_.VideoUrl.empty() && FileManager::IsFetching(VideoData_.VideoUrl);
  node["favourite"] = FavToggle && FavToggle->IsOn();
}

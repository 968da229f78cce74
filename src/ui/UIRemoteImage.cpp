/*
 * Loads a panel's picture from an address when it is needed, draws it, and lets it go when the
 * panel is far off screen. LoadImage takes a built-in picture directly, or has the cache fetch a
 * file that Decode then turns into pixels; both ways end in Loaded or Failed. Each load carries a
 * serial number, and Abandon moves the current number on, so late answers are ignored. The picture
 * held, the fetching flag, the interest in a download and the budget entry must change together,
 * which is why the methods here clear them in groups.
 */
#include "ui/UIRemoteImage.h"

#include "cache/FileManager.h"
#include "common/ComponentExtensionsUi.h"
#include "platform/core/Log.h"
#include "ui/DownloadInterest.h"
#include "ui/PictureBudget.h"

namespace ui = lumora::ui;

namespace {

// Visibility is checked every few fixed steps: a tenth of a second is far below the
// fetch delay, and a gallery holds thousands of images.
constexpr int kVisibilityStride = 5;

}  // namespace

UIPanel::Settings UIRemoteImage::DefaultSettings() {
  Settings settings;
  settings.CheckForVisiblity = true;
  return settings;
}

UIRemoteImage::UIRemoteImage(Settings settings) : UIPanel(std::move(settings)) {}

void UIRemoteImage::OnCreated() {
  // Shown at once (no fade per picture); not yet seen, so the first check reports it.
  ActivatePanel(true);
  IsVisible = false;
  // Starting from the instance id spreads the checks over the steps: ids 10 and 11 start at 0 and
  // 1, so they first check on their fifth and fourth step.
  fixedSteps_ = static_cast<int>(InstanceId() % kVisibilityStride);
}

// Replaces the base step, which would check visibility on each fixed step.
void UIRemoteImage::OnFixedStep() {
  if (!CheckForVisiblity) return;
  if (++fixedSteps_ % kVisibilityStride != 0) return;
  CheckVisibility();
  if (!downloadedTex || isLocal) return;
  const std::optional<float> away = ScreensAway();
  // Release goes by distance: leaving the screen alone keeps the picture, so scrolling back a
  // little needs no new decode. Without a canvas there is no distance and the picture stays.
  if (away && *away > kReleaseScreens) ReleasePicture();
}

// The budget holds a pointer to this object, so the entry must go before the object does.
void UIRemoteImage::OnDestroyed() {
  PictureBudget::Shared().Remove(this);
}

void UIRemoteImage::OnEnabled() {
  RemoteImageConnectivity* connectivity = RemoteImageConnectivity::Current();
  // Without a connectivity source the image still loads; it just does not retry when the network
  // returns.
  if (!connectivity || !connectivity->source) return;
  connectivity_ = connectivity->source();
  if (connectivity_.event)
    connectivityToken_ = connectivity_.event->Add(this, &UIRemoteImage::OnInternetStatusChange);
}

void UIRemoteImage::OnDisabled() {
  UIPanel::OnDisabled();
  CancelCall(kLoadCall);
  Abandon();
  DownloadInterest::ReleaseAll(this);
  // An event that went with its owner has no handler left to remove.
  const bool alive = !connectivity_.owned || connectivity_.owner;
  if (connectivity_.event && alive) connectivity_.event->Remove(connectivityToken_);
  connectivity_ = {};
  // Seen again when it comes back.
  IsVisible = false;
}

void UIRemoteImage::SetUrl(const std::string& url, std::function<void()> onLoaded, bool local) {
  if (url != _imageUrl) {
    CancelCall(kLoadCall);
    // Must run before _imageUrl and isLocal change, because Abandon uses the old values to drop
    // interest in the right download.
    Abandon();
    downloadedTex.reset();
    released_ = false;
    PictureBudget::Shared().Remove(this);
    Clear();
  }
  _imageUrl = url;
  isLocal = local;
  // An empty callback keeps the earlier one. Setting the same address again while its picture is
  // held loads nothing, so the callback is not run.
  if (onLoaded) OnPictureLoaded = std::move(onLoaded);
  if (isLoadOnRecieveUrl) LoadImage();
}

void UIRemoteImage::LoadImage() {
  // A direct call replaces the delayed one that OnVisible may have scheduled.
  CancelCall(kLoadCall);
  if (_imageUrl.empty() || downloadedTex || fetching_) return;
  const std::uint64_t serial = ++serial_;
  lumora::Ref<UIRemoteImage> self(this);
  // Set before the request, so an answer that arrives inside the call can clear it again.
  fetching_ = true;
  if (isLocal) {
    FileManager::GetLocalImage(
        [self, serial](const ImageList& images) {
          if (!self) return;
          const auto& first = images.empty() ? nullptr : images.front();
          if (!first) {
            self->Loaded(serial, nullptr);
            return;
          }
          // The pointer shares ownership of the whole list entry but points at its pixels, so the
          // entry stays alive while the picture is held and no pixels are copied.
          self->Loaded(serial, std::shared_ptr<const lumora::render::Image>(first, &first->pixels));
        },
        [self, serial](EFailureReason) {
          if (self) self->Failed(serial, false);
        },
        {_imageUrl});
    return;
  }
  // The cache only fetches the file; it is decoded here, off the main thread.
  FileManager::Instance()->GetImage(
      [self, serial](const std::optional<ImageList>&) {
        if (self) self->Decode(serial);
      },
      this,
      [self, serial](EFailureReason reason, const std::string&) {
        if (self && reason != EFailureReason::SELF) self->Failed(serial, false);
      },
      nullptr, false, {_imageUrl});
}

void UIRemoteImage::Decode(std::uint64_t serial) {
  if (serial != serial_) return;
  auto job = lumora::DecodeQueue::Shared().DecodeFile(FileManager::GetFilePath(_imageUrl));
  // The task is kept so that Abandon can stop a decode still under way.
  decode_ = StartTask(AwaitDecode(serial, std::move(job)));
}

lumora::Task UIRemoteImage::AwaitDecode(std::uint64_t serial,
                                        std::shared_ptr<lumora::DecodeJob> job) {
  co_await job;
  auto decoded = job->Take();
  if (!decoded) {
    lumora::Log::Info(decoded.message());
    // A failed decode goes through Loaded with no picture, the path that also removes the cached
    // file.
    Loaded(serial, nullptr);
    co_return;
  }
  Loaded(serial, std::make_shared<const lumora::render::Image>(std::move(*decoded)));
}

void UIRemoteImage::Loaded(std::uint64_t serial,
                           std::shared_ptr<const lumora::render::Image> picture) {
  if (serial != serial_) return;
  fetching_ = false;
  if (!picture || picture->Empty()) {
    // A fetched file that gives no picture is deleted, so the next load fetches it again instead
    // of failing on the same bytes. Failed fetches leave the cache alone.
    Failed(serial, !isLocal);
    return;
  }
  downloadedTex = std::move(picture);
  released_ = false;
  // Runs before the picture is drawn, so the callback cannot count on seeing it on screen.
  if (OnPictureLoaded) OnPictureLoaded();
  if (downloadedTex->rgba.size() < kSmallTextureBytes) lumora::Log::Info("Texture Size too small");
  Show(downloadedTex);
  // Built-in pictures are shared with the whole app; only fetched ones count.
  if (!isLocal) PictureBudget::Shared().Add(this, downloadedTex->rgba.size());
}

// The address is kept, so OnVisible can load the picture again.
void UIRemoteImage::ReleasePicture() {
  if (!downloadedTex) return;
  downloadedTex.reset();
  released_ = true;
  PictureBudget::Shared().Remove(this);
  Clear();
}

std::uint64_t UIRemoteImage::LastDrawn() {
  lumora::ui::RawImage* image = DynamicImage();
  return image ? image->LastDrawn() : 0;
}

void UIRemoteImage::Failed(std::uint64_t serial, bool removeCachedFile) {
  if (serial != serial_) return;
  fetching_ = false;
  lumora::Log::Info("Fail to download : " + _imageUrl);
  if (removeCachedFile) FileManager::RemoveFile(_imageUrl);
}

void UIRemoteImage::Abandon() {
  // If the running load carries 7, a SetUrl with a new address makes the number 8 and its load
  // takes 9, so the answer carrying 7 is dropped.
  ++serial_;
  decode_.Stop();
  if (!fetching_) return;
  fetching_ = false;
  if (!isLocal) DownloadInterest::Drop(_imageUrl, this);
}

void UIRemoteImage::OnVisible() {
  // A picture let go comes back whatever the template says about loading on sight.
  if ((!isLoadOnVisible && !released_) || _imageUrl.empty() || downloadedTex) return;
  // A picture already on the device loads at once. Others wait kVisibleLoadDelay, and OnInvisible
  // cancels the wait, so scrolling quickly past an image starts no download.
  if (isLocal || FileManager::IsFileDownloaded(_imageUrl)) {
    LoadImage();
    return;
  }
  lumora::Ref<UIRemoteImage> self(this);
  CallAfter(kLoadCall, kVisibleLoadDelay, lumora::BindWeak(self, &UIRemoteImage::LoadImage));
}

// Ends just the pending work; a picture already loaded stays until OnFixedStep finds it too far
// away.
void UIRemoteImage::OnInvisible() {
  if (_imageUrl.empty()) return;
  CancelCall(kLoadCall);
  Abandon();
}

void UIRemoteImage::OnInternetStatusChange(bool newStatus) {
  // Only what is on screen reloads; the rest loads when it is scrolled to.
  if (newStatus && (IsVisible || !CheckForVisiblity)) LoadImage();
}

ui::RawImage* UIRemoteImage::DynamicImage() {
  if (!rawImage) SetDynamicImage(GetNode()->GetComponent<ui::RawImage>());
  return rawImage.Get();
}

void UIRemoteImage::Show(const std::shared_ptr<const lumora::render::Image>& picture) {
  ui::RawImage* image = DynamicImage();
  if (!image) return;
  image->SetPixels(picture);
  image->SetEnabled(picture != nullptr);
}

void UIRemoteImage::Clear() {
  ui::RawImage* image = DynamicImage();
  if (!image) return;
  image->SetPixels(nullptr);
  image->SetEnabled(false);
}

void UIRemoteImage::SetDynamicImage(ui::RawImage* image) {
  rawImage = image;
  // An image without pixels is disabled so that no empty rectangle is drawn.
  if (image) image->SetEnabled(image->Pixels() != nullptr);
}

std::uint64_t UIRemoteImageTest::LastDrawn() {
  ui::Image* image = SpriteImage();
  return image ? image->LastDrawn() : 0;
}

ui::Image* UIRemoteImageTest::SpriteImage() {
  if (!image_) image_ = GetNode()->GetComponent<ui::Image>();
  return image_.Get();
}

// This variant draws the picture as a sprite on an Image, not as raw pixels, and leaves the
// component's enabled state alone.
void UIRemoteImageTest::Show(const std::shared_ptr<const lumora::render::Image>& picture) {
  if (ui::Image* image = SpriteImage())
    image->sprite = ComponentExtensions::GetSprite(picture, ImageUrl());
}

void UIRemoteImageTest::Clear() {
  if (ui::Image* image = SpriteImage()) image->sprite.reset();
}

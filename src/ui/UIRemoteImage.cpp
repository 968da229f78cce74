#include "ui/UIRemoteImage.h"

#include "cache/FileManager.h"
#include "common/ComponentExtensionsUi.h"
#include "platform/core/Log.h"
#include "ui/DownloadInterest.h"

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
  fixedSteps_ = static_cast<int>(InstanceId() % kVisibilityStride);
}

void UIRemoteImage::OnFixedStep() {
  if (!CheckForVisiblity) return;
  if (++fixedSteps_ % kVisibilityStride != 0) return;
  CheckVisibility();
}

void UIRemoteImage::OnEnabled() {
  if (!ConnectivitySource) return;
  connectivity_ = ConnectivitySource();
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
    Abandon();
    downloadedTex.reset();
    Clear();
  }
  _imageUrl = url;
  isLocal = local;
  if (onLoaded) OnPictureLoaded = std::move(onLoaded);
  if (isLoadOnRecieveUrl) LoadImage();
}

void UIRemoteImage::LoadImage() {
  CancelCall(kLoadCall);
  if (_imageUrl.empty() || downloadedTex || fetching_) return;
  const std::uint64_t serial = ++serial_;
  lumora::Ref<UIRemoteImage> self(this);
  fetching_ = true;
  if (isLocal) {
    FileManager::GetLocalImage(
        [self, serial](const ImageList& images) {
          if (self) self->Loaded(serial, images.empty() ? nullptr : images.front());
        },
        [self, serial](EFailureReason) {
          if (self) self->Failed(serial, false);
        },
        {_imageUrl});
    return;
  }
  FileManager::Instance()->GetImage(
      [self, serial](const std::optional<ImageList>& images) {
        if (!self) return;
        self->Loaded(serial, images && !images->empty() ? images->front() : nullptr);
      },
      this,
      [self, serial](EFailureReason reason, const std::string&) {
        if (self && reason != EFailureReason::SELF) self->Failed(serial, false);
      },
      nullptr, true, {_imageUrl});
}

void UIRemoteImage::Loaded(std::uint64_t serial, const std::shared_ptr<const CachedImage>& first) {
  if (serial != serial_) return;
  fetching_ = false;
  if (!first || first->pixels.Empty()) {
    Failed(serial, !isLocal);
    return;
  }
  downloadedTex = std::shared_ptr<const lumora::render::Image>(first, &first->pixels);
  if (OnPictureLoaded) OnPictureLoaded();
  if (first->pixels.rgba.size() < kSmallTextureBytes) lumora::Log::Info("Texture Size too small");
  Show(downloadedTex);
}

void UIRemoteImage::Failed(std::uint64_t serial, bool removeCachedFile) {
  if (serial != serial_) return;
  fetching_ = false;
  lumora::Log::Info("Fail to download : " + _imageUrl);
  if (removeCachedFile) FileManager::RemoveFile(_imageUrl);
}

void UIRemoteImage::Abandon() {
  ++serial_;
  if (!fetching_) return;
  fetching_ = false;
  if (!isLocal) DownloadInterest::Drop(_imageUrl, this);
}

void UIRemoteImage::OnVisible() {
  if (!isLoadOnVisible || _imageUrl.empty() || downloadedTex) return;
  if (isLocal || FileManager::IsFileDownloaded(_imageUrl)) {
    LoadImage();
    return;
  }
  lumora::Ref<UIRemoteImage> self(this);
  CallAfter(kLoadCall, kVisibleLoadDelay, [self] {
    if (self) self->LoadImage();
  });
}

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
  if (!rawImage) rawImage = GetNode()->GetComponent<ui::RawImage>();
  return rawImage.Get();
}

void UIRemoteImage::Show(const std::shared_ptr<const lumora::render::Image>& picture) {
  if (ui::RawImage* image = DynamicImage()) image->SetPixels(picture);
}

void UIRemoteImage::Clear() {
  if (ui::RawImage* image = DynamicImage()) image->SetPixels(nullptr);
}

ui::Image* UIRemoteImageTest::SpriteImage() {
  if (!image_) image_ = GetNode()->GetComponent<ui::Image>();
  return image_.Get();
}

void UIRemoteImageTest::Show(const std::shared_ptr<const lumora::render::Image>& picture) {
  if (ui::Image* image = SpriteImage())
    image->sprite = ComponentExtensions::GetSprite(picture, ImageUrl());
}

void UIRemoteImageTest::Clear() {
  if (ui::Image* image = SpriteImage()) image->sprite.reset();
}

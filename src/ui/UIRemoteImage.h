// UIRemoteImage: a panel that shows a picture given by URL (or by the name of an image
// built into the app). It fetches through the file cache when the URL arrives (per
// template), a moment after it becomes visible, or when the device comes back online; a
// fetch it no longer wants is dropped when it scrolls out of view or is disabled.
// UIRemoteImageTest is the same component drawing into a sprite image.
//
// A picture that does not decode, or an empty answer, counts as a failure: the cached
// file is removed so that the next trigger downloads it again. A picture already cached
// is shown as soon as the image is visible; the wait is for network fetches only.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/render/Image.h"
#include "platform/runtime/Event.h"
#include "platform/ui/Graphic.h"
#include "ui/UIPanel.h"

struct CachedImage;

class UIRemoteImage : public UIPanel {
 public:
  // Visibility checks on: the visibility-driven fetch needs them.
  static Settings DefaultSettings();
  UIRemoteImage() : UIRemoteImage(DefaultSettings()) {}
  explicit UIRemoteImage(Settings settings);

  // The connectivity change event the images follow, and the object it lives with (none:
  // it outlives every image). The scenes point it at the app's connectivity monitor; an
  // unset source means images never hear of reconnection.
  struct ConnectivityFeed {
    lumora::Event<bool>* event = nullptr;
    lumora::Ref<lumora::Object> owner;
    bool owned = false;
  };
  static inline std::function<ConnectivityFeed()> ConnectivitySource;

  static constexpr double kVisibleLoadDelay = 1.5;
  static constexpr size_t kSmallTextureBytes = 1000;
  static constexpr const char* kLoadCall = "LoadImage";

  bool isLoadOnRecieveUrl = false;
  bool isLoadOnVisible = true;
  bool isPictureLoaded = false;
  std::function<void()> OnPictureLoaded;
  bool isLocal = false;
  std::shared_ptr<const lumora::render::Image> downloadedTex;

  void SetUrl(const std::string& url, std::function<void()> onLoaded = nullptr,
              bool isLocal = false);
  const std::string& ImageUrl() const { return _imageUrl; }
  void LoadImage();
  bool IsFetching() const { return fetching_; }

  void OnVisible() override;
  void OnInvisible() override;
  void OnInternetStatusChange(bool newStatus);

  lumora::ui::RawImage* DynamicImage();
  void SetDynamicImage(lumora::ui::RawImage* image) { rawImage = image; }

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnFixedStep() override;
  // Shows the picture that arrived.
  virtual void Show(const std::shared_ptr<const lumora::render::Image>& picture);
  // Forgets the picture on screen (a new URL).
  virtual void Clear();

  lumora::Ref<lumora::ui::RawImage> rawImage;

 private:
  void Loaded(std::uint64_t serial, const std::shared_ptr<const CachedImage>& first);
  void Failed(std::uint64_t serial, bool removeCachedFile);
  // Stops wanting the fetch in flight, if any; its late answers are ignored.
  void Abandon();

  std::string _imageUrl;
  std::uint64_t serial_ = 0;
  bool fetching_ = false;
  int fixedSteps_ = 0;
  ConnectivityFeed connectivity_;
  lumora::EventToken connectivityToken_ = 0;
};

class UIRemoteImageTest : public UIRemoteImage {
 public:
  using UIRemoteImage::SetUrl;
  using UIRemoteImage::UIRemoteImage;
  void SetUrl(const std::string& url, bool isLocal) {
    UIRemoteImage::SetUrl(url, nullptr, isLocal);
  }

  lumora::ui::Image* SpriteImage();

 protected:
  void Show(const std::shared_ptr<const lumora::render::Image>& picture) override;
  void Clear() override;

 private:
  lumora::Ref<lumora::ui::Image> image_;
};

// UIRemoteImage: a panel that shows a picture given by URL (or by the name of an image
// built into the app). It fetches through the file cache when the URL arrives (per
// template), a moment after it becomes visible, or when the device comes back online; a
// fetch it no longer wants is dropped when it scrolls out of view or is disabled.
// UIRemoteImageTest is the same component drawing into a sprite image.
//
// A picture that does not decode, or an empty answer, counts as a failure: the cached
// file is removed so that the next trigger downloads it again. A picture already cached
// is shown as soon as the image is visible; the wait is for network fetches only.
//
// Remote pictures are decoded from the cached file on the decode worker and shown a frame
// or more later. A picture is let go when its image lies more than kReleaseScreens canvas
// sizes away, or when the picture budget needs the room (PictureBudget); it comes back
// from the file cache, not the network, once the image is seen again.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/render/Image.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Task.h"
#include "platform/services/image/DecodeQueue.h"
#include "platform/ui/Graphic.h"
#include "ui/UIPanel.h"

class UIRemoteImage : public UIPanel {
 public:
  // Visibility checks on: the visibility-driven fetch needs them.
  static Settings DefaultSettings();
  UIRemoteImage() : UIRemoteImage(DefaultSettings()) {}
  explicit UIRemoteImage(Settings settings);

  // The connectivity change event the images follow, and the object it lives with (none:
  // it outlives every image). It comes from the scene's RemoteImageConnectivity.
  struct ConnectivityFeed {
    lumora::Event<bool>* event = nullptr;
    lumora::Ref<lumora::Object> owner;
    bool owned = false;
  };

  static constexpr double kVisibleLoadDelay = 1.5;
  static constexpr float kReleaseScreens = 1;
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
  // Lets the picture go; it is fetched again when the image is next seen.
  void ReleasePicture();
  bool IsReleased() const { return released_; }
  // When the picture was last drawn (Graphic::LastDrawn), 0 for never.
  virtual std::uint64_t LastDrawn();

  void OnVisible() override;
  void OnInvisible() override;
  void OnInternetStatusChange(bool newStatus);

  // The raw image draws only while it holds a picture: empty, it would paint a white box
  // over the placeholder behind it.
  lumora::ui::RawImage* DynamicImage();
  void SetDynamicImage(lumora::ui::RawImage* image);

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnDisabled() override;
  void OnFixedStep() override;
  void OnDestroyed() override;
  // Shows the picture that arrived.
  virtual void Show(const std::shared_ptr<const lumora::render::Image>& picture);
  // Forgets the picture on screen (a new URL).
  virtual void Clear();

  lumora::Ref<lumora::ui::RawImage> rawImage;

 private:
  void Loaded(std::uint64_t serial, std::shared_ptr<const lumora::render::Image> picture);
  void Failed(std::uint64_t serial, bool removeCachedFile);
  // The file is in the cache: decode it off the main thread, then show it.
  void Decode(std::uint64_t serial);
  lumora::Task AwaitDecode(std::uint64_t serial, std::shared_ptr<lumora::DecodeJob> job);
  // Stops wanting the fetch in flight, if any; its late answers are ignored.
  void Abandon();

  std::string _imageUrl;
  std::uint64_t serial_ = 0;
  bool fetching_ = false;
  bool released_ = false;
  int fixedSteps_ = 0;
  lumora::TaskHandle decode_;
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
  std::uint64_t LastDrawn() override;

 protected:
  void Show(const std::shared_ptr<const lumora::render::Image>& picture) override;
  void Clear() override;

 private:
  lumora::Ref<lumora::ui::Image> image_;
};

// Where the images of a scene hear of reconnection: the scene adds one to a node of its
// own, so the images of a later scene or of a test never reach this scene's monitor. With
// none alive, images never hear of reconnection.
class RemoteImageConnectivity : public lumora::Component {
 public:
  // The feed, asked for as each image is enabled.
  std::function<UIRemoteImage::ConnectivityFeed()> source;

  // The one made last that is still alive, or null.
  static RemoteImageConnectivity* Current() { return current_.Get(); }

 protected:
  void OnCreated() override { current_ = this; }

 private:
  static inline lumora::Ref<RemoteImageConnectivity> current_;
};

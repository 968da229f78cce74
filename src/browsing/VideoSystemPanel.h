// VideoSystemPanel: the root panel of the video scene. When shown it takes the catalogue
// in memory, fetches the group pictures and icons, opens the gallery as the base view and
// has it build its blocks. When the coordinator asks for a video it prepares the video
// panel's filmstrip and opens the panel half a second later. It owns the scene's top-level
// back rule (HardwareInputManager::OnBack, raised only when no layer is open): the first
// press shows the exit warning, a second one within kSecondBackSeconds quits (one press
// quits when the setting BACK_QUITS_AT_ONCE is on).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/VideoCollection.h"
#include "platform/runtime/Task.h"
#include "platform/runtime/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "playback/VideoContentTypes.h"
#include "ui/UIPanel.h"

class AudioController;
class GalleryPanel;
class VideoPanel;
class VideoPlayerManager;

// The subscriptions to OnVideoContentUpdate, safe from any thread.
class VideoContentUpdateEvent {
 public:
  int Add(std::function<void(VideoContentTypes)> handler);
  void Remove(int token);
  void Invoke(VideoContentTypes type);

 private:
  std::mutex mutex_;
  std::vector<std::pair<int, std::function<void(VideoContentTypes)>>> handlers_;
  int next_ = 0;
};

class VideoSystemPanel : public UIPanel {
 public:
  // What this panel asks of the parents' corner above it; implemented in src/scenes/.
  class Host {
   public:
    virtual ~Host() = default;
    // Where the more-apps page goes: the parent gate, then the system.
    virtual void OpenLinkOut(const std::string& url) = 0;
    // Shows (true) or hides the "press back again to leave" message.
    virtual void ShowExitWarning(bool shown) = 0;
  };
  static constexpr double kOpenDelay = 0.5;
  static constexpr const char* kDisableUiCall = "DisbaleUi";
  static constexpr double kSecondBackSeconds = 2;
  static constexpr const char* kHideWarningCall = "HideExitWarning";
  static constexpr const char* kSinglePressSetting = "BACK_QUITS_AT_ONCE";

  static inline VideoContentUpdateEvent OnVideoContentUpdate;

  lumora::Ref<::VideoPanel> VideoPanel;
  lumora::Ref<GalleryPanel> Gallery;
  std::vector<VideoGroup> VideoGroups;
  lumora::Ref<lumora::Node> content;
  VideoContentTypes videoContentTypes = VideoContentTypes::Rhymes;
  lumora::Ref<lumora::ui::Button> BackHomeButton;
  lumora::Ref<lumora::Node> ScrollerContent;
  lumora::Ref<lumora::ui::RectTransform> RawVideoPanel, BottomPanel, CloseBottomPanel;
  lumora::Ref<lumora::Node> LumoraAdButton;
  // The scene's player: no video panel opens while it plays.
  lumora::Ref<VideoPlayerManager> player;
  // Interface clicks (the popup manager's audio controller) and the coordinator's sounds,
  // which stop as a video panel opens.
  lumora::Ref<AudioController> clickSounds;
  lumora::Ref<AudioController> coordinatorSounds;
  // Raised when back cancels a video panel that was about to open.
  lumora::Event<> OnPendingOpenCancelled;

  // Until connected, the more-apps page opens nothing and no gate counts as shown.
  void Connect(std::unique_ptr<Host> host) { host_ = std::move(host); }

  void GetGalleryDetails();
  void GetVideoCollections(const std::vector<VideoGroup>& groups,
                           const std::vector<std::string>& groupThumbs,
                           const std::vector<std::string>& groupIcons);
  void AddVideosToGallery(const std::vector<VideoGroup>& inVideoGroups);
  void ReadyVideoPlayer(const std::string& videoUrl, const std::vector<VideoData>& relatedVideos,
                        const VideoData& currenVideoData, const std::string& groupname);
  void DisbaleUi();
  void EnableUi();
  void GoToMainMenu();
  void OpenMoreApps();
  static void SetTop(lumora::ui::RectTransform* rt, float top);
  static void SetLeft(lumora::ui::RectTransform* rt, float left);
  static void SetRight(lumora::ui::RectTransform* rt, float right);

  bool IsOpenPending() const { return openSequence_ && openSequence_->IsActive(); }
  // Back with no layer open.
  void TopLevelBack();
  // Drops the open on its way: the gallery stays and OnPendingOpenCancelled is raised.
  void CancelPendingOpen();

 protected:
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  void PlaySound(const std::string& tag);

  std::unique_ptr<Host> host_;
  std::shared_ptr<lumora::Sequence> openSequence_;
  lumora::TaskHandle build_;
  bool built_ = false;
  // The overlays DisbaleUi switched off, for EnableUi to switch on again.
  std::vector<lumora::Ref<lumora::Node>> switchedOff_;
  // When the exit warning showed; empty once it has gone.
  std::optional<double> warnedAt_;
};

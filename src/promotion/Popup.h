// Popup: a popup over a dimming layer — the settings popup and popups made by PopupOpener —
// with the settings actions: the three pages, erasing the downloaded videos, quitting and
// the hidden log switch.
//
// Open() puts a layer of backgroundColor directly behind the popup, under the popup's own
// canvas, and fades it in; it also starts the log switch's count again. Close() fades the
// layer out and, 0.1 s later, removes it and then destroys the popup or, for a popup that
// belongs to its scene (closeBy = Hide), deactivates it so that it can open again. Closing
// a popup that was never opened only does the second step. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "platform/render/Geometry.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"
#include "platform/ui/Graphic.h"
#include "promotion/LinkOpener.h"

enum class EPopupClose { Destroy, Hide };

class Popup : public lumora::Component {
 public:
  // What the settings actions reach of the scene around the popup.
  class Host {
   public:
    virtual ~Host() = default;
    // Erases the downloaded videos (cancelling their downloads first) and reloads the scene.
    virtual void EraseContent() = 0;
  };

  explicit Popup(std::shared_ptr<Host> host) : host_(std::move(host)) {}

  lumora::Color backgroundColor{10 / 255.0f, 10 / 255.0f, 10 / 255.0f, 0.6f};
  lumora::Ref<lumora::Node> m_background;
  int clickCount = 0;
  EPopupClose closeBy = EPopupClose::Destroy;
  // Where the three pages go: the parent gate, then the system. Empty: nothing opens.
  promotion::LinkOut openLink;

  static constexpr double kBackgroundFadeIn = 0.4;
  static constexpr double kBackgroundFadeOut = 0.2;
  static constexpr double kCloseDelay = 0.1;
  static constexpr double kLinkDelay = 0.2;
  static constexpr const char* kBackgroundName = "PopupBackground";

  void Open();
  void Close();
  void QuitApplication();

  void RateUsCall();
  void PrivacyCall();
  void MoreAppsCall();
  void OnClickEraseContent();
  // The hidden switch; `button` is the switch's own image.
  void OnLogEnableClick(lumora::ui::Image* button);

  // The downloaded videos' folder.
  static std::string VideoFolder();

 private:
  std::shared_ptr<Host> host_;

  // Click sound, then the page at the address `url()` gives at that moment, 0.2 s later.
  void OpenLinkLater(const char* name, std::string (*url)());
  lumora::ui::Image* Background() const;
};

// UIPopupBox: the one modal dialog. Made from the template "PopUpBox" on first use under the
// persistent holder "PopUpContainer", drawn above everything (sorting order 1001), and
// filled as a yes/no question, a message with OK, or an image announcement with a close
// button. A button hides the dialog at once and runs its callback when the hide fade ends.
// While up, its back action is subscribed to the hardware back event.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Event.h"
#include "platform/ui/Graphic.h"
#include "ui/UIPanel.h"

enum class EDialogBoxSizes {
  Small_Portait = 0,
  Medium_Portrait = 1,
  Large_Portrait = 2,
  Small_Landscape = 3,
  Medium_Landscape = 4,
  Large_Landscape = 5,
};

class UIPopupBox : public UIPanel {
 public:
  using Callback = std::function<void()>;

  UIPopupBox();

  // Found or made on first use (ui/TemplateSingleton.h); the pointer stays valid until the
  // object is destroyed, so keep a Ref across frames.
  static UIPopupBox* Instance();
  static lumora::Node* Container();
  static bool IsSpawnedAlready();

  Callback OnClickYes, OnClickNo, OnClickOk, OnClickClose;
  Callback CurrentHardwareBack;
  lumora::Ref<lumora::Node> OKButton, YesButton, NoButton, CloseButton;
  lumora::Ref<lumora::ui::Image> ImageAnnouncement;
  lumora::Ref<lumora::ui::Text> Description;
  lumora::Ref<lumora::ui::RectTransform> ContainerPanel;
  int CriticalLayerSortingOrder = 1001;

  void SetDataYesNo(const std::string& displayText, Callback yesImplementation,
                    Callback noImplementation, EDialogBoxSizes DSize);
  void SetDataOk(const std::string& displayText, Callback OkImplementation, EDialogBoxSizes DSize);
  void SetDataImageAnnouncement(std::shared_ptr<lumora::ui::Sprite> toDisplay,
                                Callback closeImplementation, EDialogBoxSizes DSize);

  void OnYes();
  void OnNo();
  void OnOk();
  void OnClose();

  void SetTextProperties(lumora::ui::TextAnchor alignment, lumora::render::FontStyle style,
                         std::optional<lumora::Color> newColor);
  void SetImageProperties(std::shared_ptr<lumora::ui::Sprite> imageSprite,
                          std::optional<lumora::Color> newColor);
  void ResetFormat();
  void AdjustDialogSize(EDialogBoxSizes /*DSize*/) {}
  void dummyyes();

  void ActivatePanel(bool quick) override;
  void DeactivatePanel(bool quick) override;

 protected:
  void OnCreated() override;
  // Back while the dialog is the topmost layer: the back action, then a close.
  void OnLayerBack() override;
  void OnAppQuit() override;

 private:
  void SubscribeHardwareBack(Callback callback);
  void ShowOnly(const std::vector<lumora::Node*>& shown);
  void CloseWith(Callback UIPopupBox::*callback);
};

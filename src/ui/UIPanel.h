// UIPanel: the base of every screen- or dialog-sized piece of the UI. It fades its opacity
// group in and out (FadeDuration), turns its controls on only when a show has finished and
// off at the very start of a hide, wires its back buttons to PressBack, and can report when
// it scrolls into or out of its canvas (CheckForVisiblity, checked every fixed step).
//
// Per-panel configuration is given to the constructor, because the creation step, which
// reads it, runs inside AddComponent. Derived panels whose creation step does more call
// UIPanel::OnCreated from their own at the point where the panel's part must run.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Tween.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"

enum class UIType { StackedView = 0, NormalView = 1, BaseView = 2 };

class UIPanel : public lumora::Component {
 public:
  struct Settings {
    bool DisableGameObjectOnActivation = false;
    bool isActiveOnStart = true;
    bool CheckForVisiblity = false;
    bool forgivableByHardwareBack = false;
    bool DisableOnBackButton = false;
    std::vector<lumora::Ref<lumora::ui::Button>> BackButtons;
    // Not empty: the panel joins the LayerStack under this name while it is shown.
    std::string LayerName;
  };

  UIPanel() = default;
  explicit UIPanel(Settings settings);

  static constexpr float FadeDuration = 0.2f;

  bool IsPanelActive = false;
  bool DisableGameObjectOnActivation = false;
  bool isDirty = true;
  bool isActiveOnStart = true;
  bool CheckForVisiblity = false;
  bool IsVisible = false;
  bool forgivableByHardwareBack = false;
  bool DisableOnBackButton = false;
  std::vector<lumora::Ref<lumora::ui::Button>> BackButtons;
  std::string LayerName;
  std::vector<lumora::Ref<UIPanel>> ChildUIPanelCache;
  lumora::Event<> OnBecomeVisible, OnBecomeInvisible;
  lumora::Event<> CallBackOnPanelActivate, CallBackOnPanelDeactivate;

  // The cached opacity group, else the one on this object, else a new one on it.
  lumora::ui::CanvasGroup* GetCanvasGroup();
  // The cached canvas, else the canvas on the hierarchy's root, else the first below it.
  lumora::ui::Canvas* GetCanvas();
  void SetCanvas(lumora::ui::Canvas* canvas) { Canvas_ = canvas; }
  lumora::ui::RectTransform* GetParentRectTransform();

  virtual std::shared_ptr<lumora::Tween> ShowAnimation();
  virtual std::shared_ptr<lumora::Tween> HideAnimation();
  virtual void DeactivateControl();
  virtual void ActivateControl();
  virtual void DeactivatePanel(bool quick);
  virtual void ActivatePanel(bool quick);
  virtual void OnVisible() {}
  virtual void OnInvisible() {}
  virtual void PressBack();
  // What the back key does while the panel is the topmost layer.
  virtual void OnLayerBack() { PressBack(); }

  bool IsAlphaOn();
  // Runs the visibility check once (the fixed step does this when CheckForVisiblity is set).
  void CheckVisibility();
  // How far the panel's rectangle lies outside its canvas, in canvas sizes along the axis
  // where it is farthest (0 when it overlaps the canvas); absent without a canvas.
  std::optional<float> ScreensAway();

 protected:
  // Creation step.
  void OnCreated() override;
  // Fixed-step step.
  void OnFixedStep() override;
  // Panels drop their activation callbacks when disabled.
  void OnDisabled() override;

  std::string AnimationId(const char* suffix) const;

 private:
  // The opacity tween of both fades, on the fixed step in unscaled time.
  std::shared_ptr<lumora::Tween> FadeTo(float alpha);
  void ToggleControls(bool status);
  void JoinLayers();
  float Alpha();
  void SetAlpha(float alpha);

  lumora::Ref<lumora::ui::CanvasGroup> CanvasGroup_;
  lumora::Ref<lumora::ui::RectTransform> ParentRectTransform_;
  lumora::Ref<lumora::ui::Canvas> Canvas_;
};

/*
 * Shows and hides a panel by fading its opacity group, and keeps its controls, its place in the
 * LayerStack and its callbacks in step with the fade. A show joins the stack first and enables the
 * controls last; a hide leaves the stack and disables the controls before its fade starts. The two
 * directions cancel each other through tween ids. IsVisible is written both here and by the
 * separate visibility check, which compares the panel's rectangle with the canvas.
 */
#include "ui/UIPanel.h"

#include <algorithm>
#include <string>

#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"
#include "ui/EScenes.h"
#include "ui/LayerStack.h"
#include "ui/UIViewController.h"

using lumora::Engine;
using lumora::Node;
using lumora::Vec3;
namespace ui = lumora::ui;

UIPanel::UIPanel(Settings settings)
    : DisableGameObjectOnActivation(settings.DisableGameObjectOnActivation),
      isActiveOnStart(settings.isActiveOnStart),
      CheckForVisiblity(settings.CheckForVisiblity),
      forgivableByHardwareBack(settings.forgivableByHardwareBack),
      DisableOnBackButton(settings.DisableOnBackButton),
      BackButtons(std::move(settings.BackButtons)),
      LayerName(std::move(settings.LayerName)) {}

ui::CanvasGroup* UIPanel::GetCanvasGroup() {
  if (!CanvasGroup_) {
    ui::CanvasGroup* group = GetNode()->GetComponent<ui::CanvasGroup>();
    CanvasGroup_ = group ? group : GetNode()->AddComponent<ui::CanvasGroup>();
  }
  return CanvasGroup_.Get();
}

ui::Canvas* UIPanel::GetCanvas() {
  if (!Canvas_) {
    Node* root = GetNode()->Root();
    ui::Canvas* canvas = root->GetComponent<ui::Canvas>();
    if (!canvas) canvas = root->GetComponentInChildren<ui::Canvas>(true);
    Canvas_ = canvas;
  }
  return Canvas_.Get();
}

ui::RectTransform* UIPanel::GetParentRectTransform() {
  if (!ParentRectTransform_) {
    if (ui::Canvas* canvas = GetCanvas())
      ParentRectTransform_ = ui::RectTransform::Of(canvas->GetNode());
  }
  return ParentRectTransform_.Get();
}

float UIPanel::Alpha() {
  return GetCanvasGroup()->alpha;
}

void UIPanel::SetAlpha(float alpha) {
  GetCanvasGroup()->alpha = alpha;
}

// The instance id keeps the name unique to this panel: instance 42 uses "42Activate" and
// "42Deactivate", so killing one leaves other panels' fades running.
std::string UIPanel::AnimationId(const char* suffix) const {
  return std::to_string(InstanceId()) + suffix;
}

// --- Creation and fixed step ---

void UIPanel::OnCreated() {
  // In the splash scene a panel starts hidden whatever isActiveOnStart says.
  const bool inSplash = GetEngine().ActiveScene().Name() == GetDescription(EScenes::Splash);
  if (inSplash || !isActiveOnStart) {
    SetAlpha(0);
    DeactivatePanel(false);
  } else {
    ActivatePanel(false);
  }
  for (const auto& button : BackButtons) {
    if (!button) continue;
    GetEngine().ReleaseUnusedAssets();
    // Clearing first removes handlers added earlier, leaving PressBack as the button's action.
    button->onClick.Clear();
    button->onClick.Add(this, &UIPanel::PressBack);
  }
}

void UIPanel::OnFixedStep() {
  if (CheckForVisiblity) CheckVisibility();
}

// Leaving the stack here covers a node that is switched off without DeactivatePanel. Subscribers
// to the two callbacks must add themselves again after a disable.
void UIPanel::OnDisabled() {
  if (!LayerName.empty()) LayerStack::Shared().Leave(this);
  CallBackOnPanelActivate.Clear();
  CallBackOnPanelDeactivate.Clear();
}

// --- Fades ---

std::shared_ptr<lumora::Tween> UIPanel::ShowAnimation() {
  return FadeTo(1.f);
}

std::shared_ptr<lumora::Tween> UIPanel::HideAnimation() {
  return FadeTo(0.f);
}

std::shared_ptr<lumora::Tween> UIPanel::FadeTo(float alpha) {
  ui::CanvasGroup* group = GetCanvasGroup();
  lumora::Ref<ui::CanvasGroup> ref(group);
  auto tween = lumora::TweenFloat(
      group, [ref] { return ref ? ref->alpha : 0.f; },
      [ref](float a) {
        if (ref) ref->alpha = a;
      },
      alpha, FadeDuration);
  tween->SetUpdate(lumora::UpdateKind::Fixed, true);
  return tween;
}

// --- Controls ---

void UIPanel::ToggleControls(bool status) {
  // Both flags go together, so a panel that is off neither reacts to touches nor catches those
  // meant for what lies behind it. IsPanelActive follows the controls, not the opacity: it stays
  // false during a first fade-in.
  ui::CanvasGroup* group = GetCanvasGroup();
  group->interactable = status;
  group->blocksRaycasts = status;
  IsPanelActive = status;
}

void UIPanel::ActivateControl() {
  ToggleControls(true);
}

// DisableGameObjectOnActivation acts here, on the way out; ActivatePanel switches the node on
// again.
void UIPanel::DeactivateControl() {
  ToggleControls(false);
  if (DisableGameObjectOnActivation) GetNode()->SetActive(false);
}

// --- Show and hide ---

void UIPanel::ActivatePanel(bool quick) {
  auto& tweens = GetEngine().Tweens();
  tweens.KillTarget(GetCanvasGroup(), false);
  if (GetNode()) GetNode()->SetActive(true);
  JoinLayers();
  if (quick) {
    SetAlpha(1);
    CallBackOnPanelActivate.Invoke();
    IsVisible = true;
    ActivateControl();
    return;
  }
  // HideAnimation is virtual and may animate something other than the group, so its tween is also
  // stopped by id. Left running, it would report the panel as hidden after it was shown again.
  tweens.Kill(AnimationId("Deactivate"), false);
  lumora::Ref<UIPanel> self(this);
  auto tween = ShowAnimation();
  // The tween is used without a null test, so an override of ShowAnimation must return one; the
  // same holds for HideAnimation.
  tween->SetId(AnimationId("Activate"));
  tween->OnStart([self] {
    if (self) self->CallBackOnPanelActivate.Invoke();
  });
  tween->OnComplete([self] {
    if (!self) return;
    self->IsVisible = true;
    self->ActivateControl();
  });
}

void UIPanel::JoinLayers() {
  if (LayerName.empty()) return;
  lumora::Ref<UIPanel> self(this);
  LayerStack::Shared().Join(this, LayerName, [self] {
    if (self) self->OnLayerBack();
  });
}

void UIPanel::DeactivatePanel(bool quick) {
  // Leaving before the fade lets a back press during it go to the layer below.
  if (!LayerName.empty()) LayerStack::Shared().Leave(this);
  DeactivateControl();
  if (quick) {
    SetAlpha(0);
    CallBackOnPanelDeactivate.Invoke();
    IsVisible = false;
    return;
  }
  GetEngine().Tweens().Kill(AnimationId("Activate"), false);
  lumora::Ref<UIPanel> self(this);
  auto tween = HideAnimation();
  tween->SetId(AnimationId("Deactivate"));
  tween->OnComplete([self] {
    if (!self) return;
    self->CallBackOnPanelDeactivate.Invoke();
    self->IsVisible = false;
  });
  // NOTE: the panel vanishes at once; the fade only times the callback.
  SetAlpha(0);
}

bool UIPanel::IsAlphaOn() {
  return Alpha() > 0;
}

// --- Visibility ---

std::optional<float> UIPanel::ScreensAway() {
  ui::RectTransform* canvasRect = GetParentRectTransform();
  ui::RectTransform* own = ui::RectTransform::Find(GetNode());
  if (!canvasRect || !own) return std::nullopt;
  const lumora::ui::RectF a = canvasRect->Rect();
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  bool first = true;
  // Measuring the corners in the canvas's own space gives a bounding box that also holds for a
  // scaled or rotated panel.
  for (const Vec3& world : own->WorldCorners()) {
    Vec3 p = canvasRect->GetNode()->InverseTransformPoint(world);
    minX = first ? p.x : std::min(minX, p.x);
    maxX = first ? p.x : std::max(maxX, p.x);
    minY = first ? p.y : std::min(minY, p.y);
    maxY = first ? p.y : std::max(maxY, p.y);
    first = false;
  }
  // The gap is positive past an edge and negative on overlap. For a canvas from -960 to 960 and a
  // panel from 1920 to 2880, across is 960, and 960 / 1920 gives 0.5 screens. A canvas without
  // size keeps the raw distance, which avoids a division by zero.
  const float across = std::max(a.x - maxX, minX - a.XMax());
  const float down = std::max(a.y - maxY, minY - a.YMax());
  const float away = std::max(a.width > 0 ? across / a.width : across,
                              a.height > 0 ? down / a.height : down);
  return std::max(away, 0.f);
}

void UIPanel::CheckVisibility() {
  const std::optional<float> away = ScreensAway();
  if (!away) return;
  const bool outside = *away > 0;
  // A panel inside the canvas but at zero opacity counts as invisible. The events fire on a change
  // of IsVisible, so a quick ActivatePanel, which sets it directly, raises no OnVisible.
  if (!outside && IsAlphaOn()) {
    if (IsVisible) return;
    IsVisible = true;
    OnVisible();
    OnBecomeVisible.Invoke();
    return;
  }
  if (!IsVisible) return;
  IsVisible = false;
  OnInvisible();
  OnBecomeInvisible.Invoke();
}

// --- Back ---

void UIPanel::PressBack() {
  UIViewController* controller = UIViewController::HasInstance()
                                     ? UIViewController::Instance()
                                     : GetEngine().FindComponent<UIViewController>();
  // This test comes first, so without a controller the press does nothing, even with
  // DisableOnBackButton set.
  if (!controller) return;
  if (DisableOnBackButton) {
    DeactivatePanel(false);
    return;
  }
  controller->Back();
}

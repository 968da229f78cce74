/*
 * Turns one frame's pointer, axis and key state into the manager's static events. CheckInput
 * stores the down and up positions and times in members that DetectSwipe then reads, so they must
 * be set before it runs. The arrow keys are the fallback when no pointer swipe was found, and a
 * back press is offered to the ad, then to the layer stack, then to the OnBack subscribers.
 */
#include "ui/HardwareInputManager.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/ads/InterstitialAd.h"
#include "platform/ui/UiSystem.h"
#include "ui/LayerStack.h"

namespace {

// True only for exactly zero, since no other float has a magnitude below the smallest positive
// denormal.
bool IsRest(float value) {
  return std::fabs(value) < std::numeric_limits<float>::denorm_min();
}

}  // namespace

void HardwareInputManager::CheckInput() {
  lumora::ui::UiSystem* ui = lumora::ui::UiSystem::Current();
  if (!ui) return;
  const lumora::ui::Input& input = ui->GetInput();
  if (input.GetButtonDown("Fire1")) {
    m_MouseDownPosition = input.PointerPosition();
    m_MouseDownTime = GetEngine().UnscaledTime();
    OnDown.Invoke(m_MouseDownPosition);
  }
  // A press called off (a second finger came) neither swipes nor clicks.
  const bool released = input.GetButtonUp("Fire1") && !input.PointerCanceled();
  SwipeDirection d = SwipeDirection::NONE;
  if (released) {
    m_MouseUpPosition = input.PointerPosition();
    m_MouseUpTime = GetEngine().UnscaledTime();
    d = DetectSwipe();
  }
  // Also runs on frames without a release, which keeps the last axis values current; a frame with
  // a pointer swipe skips it.
  if (!released || d == SwipeDirection::NONE) d = DetectKeyboardEmulatedSwipe();
  // Raised with NONE on frames where nothing swiped, so subscribers must ignore that value.
  OnSwipe.Invoke(d);
  if (released) {
    OnUp.Invoke(m_MouseUpPosition);
    float now = static_cast<float>(GetEngine().Time());
    // With the default 0.3, a release at 5.2 seconds after one at 5.0 is a double click. Both
    // events carry the press position, not the release position.
    if (now - m_LastMouseUpTime < m_DoubleClickTime) {
      OnDoubleClick.Invoke(m_MouseDownPosition);
    } else {
      OnClick.Invoke(m_MouseDownPosition);
    }
    m_LastMouseUpTime = now;
  }
  if (input.GetButtonDown("Cancel")) OnCancel.Invoke();
  if (input.GetKeyDown(lumora::ui::Key::Escape)) {
    lumora::Log::Error("ESCAPE BUTTON PRESSED");
    // One press closes one thing: a full-screen ad (once it may close), else the topmost
    // open layer, else the scene's top-level rule.
    if (lumora::ads::InterstitialAd::BackPressed()) return;
    if (LayerStack::Shared().Back()) return;
    if (!OnBack.Empty()) {
      OnBack.Invoke();
      lumora::Log::Error("calling times");
    }
  }
}

SwipeDirection HardwareInputManager::DetectSwipe() {
  lumora::ui::UiSystem* ui = lumora::ui::UiSystem::Current();
  if (!ui || !m_SwipeJudge.IsSwipe(m_MouseDownPosition, m_MouseUpPosition,
                                   m_MouseUpTime - m_MouseDownTime, ui->PixelsPerMillimetre())) {
    return SwipeDirection::NONE;
  }
  lumora::Vec2 v = m_MouseUpPosition - m_MouseDownPosition;
  float length = v.Length();
  v = length > 0.00001f ? v / length : lumora::Vec2{0, 0};
  const float w = m_SwipeWidth;
  // v has length 1, so the width limits its sideways part: with 0.3, a move of (10, 40) becomes
  // about (0.24, 0.97) and is UP, while (30, 40) becomes (0.6, 0.8) and is NONE.
  if (v.y > 0 && std::fabs(v.x) < w) return SwipeDirection::UP;
  if (v.y < 0 && std::fabs(v.x) < w) return SwipeDirection::DOWN;
  if (v.x > 0 && std::fabs(v.y) < w) return SwipeDirection::RIGHT;
  if (v.x < 0 && std::fabs(v.y) < w) return SwipeDirection::LEFT;
  return SwipeDirection::NONE;
}

SwipeDirection HardwareInputManager::DetectKeyboardEmulatedSwipe() {
  lumora::ui::UiSystem* ui = lumora::ui::UiSystem::Current();
  float h = ui ? ui->GetInput().GetAxis("Horizontal") : 0;
  float v = ui ? ui->GetInput().GetAxis("Vertical") : 0;
  float lastH = m_LastHorizontalValue, lastV = m_LastVerticalValue;
  m_LastHorizontalValue = h;
  m_LastVerticalValue = v;
  // Only the step away from zero counts, so a held key swipes once; vertical wins when both axes
  // start in the same frame.
  if (v > 0 && IsRest(lastV)) return SwipeDirection::UP;
  if (v < 0 && IsRest(lastV)) return SwipeDirection::DOWN;
  if (h > 0 && IsRest(lastH)) return SwipeDirection::RIGHT;
  if (h < 0 && IsRest(lastH)) return SwipeDirection::LEFT;
  return SwipeDirection::NONE;
}

// The events are static and outlive the instance, so their subscribers would otherwise stay
// attached.
void HardwareInputManager::OnDestroyed() {
  GenericManager<HardwareInputManager>::OnDestroyed();
  // NOTE: OnCancel and OnBack keep their subscribers; panels remove themselves.
  OnSwipe.Clear();
  OnClick.Clear();
  OnDoubleClick.Clear();
  OnDown.Clear();
  OnUp.Clear();
}

void HardwareInputManager::DumpFields(nlohmann::json& node) const {
  node["layers"] = LayerStack::Shared().Names();
}

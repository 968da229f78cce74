/*
 * Shrinks the node on a press and returns it to the scale recorded in rest_. The pressed_ flag
 * makes the return start once per press, since a pointer can both leave and go up.
 */
#include "ui/PressSquash.h"

#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"
#include "platform/runtime/Tween.h"

void PressSquash::OnPointerDown(lumora::ui::PointerEventData&) {
  lumora::Node* node = GetNode();
  // A second down during a press must not record the squashed scale as the resting one.
  if (!pressed_) rest_ = node->LocalScale();
  pressed_ = true;
  GetEngine().Tweens().KillTarget(node, false);
  lumora::TweenScale(node, rest_ * kPressedScale, kDownSeconds)->SetUpdate(lumora::UpdateKind::Frame, true);
}

void PressSquash::OnPointerUp(lumora::ui::PointerEventData&) {
  Release();
}

void PressSquash::OnPointerExit(lumora::ui::PointerEventData&) {
  Release();
}

void PressSquash::Release() {
  if (!pressed_) return;
  pressed_ = false;
  lumora::Node* node = GetNode();
  GetEngine().Tweens().KillTarget(node, false);
  lumora::TweenScale(node, rest_, kUpSeconds)
      ->SetEase(lumora::Ease::OutBack)
      .SetUpdate(lumora::UpdateKind::Frame, true);
}

void PressSquash::OnDisabled() {
  if (!pressed_) return;
  pressed_ = false;
  GetEngine().Tweens().KillTarget(GetNode(), false);
  // Set directly, without a tween, so a node disabled during a press is back at its resting scale
  // at once.
  GetNode()->SetLocalScale(rest_);
}

/*
 * Finds the badge artwork by node path, loads the sprites for A to Z and starts an endless
 * two-pass rotation. The sequence calls ShowNextLetter after each pass, and the sprites are filled
 * before it is built.
 */
#include "ui/LoadingManager.h"

#include "platform/runtime/Node.h"

namespace ui = lumora::ui;

void LoadingManager::OnCreated() {
  lumora::Node* node = GetNode();
  bgAlphaImage = node->GetComponent<ui::Image>();
  if (lumora::Node* n = node->Find("LoadingImage")) loadingImage = n->GetComponent<ui::Image>();
  if (lumora::Node* n = node->Find("LoadingImage/AlphabetImage")) {
    alphabetImage = n->GetComponent<ui::Image>();
  }
  if (auto* group = node->GetComponent<ui::CanvasGroup>()) canvasGroup = group;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    alphabetSprite.push_back(ui::Sprite::Builtin(std::string("letter_") + letter));
  }
  // Without the badge image there is nothing to rotate, so no sequence is made and tween stays
  // null.
  if (!loadingImage) return;

  // Each pass reverses the last: to -180 degrees, then back to where it began.
  lumora::Node* badge = loadingImage->GetNode();
  // The callbacks hold the manager weakly, because the endless sequence must not keep using one
  // that is gone.
  lumora::Ref<LoadingManager> self(this);
  auto there = lumora::TweenLocalRotation(badge, {0, 0, -180}, kPassSeconds);
  there->SetEase(lumora::Ease::Flash);
  auto back = lumora::TweenLocalRotation(badge, badge->LocalEulerAngles(), kPassSeconds);
  back->SetEase(lumora::Ease::Flash);
  auto rocking = lumora::MakeSequence();
  rocking->Append(there)
      .AppendCallback(lumora::BindWeak(self, &LoadingManager::ShowNextLetter))
      .Append(back)
      .AppendCallback(lumora::BindWeak(self, &LoadingManager::ShowNextLetter));
  rocking->SetLoops(-1, lumora::LoopType::Restart).SetAutoKill(false).SetTarget(badge);
  tween = rocking;
}

void LoadingManager::ShowNextLetter() {
  if (alphabetSprite.empty()) return;
  if (alphabetImage) alphabetImage->sprite = alphabetSprite[static_cast<size_t>(index)];
  // With 26 letters the index wraps from 25 to 0, so A follows Z; it moves on even when there is
  // no alphabetImage.
  index = (index + 1) % static_cast<int>(alphabetSprite.size());
}

/*
 * Plays a block's frame animation only while its picture is on screen. Enabling the component
 * starts a polling task, which starts or stops a second task that swaps sprites on the image;
 * disabling it ends both. The sprite list and frame time are handed in separately, together with
 * the name of an optional overlay template that is instantiated under the block. The layout parts
 * can be switched off once the block has its size.
 */
#include "browsing/GroupThumbnailAnimator.h"

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Motion.h"
#include "platform/ui/UiSystem.h"

namespace ui = lumora::ui;

namespace {

// Counts corners from 0 to 4, edges included: on a 1920 by 1080 screen a corner at x = 1920 still
// counts. That size is also the fallback when there is no current UI system.
int CornersOnScreen(const ui::RectTransform& rect) {
  ui::UiSystem* system = ui::UiSystem::Current();
  const lumora::Vec2 screen = system ? system->ScreenSize() : lumora::Vec2{1920, 1080};
  int inside = 0;
  for (const lumora::Vec3& corner : rect.WorldCorners()) {
    if (corner.x >= 0 && corner.x <= screen.x && corner.y >= 0 && corner.y <= screen.y) ++inside;
  }
  return inside;
}

}  // namespace

GroupThumbnailAnimator::GroupThumbnailAnimator(Parts parts)
    : animationImage(parts.animationImage),
      contentSizeFitter(parts.contentSizeFitter),
      childContentFitter(parts.childContentFitter),
      layoutGroup(parts.layoutGroup),
      childLayoutGroup(parts.childLayoutGroup) {}

bool GroupThumbnailAnimator::IsVisible(const ui::RectTransform& rect) {
  return CornersOnScreen(rect) > 0;
}

bool GroupThumbnailAnimator::IsFullyVisible(const ui::RectTransform& rect) {
  return CornersOnScreen(rect) == 4;
}

void GroupThumbnailAnimator::OnCreated() {
  // Without an image, rect is not set here, and while it is null VisibilityCheck only takes its
  // stop branch.
  if (animationImage) rect = animationImage->Rect();
}

void GroupThumbnailAnimator::OnEnabled() {
  // Set before the task starts, because VisibilityCheck tests the flag ahead of its first wait and
  // would otherwise end at once.
  shouldCheckForVisibility = true;
  CheckIfAnimationIsNeeded();
}

void GroupThumbnailAnimator::OnDisabled() {
  shouldCheckForVisibility = false;
  StopAllTasks();
}

void GroupThumbnailAnimator::CheckIfAnimationIsNeeded() {
  if (visibility_.IsRunning()) return;
  visibility_ = StartTask(VisibilityCheck());
}

lumora::Task GroupThumbnailAnimator::VisibilityCheck() {
  while (shouldCheckForVisibility) {
    // The wait comes first, so a newly enabled block animates after one interval at the earliest.
    co_await lumora::WaitSeconds{kVisibilityInterval};
    if (rect && IsVisible(*rect) && !lumora::motion::Reduced()) {
      if (!animation_.IsRunning()) StartAnimation();
    } else {
      StopAnimation();
    }
  }
}

void GroupThumbnailAnimator::StartAnimation() {
  animation_ = StartTask(FrameAnimation());
}

void GroupThumbnailAnimator::StopAnimation() {
  animation_.Stop();
}

void GroupThumbnailAnimator::ShowFrame(size_t index) {
  if (animationImage && index < animationSprites.size())
    animationImage->sprite = animationSprites[index];
}

lumora::Task GroupThumbnailAnimator::FrameAnimation() {
  size_t i = 0;
  while (i < animationSprites.size()) {
    co_await lumora::WaitSeconds{animationSpeedTime};
    // The list may have been replaced by a shorter one during the wait, so the index is tested
    // again. Three frames play as 0, 1, 2, 1, 2.
    if (i >= animationSprites.size()) break;
    ShowFrame(i);
    // Frame 0 opens the first cycle only; a single frame is thus shown once.
    i = i + 1 < animationSprites.size() ? i + 1 : 1;
  }
}

void GroupThumbnailAnimator::SetAnimationSprites(std::vector<std::shared_ptr<ui::Sprite>> sprites,
                                                 float speed, const std::string& name) {
  thumbnailanimobj = name;
  animationSpeedTime = speed;
  lumora::Log::Error("Set Animation Speed:" + std::to_string(speed));
  animationSprites = std::move(sprites);
  ShowFrame(0);
  if (name.empty() || !GetEngine().HasTemplate(name)) return;
  lumora::Node* overlay = GetEngine().Instantiate(name, GetNode());
  if (!overlay) return;
  // Over the block, not one more item of its row (which widened every block by its size).
  ui::RectTransform::Of(overlay)->ignoreLayout = true;
  // Must be set before PlaceOverlay, which returns early without it.
  animationpanel = overlay;
  PlaceOverlay();
}

void GroupThumbnailAnimator::PlaceOverlay() {
  if (!animationpanel) return;
  // Placed from the block's pivot, so the place holds whatever the layout does later.
  ui::RectTransform* block = ui::RectTransform::Of(GetNode());
  ui::RectTransform* own = ui::RectTransform::Of(animationpanel.Get());
  // With both anchors on the block's pivot, the anchored position is an offset from that point. An
  // explicit overlayOffset wins over the choice by node name.
  own->SetAnchors(block->Pivot(), block->Pivot());
  const bool heart = GetNode()->Name().find("heart") != std::string::npos;
  own->SetAnchoredPosition(overlayOffset ? *overlayOffset
                           : heart       ? kHeartOverlayOffset
                                         : kOverlayOffset);
}

void GroupThumbnailAnimator::FreezeLayout() {
  const std::initializer_list<lumora::Component*> parts = {
      contentSizeFitter.Get(), layoutGroup.Get(), childContentFitter.Get(), childLayoutGroup.Get()};
  for (lumora::Component* part : parts) {
    if (part) part->SetEnabled(false);
  }
}

void GroupThumbnailAnimator::DisableLayoutAndFitter() {
  // Frozen first, so the layout pass runs with these parts already disabled.
  FreezeLayout();
  if (ui::UiSystem* system = ui::UiSystem::Current()) system->ForceUpdateCanvases();
}

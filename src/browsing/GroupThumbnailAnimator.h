// GroupThumbnailAnimator: the character of one group block. While the block is on screen
// (checked once a second) its frames cycle: frame 0 once, then 1..n-1 over and over; off
// screen the cycle stops, and it starts again from frame 0 when the block comes back.
// It also carries the pack's overlay and freezes the block's layout once it has its size.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Task.h"
#include "platform/ui/Fitters.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"

class GroupThumbnailAnimator : public lumora::Component {
 public:
  struct Parts {
    lumora::Ref<lumora::ui::Image> animationImage;
    lumora::Ref<lumora::ui::ContentSizeFitter> contentSizeFitter, childContentFitter;
    lumora::Ref<lumora::ui::LayoutGroup> layoutGroup, childLayoutGroup;
  };

  GroupThumbnailAnimator() = default;
  explicit GroupThumbnailAnimator(Parts parts);

  static constexpr double kVisibilityInterval = 1;
  // The overlay's place from the block's pivot, in reference pixels (7.5 and 6.5 world
  // units of the original layout, a hundred pixels each).
  static constexpr lumora::Vec2 kOverlayOffset{750, 0};
  static constexpr lumora::Vec2 kHeartOverlayOffset{650, 50};
  // Set by a block's builder that puts its picture elsewhere (a block made upright): the
  // overlay's place from the pivot instead of the two above.
  std::optional<lumora::Vec2> overlayOffset;
  // Puts the overlay (if any) at its place from the pivot, after a change of the above.
  void PlaceOverlay();

  std::vector<std::shared_ptr<lumora::ui::Sprite>> animationSprites;
  lumora::Ref<lumora::ui::Image> animationImage;
  float animationSpeedTime = 0.2f;
  lumora::Ref<lumora::ui::ContentSizeFitter> contentSizeFitter, childContentFitter;
  lumora::Ref<lumora::ui::LayoutGroup> layoutGroup, childLayoutGroup;
  lumora::Ref<lumora::ui::RectTransform> rect;
  bool shouldCheckForVisibility = false;
  std::string thumbnailanimobj;
  lumora::Ref<lumora::Node> animationpanel;

  void SetAnimationSprites(std::vector<std::shared_ptr<lumora::ui::Sprite>> sprites, float speed,
                           const std::string& name);
  void StartAnimation();
  void StopAnimation();
  bool IsAnimating() const { return animation_.IsRunning(); }
  void CheckIfAnimationIsNeeded();
  // Freezes the block's layout and lays the canvases out once.
  void DisableLayoutAndFitter();
  // The same without the layout pass, for a caller that freezes many blocks after one.
  void FreezeLayout();
  void SetGameobjectVal(lumora::Node* obj) { animationpanel = obj; }

  // Some corner of the rectangle lies on the screen (there is no camera: world units are
  // screen pixels).
  static bool IsVisible(const lumora::ui::RectTransform& rect);
  static bool IsFullyVisible(const lumora::ui::RectTransform& rect);

 protected:
  void OnCreated() override;
  void OnEnabled() override;
  void OnDisabled() override;

 private:
  lumora::Task VisibilityCheck();
  lumora::Task FrameAnimation();
  void ShowFrame(size_t index);

  lumora::TaskHandle animation_;
  lumora::TaskHandle visibility_;
};

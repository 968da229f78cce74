/*
 * Places the child nodes one page length apart along one axis, then slides them all by the same
 * distance, so their spacing holds while the chosen page moves to the origin. The layout is made
 * on first activation, and later slides work out their distance from the positions they find.
 */
#include "ui/UIPagination.h"

#include "platform/runtime/Node.h"
#include "platform/runtime/Tween.h"
#include "platform/ui/CanvasGroup.h"

using lumora::Node;
using lumora::Vec2;
namespace ui = lumora::ui;

float UIPagination::PageLength() const {
  Vec2 size = canvasScaler ? canvasScaler->referenceResolution : Vec2{1920, 1080};
  return IsHorizontal ? size.x : size.y;
}

void UIPagination::OnFirstActive() {
  const size_t count = GetNode()->ChildCount();
  const float u = PageLength();
  for (size_t i = 0; i < count; ++i) {
    // The last child becomes the page at the origin. With three children and a width of 1920,
    // child 2 sits at 0, child 1 at 1920 and child 0 at 3840.
    Node* page = GetNode()->Child(count - 1 - i);
    const float at = static_cast<float>(i) * u;
    ui::RectTransform::Of(page)->SetAnchoredPosition(IsHorizontal ? Vec2{at, 0} : Vec2{0, at});
  }
}

void UIPagination::BringPageToView(ui::RectTransform* page) {
  if (!page) return;
  const float u = PageLength();
  if (u == 0) return;
  const Vec2 at = page->AnchoredPosition();
  // Distance in pages: a page at 3840 with length 1920 gives 2, so each child moves by -3840.
  const float n = (IsHorizontal ? at.x : at.y) / u;
  for (const auto& child : GetNode()->Children()) {
    ui::RectTransform* rect = ui::RectTransform::Of(child.get());
    ui::CanvasGroup* group = child->GetComponent<ui::CanvasGroup>();
    if (!group) group = child->AddComponent<ui::CanvasGroup>();
    lumora::Ref<ui::RectTransform> ref(rect);
    lumora::Ref<ui::CanvasGroup> groupRef(group);
    const Vec2 from = rect->AnchoredPosition();
    const Vec2 to = IsHorizontal ? Vec2{from.x - n * u, from.y} : Vec2{from.x, from.y - n * u};
    auto tween = lumora::TweenVec2(
        rect, [ref] { return ref ? ref->AnchoredPosition() : Vec2{}; },
        lumora::BindWeak(ref, &ui::RectTransform::SetAnchoredPosition), to, PageSlideSpeed);
    tween->OnStart([groupRef] {
      if (groupRef) groupRef->interactable = false;
    });
    tween->OnComplete([groupRef] {
      if (groupRef) groupRef->interactable = true;
    });
  }
}

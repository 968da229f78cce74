/*
 * Builds a list of items from a template and a binder, sizes the scroll content to hold them and
 * animates it to a chosen item. The setters only store their input; Rebuild, reached through
 * Initialize or UpdateData, then checks the setup, measures, sizes, clears and fills, in that
 * order. Those steps are virtual, so the grid swaps in its own checks and measuring, and
 * Test_UIScrollable its own place for the items. ScrollToIndex relies on the element size left by
 * the last measuring, so it belongs after Initialize.
 */
#include "ui/UIScrollable.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/ComponentExtensions.h"
#include "common/ComponentExtensionsUi.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Tween.h"
#include "platform/ui/Fitters.h"

using lumora::Node;
using lumora::Vec2;
namespace ui = lumora::ui;

namespace {

// A floor as an int; an infinite or undefined quotient gives the smallest int.
int FloorToInt(double value) {
  // Converting an infinity or NaN to int is undefined behaviour in C++, and a zero element size
  // can produce either.
  if (!std::isfinite(value)) return std::numeric_limits<int>::min();
  return static_cast<int>(std::floor(value));
}

}  // namespace

// --- Setup ---

UIScrollable* UIScrollable::SetPrefab(const std::string& templateName) {
  // The name is kept because PopulateUnder makes the items from it; the sample below serves for
  // measuring.
  prefabTemplate_ = templateName;
  if (_prefab) _prefab->GetNode()->Destroy();
  // Emptied at once, so if the new template cannot be made, _prefab stays null and DoNullChecks
  // stops the sizing.
  _prefab.Reset();
  // Placed under the list's own node, not the content, so clearing the items spares it and Refresh
  // does not bind it.
  if (Node* sample = GetEngine().Instantiate(templateName, GetNode())) {
    sample->SetName(templateName + " (template)");
    sample->SetActive(false);
    _prefab = ui::RectTransform::Of(sample);
  }
  return this;
}

UIScrollable* UIScrollable::SetFunction(Binder binder) {
  _functionToApply = std::move(binder);
  return this;
}

ui::ScrollView* UIScrollable::GetScrollRect() {
  // Adds a scroll view when the node has none, then keeps it for later calls.
  if (!_scrollRect) {
    ui::ScrollView* view = GetNode()->GetComponent<ui::ScrollView>();
    _scrollRect = view ? view : GetNode()->AddComponent<ui::ScrollView>();
  }
  return _scrollRect.Get();
}

ui::RectTransform* UIScrollable::Content() {
  return GetScrollRect()->Content();
}

ui::RectTransform* UIScrollable::ItemHolder() {
  return Content();
}

void UIScrollable::Rebuild() {
  DoNullChecks();
  // When a check fails only the sizing is skipped: the old items are still replaced, and the
  // content keeps its former size.
  if (checksPassed_) {
    CalculateContentHolder();
    SetViewPortSize();
  }
  // Clearing comes before filling, or each rebuild would add a second set of items.
  ClearContent();
  PopulateContent();
}

bool UIScrollable::Initialize(const std::function<void()>& onInitDone) {
  Rebuild();
  // Called before Initialize returns, with the items already made and bound.
  if (onInitDone) onInitDone();
  return true;
}

void UIScrollable::OnBeginDrag(ui::PointerEventData& /*e*/) {
  OnDragStarted();
  onDragStarted.Invoke();
}

// --- Checks and sizes ---

void UIScrollable::DoNullChecks() {
  checksPassed_ = false;
  if (!_prefab) {
    lumora::Log::Info("Prefab not set");
    return;
  }
  ui::RectTransform* content = Content();
  if (!content) {
    lumora::Log::Info("container not set");
    return;
  }
  // CalculateContentHolder reads a single spacing value, which a linear group has; the grid
  // overrides this check to ask for its own kind.
  if (!dynamic_cast<ui::LinearLayoutGroup*>(content->GetLayoutGroup())) {
    lumora::Log::Info("Layout Group Not Set");
    return;
  }
  // A fitter sizes the content itself and would compete with the size SetViewPortSize sets next.
  if (auto* fitter = content->GetNode()->GetComponent<ui::ContentSizeFitter>()) {
    // Off at once: the destruction only takes effect at the end of the frame.
    fitter->SetEnabled(false);
    fitter->Destroy();
  }
  checksPassed_ = true;
}

void UIScrollable::CalculateContentHolder() {
  auto* layout = dynamic_cast<ui::LinearLayoutGroup*>(Content()->GetLayoutGroup());
  const float s = layout ? layout->spacing : 0;
  const Vec2 size = _prefab ? _prefab->Size() : Vec2{};
  // Each element carries one spacing: an item 100 wide with spacing 10 counts as 110.
  _elementWidth = size.x + s;
  _elementHeight = size.y + s;
}

void UIScrollable::SetViewPortSize() {
  ui::ScrollView* view = GetScrollRect();
  ui::RectTransform* content = Content();
  ui::RectTransform* viewport = view->Viewport();
  if (view->vertical) {
    ComponentExtensions::SetAnchor(content, AnchorPresets::HorStretchTop, 0, 0);
    // Five items of 100 with spacing 10 give 550, though items and gaps fill only 540. Centred
    // alignment splits the spare 10, so without padding the middle of item i lies at 110 * (i +
    // 0.5), the figure ScrollToIndex uses.
    content->SetSizeDelta({viewport->SizeDelta().x, _elementHeight * _totalGameobjects});
  } else {
    ComponentExtensions::SetAnchor(content, AnchorPresets::VertStretchLeft, 0, 0);
    content->SetSizeDelta({_elementWidth * _totalGameobjects, viewport->SizeDelta().y});
  }
  if (ui::LayoutGroup* layout = content->GetLayoutGroup()) {
    layout->childAlignment = ui::ChildAlignment::MiddleCenter;
  }
}

// --- Items ---

void UIScrollable::ClearContent() {
  if (ui::RectTransform* content = Content())
    ComponentExtensions::DestroyChildren(content->GetNode());
  _objList.clear();
  // Stops leftover scrolling from carrying over into the new items.
  GetScrollRect()->StopMovement();
}

void UIScrollable::PopulateUnder(ui::RectTransform* holder) {
  if (!holder) return;
  for (int i = 0; i < _totalGameobjects; ++i) {
    Node* copy = ComponentExtensions::AddChild(holder->GetNode(), prefabTemplate_);
    // A missing template would fail for each element alike, so the loop ends at the first one.
    if (!copy) {
      lumora::Log::Error("No item template \"" + prefabTemplate_ + "\"");
      return;
    }
    // The binder runs before the item is named and listed, so a name it gives is replaced by the
    // index, and GetContents() does not yet hold the item.
    if (_functionToApply) _functionToApply(_data, i, copy);
    copy->SetName(std::to_string(i));
    _objList.push_back(ui::RectTransform::Of(copy));
  }
}

void UIScrollable::PopulateContent() {
  PopulateUnder(Content());
}

void UIScrollable::Refresh() {
  ui::RectTransform* content = Content();
  if (!content || !_functionToApply) return;
  // Binds the existing children again, with the child's position as the data index. The number of
  // children must therefore still match the data; after a change in count, use UpdateData, which
  // makes the items anew.
  std::vector<Node*> children = ComponentExtensions::GetFirstLevelChildren(content->GetNode());
  for (size_t k = 0; k < children.size(); ++k) {
    _functionToApply(_data, static_cast<int>(k), children[k]);
  }
}

// --- Scrolling ---

void UIScrollable::ScrollToIndex(int index, float maxDuration) {
  if (index < 0) return;
  ui::ScrollView* view = GetScrollRect();
  ui::RectTransform* content = Content();
  if (!content) return;
  view->StopMovement();
  // An earlier scroll still running would write the same position and pull against the new one.
  GetEngine().Tweens().KillTarget(content, false);

  const bool vertical = view->vertical;
  float e, v, c, p;
  if (!vertical) {
    lumora::Log::Error("SCROLLING THE MAIN CONTENT TO INDEX" + std::to_string(index));
    e = _elementWidth;
    v = view->Viewport()->Size().x;
    c = content->SizeDelta().x;
    p = content->AnchoredPosition().x;
  } else {
    e = _elementHeight;
    v = view->Viewport()->Size().y;
    c = content->SizeDelta().y;
    p = content->AnchoredPosition().y;
  }
  // Middle of the item less half the viewport. With elements of 110 and a viewport of 400, index 5
  // gives 605 - 200 = 405, so a row moves to x = -405 and a column to y = 405. Index 0 gives -145,
  // and the content stays at its start.
  const float a = e * (static_cast<float>(index) + 0.5f) - v * 0.5f;
  float t = a < 0 ? -0.f : -std::min(a, c - v * 0.5f);
  // NOTE: a column anchored at the top scrolls down by moving its content up.
  if (vertical) t = -t;
  // maxDuration is the time for travelling the whole content length, so nearer targets take less.
  // Moving 405 of 1100 with maxDuration 2 takes about 0.74 s. Empty content gives 0 and avoids the
  // division.
  const double duration = c > 0 ? std::fabs(p - t) * maxDuration / c : 0;

  // The content can be destroyed during the scroll, so both callbacks test the Ref first.
  lumora::Ref<ui::RectTransform> ref(content);
  auto tween = lumora::TweenFloat(
      content,
      [ref, vertical] {
        if (!ref) return 0.f;
        return vertical ? ref->AnchoredPosition().y : ref->AnchoredPosition().x;
      },
      [ref, vertical](float value) {
        if (!ref) return;
        Vec2 at = ref->AnchoredPosition();
        ref->SetAnchoredPosition(vertical ? Vec2{at.x, value} : Vec2{value, at.y});
      },
      t, duration);
  tween->SetEase(lumora::Ease::InOutSine);
}

// --- Grid ---

ui::GridLayoutGroup* UIScrollableGrid::Grid() {
  // Looked up again on each call until a grid is found, then kept.
  if (!gridLayoutgroup) {
    if (ui::RectTransform* content = Content()) {
      gridLayoutgroup = dynamic_cast<ui::GridLayoutGroup*>(content->GetLayoutGroup());
    }
  }
  return gridLayoutgroup.Get();
}

void UIScrollableGrid::DoNullChecks() {
  checksPassed_ = false;
  if (!_prefab) {
    lumora::Log::Info("Prefab not set");
    return;
  }
  ui::RectTransform* content = Content();
  if (!content) {
    lumora::Log::Info("container not set");
    return;
  }
  if (!Grid()) {
    lumora::Log::Info("Grid Layout Group Not Set");
    return;
  }
  if (auto* fitter = content->GetNode()->GetComponent<ui::ContentSizeFitter>()) {
    fitter->SetEnabled(false);
    fitter->Destroy();
  }
  checksPassed_ = true;
}

void UIScrollableGrid::CalculateContentHolder() {
  ui::GridLayoutGroup* grid = Grid();
  if (!grid) return;
  // The grid's cell size decides here, not the template's, though DoNullChecks still wants a
  // template.
  _elementWidth = grid->spacing.x + grid->cellSize.x;
  _elementHeight = grid->spacing.y + grid->cellSize.y;
  const Vec2 size = Content()->Size();
  const double w = size.x, h = size.y;
  if (GetScrollRect()->vertical) {
    // Across the scroll direction a fixed count set on the grid wins; otherwise it is what fits. A
    // width of 640 with cells of 200 and spacing 10 gives 640 / 210, so 3 columns.
    _numberOfRows = FloorToInt(h / _elementHeight);
    _numberOfColumns = grid->constraint == ui::GridConstraint::FixedColumnCount
                           ? grid->constraintCount
                           : FloorToInt(w / _elementWidth);
  } else {
    _numberOfColumns = FloorToInt(w / _elementWidth);
    _numberOfRows = grid->constraint == ui::GridConstraint::FixedRowCount
                        ? grid->constraintCount
                        : FloorToInt(h / _elementHeight);
  }
}

void UIScrollableGrid::SetViewPortSize() {
  ui::GridLayoutGroup* grid = Grid();
  ui::RectTransform* content = Content();
  if (!grid || !content) return;
  // Read before the anchors change, so that the size across the scroll direction can be written
  // back as it was.
  const Vec2 current = content->SizeDelta();
  if (GetScrollRect()->vertical) {
    ComponentExtensions::SetAnchor(content, AnchorPresets::HorStretchTop, 0, 0);
    // The cast keeps the fraction that integer division would drop: 10 items in 3 columns give
    // 3.33, rounded up to 4 rows, so the last item has room.
    const double rows = std::ceil(static_cast<double>(_totalGameobjects) / _numberOfColumns);
    content->SetSizeDelta({current.x, static_cast<float>(_elementHeight * rows)});
    // Filling row by row makes extra items grow the grid downwards, the way it scrolls.
    grid->startAxis = ui::Axis::Horizontal;
  } else {
    ComponentExtensions::SetAnchor(content, AnchorPresets::VertStretchLeft, 0, 0);
    const double columns = std::ceil(static_cast<double>(_totalGameobjects) / _numberOfRows);
    content->SetSizeDelta({static_cast<float>(_elementWidth * columns), current.y});
    grid->startAxis = ui::Axis::Vertical;
  }
}

// --- Items under a holder of their own ---

void Test_UIScrollable::PopulateContent() {
  // With mainContent unset PopulateUnder returns at once and no items are made.
  PopulateUnder(mainContent.Get());
}

void Test_UIScrollable::ClearContent() {
  if (mainContent) ComponentExtensions::DestroyChildren(mainContent->GetNode());
  _objList.clear();
  GetScrollRect()->StopMovement();
  // Sets the horizontal position to 1 after each clear, where the base class leaves the position
  // alone.
  GetScrollRect()->SetHorizontalNormalizedPosition(1);
}

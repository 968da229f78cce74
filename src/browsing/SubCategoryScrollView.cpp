/*
 * Builds one icon for each group URL in the catalogue and keeps the selected icon in step with the
 * gallery's position. A tap runs through JumpTo and MoveScroller to OnJumped; scrolling comes in
 * through UpdateScollerIcons and RhymesScaller, which turns an icon on and has RevealIcon bring it
 * into the bar. Two flags keep the directions from feeding each other: movedByIcon_ after a tap,
 * videoScrollDrag while scrolling selects. An icon's place in rhymes is its group's index in the
 * catalogue, and the lookups rely on that.
 */
#include "browsing/SubCategoryScrollView.h"

#include <nlohmann/json.hpp>

#include "browsing/GroupIconsClickHandler.h"
#include "catalogue/VideoJsonManager.h"
#include "common/ComponentExtensions.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "ui/UIRemoteImage.h"

namespace ui = lumora::ui;

namespace {

size_t IconCount() {
  const VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  return catalogue ? catalogue->GroupIconsUrl.size() : 0;
}

}  // namespace

void SubCategoryScrollView::OnFirstActive() {
  Instance = this;
  BuildIcons();
  if (IconCount() > 1) {
    SwitchOn();
  } else {
    SwitchOff();
  }
}

void SubCategoryScrollView::OnDestroyed() {
  if (Instance == this) Instance.Reset();
}

void SubCategoryScrollView::BuildIcons() {
  lumora::Node* holder = rhymesParent ? rhymesParent->Child(0) : nullptr;
  const VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  if (!holder || !catalogue) return;
  const auto& urls = catalogue->GroupIconsUrl;
  // The holder is as wide as its slots: 4 icons give 4 * 175 = 700. RevealIcon computes with the
  // same kIconSlot, so the spacing of the icons has to match it.
  ui::RectTransform::Of(holder)->SetSizeDelta(
      {static_cast<float>(urls.size()) * kIconSlot, kIconRowHeight});
  auto* group = holder->GetComponent<ui::ToggleGroup>();
  if (!group) group = holder->AddComponent<ui::ToggleGroup>();
  for (size_t i = 0; i < urls.size(); ++i) {
    lumora::Node* icon = ComponentExtensions::AddChild(holder, GroupIconPrefab);
    if (!icon) return;
    icon->SetName("Icon_" + std::to_string(i));
    if (auto* toggle = icon->GetComponent<ui::Toggle>()) toggle->SetGroup(group);
    if (auto* image = icon->GetComponentInChildren<UIRemoteImage>(true)) {
      // A group whose URL is null or empty shows the picture GroupNumberImageName gives for its
      // position.
      if (urls[i] && !urls[i]->empty()) {
        image->SetUrl(*urls[i], nullptr, false);
      } else {
        image->SetUrl(GroupNumberImageName(i), nullptr, true);
      }
    }
    if (auto* handler = icon->GetComponent<GroupIconsClickHandler>())
      handler->IndexValue = static_cast<int>(i);
    rhymes.push_back(icon);
  }
  if (!rhymes.empty()) Select(0);
}

// Turns an icon on without notifying the toggle's listeners, so that the starting choice does not
// act like a tap. The highlights are therefore set by hand, on for this index and off for the
// others.
void SubCategoryScrollView::Select(size_t index) {
  if (index >= rhymes.size() || !rhymes[index]) return;
  if (auto* toggle = rhymes[index]->GetComponent<ui::Toggle>()) {
    if (ui::ToggleGroup* group = toggle->Group()) group->NotifyToggleOn(toggle, false);
    toggle->SetIsOnWithoutNotify(true);
  }
  for (size_t i = 0; i < rhymes.size(); ++i) {
    if (!rhymes[i]) continue;
    if (auto* handler = rhymes[i]->GetComponent<GroupIconsClickHandler>())
      handler->Highlight(i == index);
  }
}

int SubCategoryScrollView::SelectedIndex() const {
  for (size_t i = 0; i < rhymes.size(); ++i) {
    const auto* toggle = rhymes[i] ? rhymes[i]->GetComponent<ui::Toggle>() : nullptr;
    if (toggle && toggle->IsOn()) return static_cast<int>(i);
  }
  return -1;
}

void SubCategoryScrollView::SwitchOn() {
  if (rhymesParent && IconCount() > 1) rhymesParent->SetActive(true);
}

void SubCategoryScrollView::SwitchOff() {
  if (rhymesParent) rhymesParent->SetActive(false);
}

void SubCategoryScrollView::MoveScroller(float endPos) {
  ui::RectTransform* content = contentScroller ? contentScroller->Content() : nullptr;
  if (!content) return;
  contentScroller->StopMovement();
  // Set before the position changes: ThumbnailTrigger::OnScrolled returns while this is true, so
  // the jump cannot select another icon than the tapped one.
  movedByIcon_ = true;
  // Over no time at all: the gallery jumps.
  content->SetAnchoredPosition({endPos, content->AnchoredPosition().y});
}

void SubCategoryScrollView::JumpTo(size_t index) {
  const VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  if (!catalogue || index >= catalogue->AllScrollerValue.size()) return;
  MoveScroller(catalogue->AllScrollerValue[index]);
  OnJumped.Invoke(index);
}

void SubCategoryScrollView::UpdateScollerIcons() {
  ui::RectTransform* content = contentScroller ? contentScroller->Content() : nullptr;
  if (content) RhymesScaller(content->AnchoredPosition().x);
}

// The snap values fall from left to right, and block k covers the positions above snaps[k + 1] up
// to and including snaps[k]. With snaps 0, -900, -2000 a value of -899 gives icon 0 and -900 gives
// icon 1. The last snap only closes the block before it. A value outside the ranges, such as 30
// when pulled past the left end, leaves the selection as it is.
void SubCategoryScrollView::RhymesScaller(float value) {
  const VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  if (!catalogue) return;
  const auto& snaps = catalogue->AllScrollerValue;
  // At the right end the last blocks may never reach the left edge: the last icon is the
  // one in view then.
  const bool atEnd = contentScroller && contentScroller->HorizontalNormalizedPosition() >= 0.999f &&
                     snaps.size() > 2;
  size_t chosen = rhymes.size();
  if (atEnd) {
    chosen = rhymes.empty() ? 0 : rhymes.size() - 1;
  } else {
    for (size_t k = 0; k + 1 < snaps.size(); ++k) {
      if (snaps[k + 1] < value && value <= snaps[k]) {
        chosen = k;
        break;
      }
    }
  }
  if (chosen >= rhymes.size() || static_cast<int>(chosen) == SelectedIndex()) return;
  // SetIsOn notifies the listeners, unlike Select; the flag tells them during the call that the
  // choice came from scrolling. It is cleared at once so that the next tap moves the gallery.
  videoScrollDrag = true;
  if (auto* toggle = rhymes[chosen] ? rhymes[chosen]->GetComponent<ui::Toggle>() : nullptr)
    toggle->SetIsOn(true);
  videoScrollDrag = false;
  RevealIcon(chosen);
}

// Shifts the bar only as far as needed to show the whole slot. For index 5 in a view 700 wide at x
// = 0, the slot runs from 875 to 1050, so x becomes 700 - 875 - 175 = -350.
void SubCategoryScrollView::RevealIcon(size_t index) {
  auto* bar = rhymesParent ? rhymesParent->GetComponent<ui::ScrollView>() : nullptr;
  ui::RectTransform* holder = bar ? bar->Content() : nullptr;
  if (!holder || index >= rhymes.size()) return;
  const float width = bar->Viewport()->Rect().width;
  const float left = static_cast<float>(index) * kIconSlot;
  float x = holder->AnchoredPosition().x;
  if (left + x < 0) x = -left;
  if (left + kIconSlot + x > width) x = width - left - kIconSlot;
  holder->SetAnchoredPosition({x, holder->AnchoredPosition().y});
}

void SubCategoryScrollView::DumpFields(nlohmann::json& node) const {
  node["selectedIcon"] = SelectedIndex();
  ui::RectTransform* content = contentScroller ? contentScroller->Content() : nullptr;
  node["galleryX"] = content ? content->AnchoredPosition().x : 0.f;
}

// UIScrollable: a data-bound row or column of items in a scroll view. The item template is
// copied once per element under the scroll view's content, a binder fills each copy from
// the data, and ScrollToIndex moves the content so that one item is centred.
//
// Sizing: Initialize and UpdateData measure the template (CalculateContentHolder) and size
// the content for every element (SetViewPortSize) right after the configuration checks
// pass and before the items are made, so ScrollToIndex knows the element size.
//
// The template is a named template of the engine; SetPrefab keeps one inactive copy under
// the list's own object to measure. Setters return the list so that calls chain.
#pragma once

#include <any>
#include <functional>
#include <ranges>
#include <string>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Node.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/ScrollView.h"

class UIScrollable : public lumora::Component, public lumora::ui::BeginDragHandler {
 public:
  // Fills one item: the whole collection (held in a std::any), the index, the item.
  using Binder = std::function<void(const std::any& data, int index, lumora::Node* item)>;

  // The data of a binder call as the collection type it was set with.
  template <typename C>
  static const C& DataAs(const std::any& data) {
    return std::any_cast<const C&>(data);
  }

  UIScrollable* SetPrefab(const std::string& templateName);
  // Any sized collection; the element count becomes the number of items.
  template <std::ranges::sized_range C>
  UIScrollable* SetData(C data) {
    _totalGameobjects = static_cast<int>(std::ranges::size(data));
    _data = std::move(data);
    return this;
  }
  UIScrollable* SetFunction(Binder binder);
  bool Initialize(const std::function<void()>& onInitDone = nullptr);
  template <std::ranges::sized_range C>
  UIScrollable* UpdateData(C data) {
    SetData(std::move(data));
    Rebuild();
    return this;
  }
  void Refresh();
  void ScrollToIndex(int index, float maxDuration);
  const std::vector<lumora::Ref<lumora::ui::RectTransform>>& GetContents() const {
    return _objList;
  }
  lumora::ui::ScrollView* GetScrollable() { return GetScrollRect(); }
  lumora::ui::ScrollView* GetScrollRect();
  float ElementWidth() const { return _elementWidth; }
  float ElementHeight() const { return _elementHeight; }

  void OnBeginDrag(lumora::ui::PointerEventData& e) override;
  // The drag hook: derived lists override it; others subscribe to onDragStarted.
  virtual void OnDragStarted() {}
  // Raised at the start of every drag of the list, after OnDragStarted(); the scene wiring
  // adds reactions that live in higher folders (a sound, a sparkle).
  lumora::Event<> onDragStarted;
  virtual void ClearContent();
  virtual void SetViewPortSize();
  virtual void DoNullChecks();
  virtual void CalculateContentHolder();
  virtual void PopulateContent();

  lumora::Ref<lumora::Component> audioController;

 protected:
  // Where the items go: the scroll view's content.
  virtual lumora::ui::RectTransform* ItemHolder();
  lumora::ui::RectTransform* Content();
  void PopulateUnder(lumora::ui::RectTransform* holder);
  void Rebuild();

  lumora::Ref<lumora::ui::RectTransform> _prefab;
  std::string prefabTemplate_;
  std::any _data;
  Binder _functionToApply;
  int _totalGameobjects = 0;
  std::vector<lumora::Ref<lumora::ui::RectTransform>> _objList;
  lumora::Ref<lumora::ui::ScrollView> _scrollRect;
  float _elementWidth = 0;
  float _elementHeight = 0;
  bool checksPassed_ = false;
};

class UIScrollableGrid : public UIScrollable {
 public:
  int _numberOfRows = 0;
  int _numberOfColumns = 0;
  int _gameObjectBuffer = 0;

  void SetViewPortSize() override;
  void DoNullChecks() override;
  void CalculateContentHolder() override;

 private:
  lumora::ui::GridLayoutGroup* Grid();
  lumora::Ref<lumora::ui::GridLayoutGroup> gridLayoutgroup;
};

// A list whose items go under `mainContent` instead of the scroll view's content.
class Test_UIScrollable : public UIScrollable {
 public:
  lumora::Ref<lumora::ui::RectTransform> mainContent;

  void PopulateContent() override;
  void ClearContent() override;

 protected:
  lumora::ui::RectTransform* ItemHolder() override { return mainContent.Get(); }
};

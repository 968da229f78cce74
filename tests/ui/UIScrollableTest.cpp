/*
 * Tests the scrolling lists, the grid and the pages on a UI bench. MakeList() builds the view, its
 * content and a layout. The chained setters then supply the template, the data and the binder, and
 * Initialize() turns them into one item per element and sizes the content. Later calls rebind,
 * replace, clear or scroll those items. Destroyed nodes stay in the tree until the frame ends, so
 * a test runs a frame before it counts children, or leaves it out to look at the state in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Fitters.h"
#include "platform/ui/Graphic.h"
#include "support/UiFixture.h"
#include "ui/UIPagination.h"
#include "ui/UIPrefabUnit.h"
#include "ui/UIScrollable.h"

namespace {

using lumora::Node;
using lumora::Vec2;
using lumora::test::UiBench;
namespace ui = lumora::ui;

// An item that shows its data in a text.
class LabelItem : public UIPrefabUnit<std::string> {
 public:
  // Reached through the item's SetData(), which the binder calls. An item without a text child is
  // left as it is.
  void UpdateUI() override {
    if (auto* text = GetNode()->GetComponentInChildren<ui::Text>(true)) text->SetText(mData);
  }
};

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::Log::SetEnabled(true);
    // Items are 180 x 120. With the spacing of 20 that gives the steps used throughout: 200 for a
    // horizontal list and 140 for a vertical one.
    bench_.engine().RegisterTemplate("Item", [this](Node* parent) {
      Node* n = bench_.Box("Item", parent, {0, 0}, {180, 120});
      n->AddComponent<ui::Image>();
      bench_.Box("Label", n, {0, 0}, {180, 120})->AddComponent<ui::Text>();
      n->AddComponent<LabelItem>();
      return n;
    });
  }
  // A scroll view of 1000x200 with a content that has a layout group of spacing 20.
  template <typename List, typename Layout = ui::HorizontalLayoutGroup>
  List* MakeList(bool vertical) {
    Node* view = bench_.Box("List", nullptr, {0, 0}, vertical ? Vec2{200, 1000} : Vec2{1000, 200});
    auto* scroll = view->AddComponent<ui::ScrollView>();
    scroll->horizontal = !vertical;
    scroll->vertical = vertical;
    // Without inertia the content moves only when a list or a test moves it, so positions can be
    // compared exactly.
    scroll->inertia = false;
    // The content starts with a zero size delta, so any size found later was given by the list or
    // the test.
    Node* content =
        bench_.Rect("Content", view, {0, 0}, {0, 1}, {0, vertical ? 1.f : 0.5f}, {0, 0}, {0, 0});
    auto* layout = content->AddComponent<Layout>();
    // Only the linear layouts take a single number here; a grid has a spacing for each axis and is
    // set up by its own test.
    if constexpr (std::is_base_of_v<ui::LinearLayoutGroup, Layout>) layout->spacing = 20;
    // Overwritten on every call: content_ belongs to the list made last.
    content_ = ui::RectTransform::Find(content);
    scroll->SetContent(content_);
    scroll->SetViewport(ui::RectTransform::Find(view));
    // Added last, when the scroll view, its content and the layout are all in place.
    return view->AddComponent<List>();
  }
  static std::vector<std::string> Names(const UIScrollable* list) {
    std::vector<std::string> out;
    for (const auto& item : list->GetContents())
      out.push_back(item->GetNode()->Name());
    return out;
  }

  lumora::ScopedLogCapture logs_;
  UiBench bench_;
  ui::RectTransform* content_ = nullptr;
};

TEST_F(ListTest, ItemsAreMadeInOrderBoundBeforeTheyAreNamedAndTheContentIsSized) {
  auto* list = MakeList<UIScrollable>(false);
  auto* fitter = content_->GetNode()->AddComponent<ui::ContentSizeFitter>();
  fitter->horizontalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
  std::vector<std::string> bound;
  bool done = false;
  list->SetPrefab("Item")
      ->SetData(std::vector<std::string>{"cat", "dog", "owl"})
      ->SetFunction([&](const std::any& data, int i, Node* item) {
        // The data travels as std::any, so the binder has to ask for the very type that was given
        // to SetData().
        const auto& words = UIScrollable::DataAs<std::vector<std::string>>(data);
        bound.push_back(item->Name() + ":" + words[static_cast<size_t>(i)]);
        item->GetComponent<LabelItem>()->SetData(words[static_cast<size_t>(i)]);
      })
      ->Initialize([&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(bound, (std::vector<std::string>{"Item:cat", "Item:dog", "Item:owl"}))
      << "the binder sees each copy before it is named";
  EXPECT_EQ(Names(list), (std::vector<std::string>{"0", "1", "2"}));
  // The order among the siblings, which the layout follows, matches the order in the list's own
  // records.
  EXPECT_EQ(content_->GetNode()->Child(1), list->GetContents()[1]->GetNode());
  EXPECT_EQ(content_->GetNode()->Child(2)->GetComponentInChildren<ui::Text>()->GetText(), "owl");
  // Disabled at once because its removal waits for the end of the frame; until then it could still
  // resize the content.
  EXPECT_FALSE(fitter->Enabled()) << "the content keeps the size given to it";
  EXPECT_FLOAT_EQ(list->ElementWidth(), 200);
  EXPECT_FLOAT_EQ(content_->SizeDelta().x, 600) << "3 elements of 180 + 20";
  bench_.Frame();
  EXPECT_EQ(content_->GetNode()->GetComponent<ui::ContentSizeFitter>(), nullptr);
  EXPECT_FLOAT_EQ(content_->SizeDelta().x, 600);

  // New data replaces the items (the old ones go at the end of the frame).
  list->UpdateData(std::vector<std::string>{"bee"});
  bench_.Frame();
  // Numbering starts again from 0 with every new set of data.
  EXPECT_EQ(Names(list), std::vector<std::string>{"0"});
  EXPECT_EQ(content_->GetNode()->ChildCount(), 1u);
}

TEST_F(ListTest, FailedChecksOnlyLogAndItemsAreStillMade) {
  struct Case {
    const char* what;
    const char* line;
  };
  for (const Case& c : {Case{"prefab", "Prefab not set"}, Case{"container", "container not set"},
                        Case{"layout", "Layout Group Not Set"}}) {
    // One log serves all three cases, so it is emptied to keep an earlier message from passing for
    // this one.
    logs_->Clear();
    auto* list = MakeList<UIScrollable>(false);
    const std::string what = c.what;
    if (what != "prefab") list->SetPrefab("Item");
    // Each case breaks one thing and leaves the other two in order, so the logged line can be tied
    // to its cause.
    if (what == "container") list->GetScrollRect()->SetContent(nullptr);
    if (what == "layout") content_->GetNode()->GetComponent<ui::LayoutGroup>()->Destroy();
    // Lets the destroyed layout group really go before Initialize() looks for it.
    bench_.Frame();
    list->SetData(std::vector<int>{1, 2})->Initialize();
    EXPECT_TRUE(logs_->Contains(c.line)) << what;
    EXPECT_FLOAT_EQ(list->ElementWidth(), 0) << what << ": no sizes without the checks";
    if (what == "layout") {
      // The template and the container are both there in this case, so items can be made even
      // though they are not measured.
      EXPECT_EQ(Names(list), (std::vector<std::string>{"0", "1"})) << "population goes on";
    }
    list->GetNode()->Destroy();
    bench_.Frame();
  }
}

TEST_F(ListTest, RefreshInTheFrameOfAClearStillSeesTheOldItems) {
  auto* list = MakeList<UIScrollable>(false);
  std::vector<int> calls;
  list->SetPrefab("Item")->SetData(std::vector<int>{7, 8, 9})->Initialize();
  // Set after Initialize(), so calls records only what Refresh() does.
  list->SetFunction([&](const std::any&, int i, Node*) { calls.push_back(i); });
  list->ClearContent();
  // The records are emptied at once while the nodes live on until the frame ends. Refresh() goes
  // by the nodes, which is why it still reaches all three.
  EXPECT_TRUE(list->GetContents().empty());
  list->Refresh();
  EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
  bench_.Frame();
  calls.clear();
  list->Refresh();
  EXPECT_TRUE(calls.empty()) << "gone at the end of the frame";
}

TEST_F(ListTest, ScrollToIndexCentresTheItemAtTheSpeedOfMaxDurationPerContentLength) {
  auto* list = MakeList<UIScrollable>(false);
  list->SetPrefab("Item")->SetData(std::vector<int>(20, 0))->Initialize();
  bench_.Frame();
  // 20 elements of 200 each. With a viewport of 1000 the content can travel 3000, so the target of
  // 1600 below needs no clamping.
  ASSERT_FLOAT_EQ(content_->SizeDelta().x, 4000);
  auto x = [&] { return content_->AnchoredPosition().x; };

  // A negative index is dropped before anything is logged or moved.
  list->ScrollToIndex(-1, 3);
  EXPECT_FALSE(logs_->Contains("SCROLLING THE MAIN CONTENT TO INDEX"));
  list->ScrollToIndex(0, 3);  // the first item is narrower than half the viewport
  // Centring item 0 would need 200 * 0.5 - 500 = -400, which is held at 0 so that no gap opens
  // before the first item.
  bench_.engine().Advance(0.1);
  EXPECT_FLOAT_EQ(x(), 0);

  // Item 10 centred: 200 * 10.5 - 500 = 1600, over 1600 * 3 / 4000 = 1.2 s.
  list->ScrollToIndex(10, 3);
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "SCROLLING THE MAIN CONTENT TO INDEX10"));
  bench_.engine().Advance(0.6);
  EXPECT_NEAR(x(), -800, 40) << "half way at half time (sine in-out)";
  // 1.25 s in all, just past the 1.2 s of the move.
  bench_.engine().Advance(0.65);
  EXPECT_FLOAT_EQ(x(), -1600);
  list->ScrollToIndex(10, 3);  // already there: a move of 0 s
  bench_.Frame();
  EXPECT_FLOAT_EQ(x(), -1600);
  EXPECT_FALSE(bench_.engine().Tweens().IsTweening(content_));

  // A new request stops the running move where it is.
  list->ScrollToIndex(2, 3);
  bench_.engine().Advance(0.2);
  // Item 2 needs 200 * 2.5 - 500 = 0, so the content is on its way from -1600 back to its start
  // when the second request comes.
  const float between = x();
  EXPECT_GT(between, -1600);
  list->ScrollToIndex(2, 3);
  bench_.engine().Advance(2);
  EXPECT_FLOAT_EQ(x(), -0);
}

TEST_F(ListTest, VerticalListsScrollTheirContentUp) {
  auto* list = MakeList<UIScrollable, ui::VerticalLayoutGroup>(true);
  list->SetPrefab("Item")->SetData(std::vector<int>(20, 0))->Initialize();
  bench_.Frame();
  EXPECT_FLOAT_EQ(list->ElementHeight(), 140);
  // 20 elements of 120 + 20.
  ASSERT_FLOAT_EQ(content_->SizeDelta().y, 2800);
  list->ScrollToIndex(10, 3);  // 140 * 10.5 - 500 = 970
  bench_.engine().Advance(2);
  EXPECT_FLOAT_EQ(content_->AnchoredPosition().y, 970);
  // Brings the layout up to date with the scroll, so that the world rectangle read next is the
  // current one.
  bench_.ui().ForceUpdateCanvases();
  // The expected 540 is half of the canvas height of 1080.
  Vec2 item = list->GetContents()[10]->WorldRect().Center();
  EXPECT_NEAR(item.y, 540, 1) << "item 10 is in the middle of the viewport";
}

TEST_F(ListTest, GridOfFourColumnsHoldsTenElementsInThreeRows) {
  auto* grid = MakeList<UIScrollableGrid, ui::GridLayoutGroup>(true);
  auto* layout = content_->GetNode()->GetComponent<ui::GridLayoutGroup>();
  layout->cellSize = {180, 120};
  layout->spacing = {10, 30};
  layout->constraint = ui::GridConstraint::FixedColumnCount;
  layout->constraintCount = 4;
  // Wide enough for a full row: 4 * 180 + 3 * 10 = 750.
  content_->SetSizeDelta({800, 1000});
  grid->SetPrefab("Item")->SetData(std::vector<int>(10, 0))->Initialize();
  EXPECT_EQ(grid->_numberOfColumns, 4);
  // The cell height of 120 and the vertical spacing of 30.
  EXPECT_FLOAT_EQ(grid->ElementHeight(), 150);
  // Ten items in rows of four fill two rows and half of a third, and a started row counts in full.
  EXPECT_FLOAT_EQ(content_->SizeDelta().y, 450) << "3 x element height";
  EXPECT_EQ(layout->startAxis, ui::Axis::Horizontal);
  EXPECT_EQ(grid->GetContents().size(), 10u);

  // Without a grid layout the check says so.
  auto* plain = MakeList<UIScrollableGrid>(true);
  plain->SetPrefab("Item")->SetData(std::vector<int>(3, 0))->Initialize();
  EXPECT_TRUE(logs_->Contains("Grid Layout Group Not Set"));
}

TEST_F(ListTest, ListWithItsOwnHolderClearsToTheFarEnd) {
  auto* list = MakeList<Test_UIScrollable>(false);
  Node* holder =
      bench_.Rect("Holder", content_->GetNode(), {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {3000, 0});
  list->mainContent = ui::RectTransform::Find(holder);
  list->SetPrefab("Item")->SetData(std::vector<int>(10, 0))->Initialize();
  // The items go into the holder and not directly into the content.
  EXPECT_EQ(holder->ChildCount(), 10u);
  EXPECT_EQ(list->GetContents()[0]->GetNode()->Parent(), holder);
  bench_.Frame();
  list->ClearContent();
  bench_.Frame();
  EXPECT_EQ(holder->ChildCount(), 0u);
  // A normalized position of 1 is the right-hand end, where a cleared list of this kind comes to
  // rest.
  EXPECT_FLOAT_EQ(list->GetScrollRect()->HorizontalNormalizedPosition(), 1.f);
  // The content keeps its 10 * 200 = 2000 after the clear, so the far end lies at 1000 - 2000.
  EXPECT_FLOAT_EQ(content_->AnchoredPosition().x, -1000) << "content 2000, viewport 1000";
}

TEST_F(ListTest, PagesAreLaidOutLastFirstAndSlideIntoView) {
  Node* root = bench_.Box("Pages", nullptr, {0, 0}, {1920, 1080});
  for (const char* name : {"P0", "P1", "P2"}) {
    bench_.Box(name, root, {0, 0}, {1920, 1080})->AddComponent<ui::CanvasGroup>();
  }
  // Added once the pages exist as children; the frame below then lays them out.
  auto* pages = root->AddComponent<UIPagination>();
  pages->IsHorizontal = true;
  pages->canvasScaler = bench_.canvas()->GetComponent<ui::CanvasScaler>();
  bench_.Frame();
  auto pos = [&](int i) { return ui::RectTransform::Find(root->Child(i))->AnchoredPosition().x; };
  // The last child starts in view, and each earlier one lies a page width of 1920 further right:
  // child i is at (2 - i) * 1920.
  EXPECT_EQ(pos(2), 0);
  EXPECT_EQ(pos(1), 1920);
  EXPECT_EQ(pos(0), 3840);

  pages->BringPageToView(ui::RectTransform::Find(root->Child(0)));
  // Stops in mid-slide; the next step brings the total to 0.25 s, by which time the move is over.
  bench_.engine().Advance(0.1);
  EXPECT_FALSE(root->Child(1)->GetComponent<ui::CanvasGroup>()->interactable) << "while sliding";
  bench_.engine().Advance(0.15);
  EXPECT_EQ(pos(0), 0);
  // All pages move together by -3840, the distance that brings child 0 from 3840 to 0, so child 1
  // goes from 1920 to -1920.
  EXPECT_EQ(pos(1), -1920);
  EXPECT_EQ(pos(2), -3840);
  EXPECT_TRUE(root->Child(1)->GetComponent<ui::CanvasGroup>()->interactable);
}

}  // namespace

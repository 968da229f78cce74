// UI frame costs: a long scrolling list laid out, culled and drawn by the null renderer,
// and a screenful of items drawn by SDL's software renderer.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/render/NullRenderer.h"
#include "platform/render/SdlRenderer.h"
#include "platform/runtime/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UiSystem.h"

namespace {

using namespace lumora;
using namespace lumora::ui;

// Equal anchors make the size absolute. Anchors set apart stretch the node with its parent and the
// size is added to that span, so {0, 0} to {1, 1} with zero size fills the parent.
Node* MakeRect(const std::string& name, Node* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
               Vec2 position, Vec2 size) {
  Node* n = Node::Create(name, parent);
  RectTransform::Of(n)->SetGeometry({anchorMin, anchorMax, pivot, position, size});
  return n;
}

// No engine is passed in, so callers create their Engine and UiSystem first.
Node* MakeCanvas() {
  Node* canvas = Node::Create("Canvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<CanvasScaler>();
  return canvas;
}

// An item: a rounded image that is a button, with a text label.
void MakeItem(Node* parent, int index, Vec2 size) {
  // Each item is two nodes, itself and its label, so 5,000 items make 10,000 nodes below the
  // content.
  Node* item =
      MakeRect(std::to_string(index), parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, size);
  auto* image = item->AddComponent<Image>();
  image->sprite = Sprite::Builtin("rounded_rect");
  image->type = Image::Type::Sliced;
  item->AddComponent<Button>();
  Node* label = MakeRect("Label", item, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  auto* text = label->AddComponent<Text>();
  text->SetText("Video " + std::to_string(index));
  text->fontSize = 40;
}

void BM_ScrollFrame5kItems(benchmark::State& state) {
  Engine engine(ClockKind::Virtual);
  UiSystem ui(engine, std::make_unique<render::NullRenderer>(render::Vec2{1920, 1080}));
  Node* canvas = MakeCanvas();
  // Stretched across the canvas width, 400 units high and raised 100 from the anchor line.
  Node* view = MakeRect("List", canvas, {0, 0}, {1, 0}, {0.5f, 0}, {0, 100}, {0, 400});
  auto* scroll = view->AddComponent<ScrollView>();
  // Each item takes 320 units, its width of 300 plus the spacing of 20 set below, so 5,000 items
  // need 1,600,000. A change to either number has to be made here too.
  Node* content = MakeRect("Content", view, {0, 0}, {0, 1}, {0, 0.5f}, {}, {5000 * 320.f, 0});
  auto* layout = content->AddComponent<HorizontalLayoutGroup>();
  layout->spacing = 20;
  for (int i = 0; i < 5000; ++i)
    MakeItem(content, i, {300, 300});
  scroll->SetContent(RectTransform::Find(content));
  // The list node serves as its own viewport; there is no separate clipping node between it and
  // the content.
  scroll->SetViewport(RectTransform::Find(view));
  // Runs the first frames untimed, so the initial work on 5,000 new items does not count.
  engine.RunFrames(2);

  float position = 0;
  for (auto _ : state) {
    // A step is 1/10,000 of the scroll range, close to 160 units or half an item, so the visible
    // set keeps changing. Past 1 the list jumps back to its start.
    position += 0.0001f;
    if (position > 1) position = 0;
    scroll->SetHorizontalNormalizedPosition(position);
    engine.RunFrame();
  }
  state.counters["draws"] = ui.Renderer().LastFrameStats().drawCalls;
}
BENCHMARK(BM_ScrollFrame5kItems)->Unit(benchmark::kMillisecond);

void BM_SdlFrame100Visible(benchmark::State& state) {
  Engine engine(ClockKind::Virtual);
  auto renderer = render::SdlRenderer::CreateOffscreen(1280, 720);
  if (!renderer) {
    state.SkipWithError(renderer.message().c_str());
    return;
  }
  // Takes the renderer over, so its creation is checked before this point.
  UiSystem ui(engine, std::move(*renderer));
  Node* canvas = MakeCanvas();
  Node* grid = MakeRect("Grid", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
  auto* layout = grid->AddComponent<GridLayoutGroup>();
  layout->cellSize = {180, 96};
  layout->spacing = {12, 12};
  layout->constraint = GridConstraint::FixedColumnCount;
  // 100 items in 10 columns give 10 rows. With gaps and padding the block is 1948 by 1108 canvas
  // units: 10 * 180 + 9 * 12 + 40 across and 10 * 96 + 9 * 12 + 40 down.
  layout->constraintCount = 10;
  layout->padding = {20, 20, 20, 20};
  for (int i = 0; i < 100; ++i)
    MakeItem(grid, i, {180, 96});
  engine.RunFrames(2);

  // Nothing is changed between frames, so this times redrawing a still screen.
  for (auto _ : state)
    engine.RunFrame();
  state.counters["draws"] = ui.Renderer().LastFrameStats().drawCalls;
}
BENCHMARK(BM_SdlFrame100Visible)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

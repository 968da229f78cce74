/*
 * Collects box and label requests and paints them in one overlay pass. BeginWindow and Label turn
 * window-relative rectangles into screen ones at once, using the stack in windows_, and Push
 * queues them in commands_. Draw first lets the OnDraw handlers add theirs, then empties the queue
 * and paints it in request order. Rectangles keep a top-left origin until ToScreen flips them for
 * the renderer.
 */
#include "platform/render/DebugDraw.h"

#include <algorithm>
#include <cmath>

#include "platform/render/FontLibrary.h"

namespace lumora::render {
namespace {

constexpr Color kWindowBody = Rgb8(24, 24, 28, 220);
constexpr Color kWindowTitle = Rgb8(48, 56, 96, 240);
constexpr Color kWindowBorder = Rgb8(120, 130, 170, 255);

// Top-left-origin rectangle to the renderer's bottom-left origin.
RectF ToScreen(const RectF& r, float outputHeight) {
  // With an output height of 1080, y = 100 and height 50 become y = 930.
  return {r.x, outputHeight - r.y - r.height, r.width, r.height};
}

}  // namespace

DebugDraw& DebugDraw::Shared() {
  static auto* draw = [] {
    auto* d = new DebugDraw();
    Overlays::Shared().Add(d, OverlayLayer::Debug);
    return d;
  }();
  return *draw;
}

void DebugDraw::BeginWindow(const RectF& rect, std::string title) {
  RectF placed = rect;
  if (!windows_.empty())
    placed = {windows_.back().x + rect.x, windows_.back().y + rect.y, rect.width, rect.height};
  Push({Command::Kind::Window, placed, std::move(title), Color::White(), kTitleFontSize});
  // Pushed even when Push dropped the command, so labels keep their place and EndWindow stays
  // paired.
  windows_.push_back(placed);
}

void DebugDraw::EndWindow() {
  if (!windows_.empty()) windows_.pop_back();
}

void DebugDraw::Label(const RectF& rect, std::string text, Color color, int fontSize) {
  RectF placed = rect;
  if (!windows_.empty())
    placed = {windows_.back().x + rect.x, windows_.back().y + rect.y, rect.width, rect.height};
  Push({Command::Kind::Label, placed, std::move(text), color, std::max(1, fontSize)});
}

void DebugDraw::Push(Command command) {
  if (commands_.size() < kMaxPending) commands_.push_back(std::move(command));
}

void DebugDraw::Draw(Renderer& renderer) {
  onDraw_.Invoke();
  // A window left open must not shift the requests of the next frame.
  windows_.clear();
  auto commands = std::move(commands_);
  // A moved-from vector has no promised content, so it is emptied explicitly.
  commands_.clear();
  const float height = renderer.OutputSize().y;
  for (const Command& c : commands) {
    const RectF box = ToScreen(c.rect, height);
    if (box.Empty()) continue;
    if (c.kind == Command::Kind::Window) {
      renderer.FillRect(box, kWindowBorder);
      renderer.FillRect({box.x + 1, box.y + 1, box.width - 2, box.height - 2}, kWindowBody);
      const float title = std::min(kTitleHeight, box.height);
      // One pixel shorter than the title height, so that the border's top line stays visible.
      const RectF bar{box.x + 1, box.YMax() - title, box.width - 2, title - 1};
      renderer.FillRect(bar, kWindowTitle);
      DrawText(renderer, {c.rect.x + 6, c.rect.y + 3, c.rect.width - 12, title - 4}, c.text,
               c.color, c.fontSize, height);
    } else {
      DrawText(renderer, c.rect, c.text, c.color, c.fontSize, height);
    }
  }
}

void DebugDraw::DrawText(Renderer& renderer, const RectF& rect, const std::string& text,
                         Color color, int fontSize, float outputHeight) {
  if (text.empty() || rect.Empty()) return;
  // At least 1, because Rasterize takes a width of 0 as no wrapping.
  const int wrap = std::max(1, static_cast<int>(std::floor(rect.width)));
  // The key holds what shapes the pixels; colour is left out because the text is rasterized white
  // and tinted when drawn.
  const std::string key =
      "debugdraw:" + std::to_string(fontSize) + ":" + std::to_string(wrap) + ":" + text;
  auto texture = renderer.TextureFor(
      key, [&] { return FontLibrary::Shared().Rasterize(text, fontSize, FontStyle::Normal, wrap); },
      /*transient=*/true);
  if (!texture) return;
  const RectF screen = ToScreen(rect, outputHeight);
  const float w = std::min<float>(texture->Width(), rect.width);
  const float h = std::min<float>(texture->Height(), rect.height);
  // The top of the text sits at the top of the rectangle; what does not fit is cut.
  renderer.DrawTexture(*texture, {0, 0, w, h}, {screen.x, screen.YMax() - h, w, h}, color);
}

}  // namespace lumora::render

// DrawList: one frame's drawing, kept as data so that the renderer can compare it with the
// frame before and draw only what changed (nothing at all when nothing did).
//
// A command is what reached the screen: a fill or a texture copy with its rectangles,
// tint and the clip in force. Textures are named by serial number and content version, so
// a refilled video frame or a texture made anew under the same key always differs, even at
// a reused address. Thread: main only. Ownership: the list holds the textures of the frame
// being drawn until Release(), so they outlive the draw calls that named them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/render/Geometry.h"

namespace lumora::render {

class Texture;

struct DrawCommand {
  enum class Kind : std::uint8_t { Fill, Copy };
  Kind kind = Kind::Fill;
  RectF src;  // Copy: texture pixels
  RectF dst;  // screen pixels, bottom-left origin
  Color tint;
  std::optional<RectF> clip;
  std::uint64_t textureSerial = 0;
  std::uint64_t textureVersion = 0;
  bool opaque = false;               // replaces every pixel it covers
  std::shared_ptr<Texture> texture;  // Copy, until the list is released

  // The screen pixels the command can touch: its rectangle within the clip, widened to
  // whole pixels (and one more, for the rounding of fractional edges).
  RectF Bounds() const;
  // Whether an opaque command replaces every pixel of `area` (whole pixels well inside it).
  bool Covers(const RectF& area) const;
  bool SameAs(const DrawCommand& other) const;
};

class DrawList {
 public:
  void Clear() { commands_.clear(); }
  void Add(DrawCommand command) { commands_.push_back(std::move(command)); }
  const std::vector<DrawCommand>& Commands() const { return commands_; }
  // Drops the texture references; the list still compares as before.
  void Release();
  void Swap(DrawList& other) { commands_.swap(other.commands_); }

  // The screen areas where this frame's pixels can differ from `before`'s, clipped to
  // `screen`; empty when the two frames draw the same. Commands shared at the start and at
  // the end of both lists paint the same pixels in the same order, so only the differing
  // middle of each list can change a pixel, and only inside those commands' bounds; an
  // area that an opaque command of the shared end paints over changes no pixel either.
  std::vector<RectF> DamageSince(const DrawList& before, const RectF& screen) const;

 private:
  std::vector<DrawCommand> commands_;
};

// Adds `rect` to a small set of disjoint-enough rectangles, merging it with any it
// overlaps; past `maxRects` everything merges into one bounding box.
void AddDamage(std::vector<RectF>& damage, const RectF& rect, size_t maxRects = 8);
float DamageArea(const std::vector<RectF>& damage);

}  // namespace lumora::render

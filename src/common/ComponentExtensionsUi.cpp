/*
 * Works on UI objects through null-tolerant free functions: a null text, image, rectangle or
 * camera makes a call do nothing or return an empty result. The measuring half rests on
 * RendererBounds, which turns a node's enabled graphic into a world box. The edge, size and
 * total-bounds functions all read that box and differ in what they return when there is none.
 * Anchor and pivot presets are table lookups indexed by the enum's number, so table order and enum
 * values must change together.
 */
#include "common/ComponentExtensionsUi.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/render/BuiltinImages.h"
#include "platform/render/Image.h"

using lumora::Node;
using lumora::Vec2;
using lumora::Vec3;
using lumora::ui::RectTransform;

// Grows this box to cover both. The corners of both boxes are read before center changes, because
// Min() and Max() derive from it. On one axis, 0..2 joined with 3..5 gives 0..5, so center 2.5 and
// extents 2.5.
void Bounds::Encapsulate(const Bounds& other) {
  Vec3 lo = Min(), hi = Max(), olo = other.Min(), ohi = other.Max();
  Vec3 mn{std::min(lo.x, olo.x), std::min(lo.y, olo.y), std::min(lo.z, olo.z)};
  Vec3 mx{std::max(hi.x, ohi.x), std::max(hi.y, ohi.y), std::max(hi.z, ohi.z)};
  center = (mn + mx) * 0.5f;
  extents = (mx - mn) * 0.5f;
}

namespace ComponentExtensions {

// --- Texts and images ---

void SetText(lumora::ui::Text* text, std::string_view value) {
  if (!text) return;
  // Equal text is not set again, so repeated calls with the same value leave the component
  // untouched.
  if (text->GetText() != value) text->SetText(std::string(value));
}

void SetImage(lumora::ui::Image* image, std::shared_ptr<lumora::ui::Sprite> sprite) {
  if (image) image->sprite = std::move(sprite);
}

void SetImage(Node* obj, std::shared_ptr<lumora::ui::Sprite> sprite) {
  if (obj) SetImage(obj->GetComponent<lumora::ui::Image>(), std::move(sprite));
}

void SetImage(lumora::ui::Image* image, const std::string& path) {
  if (!image) return;
  // Built-in names win over files, so a file whose path equals a built-in name is not loaded. When
  // neither exists, the error is logged and the image keeps its previous sprite.
  if (auto builtin = lumora::ui::Sprite::Builtin(path)) {
    image->sprite = builtin;
    return;
  }
  auto loaded = lumora::render::LoadImageFile(path);
  if (!loaded) {
    lumora::Log::Error("Image Not Found at " + path);
    return;
  }
  image->sprite = lumora::ui::Sprite::FromImage(
      std::make_shared<const lumora::render::Image>(std::move(*loaded)), path);
}

std::shared_ptr<lumora::ui::Sprite> GetSprite(std::shared_ptr<const lumora::render::Image> texture,
                                              std::string name) {
  auto sprite = lumora::ui::Sprite::FromImage(std::move(texture), std::move(name));
  if (sprite) {
    sprite->pivot = {0.5f, 0.5f};
    sprite->border = {};  // the whole texture, stretched as one piece
  }
  return sprite;
}

lumora::ui::Toggle* GetActiveToggle(const lumora::ui::ToggleGroup* group) {
  if (!group) return nullptr;
  auto on = group->ActiveToggles();
  // With several toggles on, the first one the group lists is returned.
  return on.empty() ? nullptr : on.front();
}

// --- Bounds ---

std::optional<Bounds> RendererBounds(const Node* t) {
  RectTransform* rt = RectTransform::Find(t);
  if (!rt) return std::nullopt;
  lumora::ui::Graphic* g = rt->GetGraphic();
  if (!g || !g->Enabled()) return std::nullopt;
  lumora::render::RectF r = rt->WorldRect();
  // The world rectangle is flat, so depth comes from the node and the z extent stays 0.
  Vec3 centre{r.x + r.width / 2, r.y + r.height / 2, t->Position().z};
  return Bounds{centre, {r.width / 2, r.height / 2, 0}};
}

float GetLeftEdge(const Node* t) {
  auto b = RendererBounds(t);
  // Without a graphic the node's own x serves as its edge, as if it were a point; a null node
  // gives 0.
  return b ? b->center.x - b->extents.x : (t ? t->Position().x : 0);
}

float GetRightEdge(const Node* t) {
  auto b = RendererBounds(t);
  return b ? b->center.x + b->extents.x : (t ? t->Position().x : 0);
}

float GetWorldLeftEdge(const lumora::ui::Camera* c) {
  // Viewport corner (0, 0) supplies the left and bottom edges, and (1, 1) the right and top ones.
  return c ? c->ViewportToWorldPoint({0, 0}).x : 0;
}
float GetWorldRightEdge(const lumora::ui::Camera* c) {
  return c ? c->ViewportToWorldPoint({1, 1}).x : 0;
}
float GetWorldTopEdge(const lumora::ui::Camera* c) {
  return c ? c->ViewportToWorldPoint({1, 1}).y : 0;
}
float GetWorldBottomEdge(const lumora::ui::Camera* c) {
  return c ? c->ViewportToWorldPoint({0, 0}).y : 0;
}

float GetWorldWidth(const Node* t) {
  auto b = RendererBounds(t);
  // Extents are half sizes, hence the doubling. Unlike the edge functions, a node without a
  // graphic yields 0.
  return b ? b->extents.x * 2 : 0;
}

float GetWorldHeight(const Node* t) {
  auto b = RendererBounds(t);
  return b ? b->extents.y * 2 : 0;
}

// Joins the node's box with those of its whole subtree by recursion. A node with no usable graphic
// still counts as a point at its position, so an empty child placed far away stretches the result.
// A null node gives a default box.
Bounds GetTotalBounds(const Node* t) {
  if (!t) return {};
  constexpr float kZeroExtents = 9.9999994e-11f;
  auto own = RendererBounds(t);
  // The threshold is compared with a squared length, so half extents shorter than about 0.00001
  // are treated as no box.
  Bounds box = own && own->extents.SqrLength() >= kZeroExtents ? *own : Bounds{t->Position(), {}};
  for (const auto& child : t->Children()) {
    if (auto cb = RendererBounds(child.get()); cb && cb->extents.SqrLength() >= kZeroExtents) {
      box.Encapsulate(*cb);
    }
    box.Encapsulate(GetTotalBounds(child.get()));
  }
  return box;
}

void PutChildInsideParent(RectTransform* child, RectTransform* parent) {
  if (!child || !parent) return;
  lumora::render::RectF c = child->WorldRect(), p = parent->WorldRect();
  // A child already inside, touching edges included, is left where it is.
  if (c.x >= p.x && c.y >= p.y && c.XMax() <= p.XMax() && c.YMax() <= p.YMax()) return;
  // NOTE: the shift is the signed distance to the parent's edge, which is what the
  // difference of magnitudes amounts to when the parent straddles the world origin; with
  // screen coordinates (all positive) the magnitudes would push the child the wrong way.
  auto shift = [](float cMin, float cMax, float pMin, float pMax) {
    // A child spanning 90..120 in a parent spanning 0..100 gets 100 - 120 = -20. The low edge is
    // tested first, so it decides when both sides stick out.
    if (cMin < pMin) return pMin - cMin;
    if (cMax > pMax) return pMax - cMax;
    return 0.f;
  };
  Vec2 world{shift(c.x, c.XMax(), p.x, p.XMax()), shift(c.y, c.YMax(), p.y, p.YMax())};
  // World units to the units of the child's local position.
  Vec3 scale = child->GetNode()->Parent() ? child->GetNode()->Parent()->LossyScale() : Vec3::One();
  Vec3 local = child->GetNode()->LocalPosition();
  // The local position is measured in the parent's scale: a world shift of -20 under a scale of 2
  // becomes -10. A zero scale cannot be divided by, so the world shift is then used as it is.
  local.x += scale.x != 0 ? world.x / scale.x : world.x;
  local.y += scale.y != 0 ? world.y / scale.y : world.y;
  child->GetNode()->SetLocalPosition(local);
}

// --- Rectangles ---

void SetAnchor(RectTransform* rect, AnchorPresets preset, float offsetX, float offsetY) {
  if (!rect) return;
  // The offset is applied before the preset is examined, so it takes effect even for BottomStretch
  // or a value outside the table.
  rect->SetAnchoredPosition({offsetX, offsetY});
  struct Anchors {
    Vec2 min, max;
  };
  // Row number equals preset value. The unused row 9 has to stay, or VertStretchLeft (10) and
  // everything after it would pick the wrong anchors.
  static constexpr Anchors kTable[] = {
      {{0, 1}, {0, 1}},
      {{0.5f, 1}, {0.5f, 1}},
      {{1, 1}, {1, 1}},
      {{0, 0.5f}, {0, 0.5f}},
      {{0.5f, 0.5f}, {0.5f, 0.5f}},
      {{1, 0.5f}, {1, 0.5f}},
      {{0, 0}, {0, 0}},
      {{0.5f, 0}, {0.5f, 0}},
      {{1, 0}, {1, 0}},
      {{0, 0}, {0, 0}},  // BottomStretch: the anchors stay as they are
      {{0, 0}, {0, 1}},
      {{1, 0}, {1, 1}},
      {{0.5f, 0}, {0.5f, 1}},
      {{0, 1}, {1, 1}},
      {{0, 0.5f}, {1, 0.5f}},
      {{0, 0}, {1, 0}},
      {{0, 0}, {1, 1}},
  };
  if (preset == AnchorPresets::BottomStretch) return;
  int i = static_cast<int>(preset);
  if (i < 0 || i >= static_cast<int>(std::size(kTable))) return;
  rect->SetAnchors(kTable[i].min, kTable[i].max);
}

void SetPivot(RectTransform* rect, PivotPresets preset) {
  if (!rect) return;
  // Rows run top to bottom and left to right, matching the enum: MiddleRight is 5 and gives {1,
  // 0.5}.
  static constexpr Vec2 kPivots[] = {{0, 1},    {0.5f, 1}, {1, 1},    {0, 0.5f}, {0.5f, 0.5f},
                                     {1, 0.5f}, {0, 0},    {0.5f, 0}, {1, 0}};
  int i = static_cast<int>(preset);
  if (i < 0 || i >= static_cast<int>(std::size(kPivots))) return;
  rect->SetPivot(kPivots[i]);
}

}  // namespace ComponentExtensions

namespace EnumeratorExtensions {

void SetActiveToggles(const std::vector<lumora::ui::Toggle*>& toggles, bool state,
                      ToggleNotify notify) {
  for (lumora::ui::Toggle* t : toggles) {
    if (!t) continue;
    // Handlers run while the list is being walked by reference, so they must not add to or remove
    // from that same list.
    if (notify == ToggleNotify::CallHandlers) {
      t->SetIsOn(state);
    } else {
      t->SetIsOnWithoutNotify(state);
    }
  }
}

void SetActiveInteractables(const std::vector<lumora::ui::Selectable*>& controls, bool state) {
  for (lumora::ui::Selectable* c : controls) {
    if (c) c->interactable = state;
  }
}

}  // namespace EnumeratorExtensions

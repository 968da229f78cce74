/*
 * Works out which parts of the screen differ between two frames' command lists. DamageSince strips
 * the commands both lists share at the start and end, gathers the bounds of the rest through
 * AddDamage, and drops areas hidden by an opaque command of the shared end. Bounds errs outward
 * and Covers inward, so their rounding can only enlarge the damage.
 */
#include "platform/render/DrawList.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Renderer.h"

namespace lumora::render {
namespace {

RectF Union(const RectF& a, const RectF& b) {
  return RectF::FromMinMax({std::min(a.x, b.x), std::min(a.y, b.y)},
                           {std::max(a.XMax(), b.XMax()), std::max(a.YMax(), b.YMax())});
}

}  // namespace

RectF DrawCommand::Bounds() const {
  RectF r = clip ? dst.Intersect(*clip) : dst;
  if (r.Empty()) return {};
  // An extent of 10.4 to 20.6 becomes 9 to 22 here, while Covers shrinks it to 12 to 19.
  return RectF::FromMinMax({std::floor(r.x) - 1, std::floor(r.y) - 1},
                           {std::ceil(r.XMax()) + 1, std::ceil(r.YMax()) + 1});
}

bool DrawCommand::Covers(const RectF& area) const {
  if (!opaque) return false;
  RectF r = clip ? dst.Intersect(*clip) : dst;
  // Whole pixels one inside the edges, so that no rounding of a fractional edge or of a
  // stretched copy leaves a pixel of the area untouched.
  const RectF inner = RectF::FromMinMax({std::ceil(r.x) + 1, std::ceil(r.y) + 1},
                                        {std::floor(r.XMax()) - 1, std::floor(r.YMax()) - 1});
  return !inner.Empty() && area.x >= inner.x && area.y >= inner.y && area.XMax() <= inner.XMax() &&
         area.YMax() <= inner.YMax();
}

bool DrawCommand::SameAs(const DrawCommand& o) const {
  // The texture pointer is not compared, so a list still matches after Release; fills ignore the
  // source and texture fields.
  return kind == o.kind && dst == o.dst && tint == o.tint && clip == o.clip &&
         (kind == Kind::Fill ||
          (src == o.src && textureSerial == o.textureSerial && textureVersion == o.textureVersion));
}

void DrawList::Release() {
  for (DrawCommand& c : commands_)
    c.texture.reset();
}

std::vector<RectF> DrawList::DamageSince(const DrawList& before, const RectF& screen) const {
  const auto& now = commands_;
  const auto& old = before.commands_;
  size_t head = 0;
  while (head < now.size() && head < old.size() && now[head].SameAs(old[head]))
    ++head;
  size_t tail = 0;
  // Stopping at head keeps a command from being counted twice: [A, A] against [A] gives head 1 and
  // tail 0, leaving the second A as damage.
  while (tail < now.size() - head && tail < old.size() - head &&
         now[now.size() - 1 - tail].SameAs(old[old.size() - 1 - tail])) {
    ++tail;
  }
  std::vector<RectF> damage;
  auto add = [&](const std::vector<DrawCommand>& list) {
    for (size_t i = head; i + tail < list.size(); ++i) {
      RectF r = list[i].Bounds().Intersect(screen);
      if (!r.Empty()) AddDamage(damage, r);
    }
  };
  add(now);
  // The old commands count too, since the places they vanished from must be repainted.
  add(old);
  std::erase_if(damage, [&](const RectF& area) {
    for (size_t i = now.size() - tail; i < now.size(); ++i) {
      if (now[i].Covers(area)) return true;
    }
    return false;
  });
  return damage;
}

void AddDamage(std::vector<RectF>& damage, const RectF& rect, size_t maxRects) {
  RectF merged = rect;
  // A merge can make the box overlap others it missed before: repeat until it stands alone.
  for (bool grew = true; grew;) {
    grew = false;
    for (auto it = damage.begin(); it != damage.end(); ++it) {
      if (!it->Overlaps(merged)) continue;
      merged = Union(merged, *it);
      // Erasing invalidates the iterator, so the scan restarts with the grown box.
      damage.erase(it);
      grew = true;
      break;
    }
  }
  damage.push_back(merged);
  if (damage.size() <= maxRects) return;
  RectF all = damage.front();
  for (const RectF& r : damage)
    all = Union(all, r);
  damage.assign(1, all);
}

float DamageArea(const std::vector<RectF>& damage) {
  float area = 0;
  // The plain sum counts no area twice as long as the list was built by AddDamage, which leaves no
  // overlaps.
  for (const RectF& r : damage)
    area += r.width * r.height;
  return area;
}

}  // namespace lumora::render

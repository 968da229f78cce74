/*
 * Keeps a list of overlays sorted by layer, walked forwards to draw and backwards for pointer
 * input. Both walks run over a copy and check the live list before each call, so a callback may
 * change the registry.
 */
#include "platform/render/Overlays.h"

#include <algorithm>

namespace lumora::render {

Overlay::~Overlay() {
  Overlays::Shared().Remove(this);
}

Overlays& Overlays::Shared() {
  // NOTE: never destroyed, so overlays that live in statics can still remove themselves.
  static auto* overlays = new Overlays();
  return *overlays;
}

void Overlays::Add(Overlay* overlay, OverlayLayer layer) {
  if (!overlay) return;
  Remove(overlay);
  const int value = static_cast<int>(layer);
  // The first entry with a higher layer: a new Ads overlay goes after existing Ads entries and
  // before Debug ones.
  auto at = std::upper_bound(entries_.begin(), entries_.end(), value,
                             [](int v, const Entry& e) { return v < e.layer; });
  entries_.insert(at, {overlay, value});
}

void Overlays::Remove(Overlay* overlay) {
  std::erase_if(entries_, [&](const Entry& e) { return e.overlay == overlay; });
}

bool Overlays::Contains(const Overlay* overlay) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& e) { return e.overlay == overlay; });
}

void Overlays::Draw(Renderer& renderer) {
  // A copy: drawing may add or remove overlays (an ad closing itself).
  const auto entries = entries_;
  for (const Entry& e : entries) {
    if (Contains(e.overlay)) e.overlay->Draw(renderer);
  }
}

bool Overlays::HandlePointer(OverlayPointer kind, Vec2 position) {
  const auto entries = entries_;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    // Contains compares addresses without dereferencing them, so an overlay destroyed by an
    // earlier callback is skipped.
    if (Contains(it->overlay) && it->overlay->HandlePointer(kind, position)) return true;
  }
  return false;
}

}  // namespace lumora::render

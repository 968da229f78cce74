// Overlays: layers drawn above every canvas and offered pointer input before them (the ad
// layer's interstitial and banner, the debug drawing). Layers draw in rising order of
// their layer number, after the UI system has drawn its canvases and before the frame is
// presented; pointer events go to the highest layer first, and one that takes an event
// keeps it from the layers below and from the canvases.
//
// Thread: main only. Ownership: the registry holds raw pointers; an overlay removes itself
// before it goes away (the Overlay destructor does so). Coordinates are screen pixels
// with the origin at the bottom-left, like the renderer's.
#pragma once

#include <vector>

#include "platform/render/Geometry.h"
#include "platform/render/Renderer.h"

namespace lumora::render {

enum class OverlayLayer : int { Ads = 100, Debug = 200 };

enum class OverlayPointer { Down, Move, Up };

class Overlay {
 public:
  virtual ~Overlay();
  virtual void Draw(Renderer& renderer) = 0;
  // True when the overlay takes the event.
  virtual bool HandlePointer(OverlayPointer /*kind*/, Vec2 /*position*/) { return false; }
};

class Overlays {
 public:
  static Overlays& Shared();

  // Adding an overlay that is registered already moves it to `layer`.
  void Add(Overlay* overlay, OverlayLayer layer);
  void Remove(Overlay* overlay);
  bool Contains(const Overlay* overlay) const;

  void Draw(Renderer& renderer);
  bool HandlePointer(OverlayPointer kind, Vec2 position);

 private:
  struct Entry {
    Overlay* overlay;
    int layer;
  };
  std::vector<Entry> entries_;  // sorted by layer, then by time of adding
};

}  // namespace lumora::render

// ScreenLayout: the one place where the scenes decide how they sit on a screen of each shape,
// from 9:21 portrait to 21:9 landscape. Every canvas scales so that its whole 1920x1080
// reference fits (CanvasScaler's Expand mode) and grows along the longer side; a canvas with
// a ScreenLayout also takes a portrait reference (1080x1920) on a screen taller than wide,
// and moves the few rectangles registered with it. Builders lay out for landscape as before;
// the rules here give a rectangle's geometry and scale for the canvas's size and shape.
//
// The component reads the screen's size every frame; when it changes (a resize, a rotation)
// it picks the reference for the new shape and applies every rule at once, before the
// frame's layout pass. Only geometry changes: scroll positions, the items built and a
// playing video stay as they were, so the child keeps their place.
//
// Thread: main only. Registered nodes are held weakly; a destroyed one is skipped.
#pragma once

#include <functional>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/ui/RectGeometry.h"

namespace scenes {

struct ScreenShape {
  lumora::Vec2 canvas;  // the canvas's size in its reference units
  bool portrait = false;
};

class ScreenLayout : public lumora::Component {
 public:
  struct Placement {
    lumora::ui::RectGeometry geometry;
    float scale = 1;
  };
  // Gives the placement for a shape; `built` is the geometry the builder gave the node.
  using Rule = std::function<Placement(const ScreenShape&, const lumora::ui::RectGeometry& built)>;

  static constexpr lumora::Vec2 kLandscapeReference{1920, 1080};
  static constexpr lumora::Vec2 kPortraitReference{1080, 1920};

  void Add(lumora::Node* node, Rule rule);
  // Called after the placements of each change, for what is not a rectangle.
  void OnShape(std::function<void(const ScreenShape&)> apply);
  // Applies the rules for the screen as it is now.
  void Apply();
  const ScreenShape& Shape() const { return shape_; }

  // How the gallery's blocks are shaped for the screen as it is: in landscape two rows of
  // cards right of the group's picture; on a screen taller than wide the picture at the
  // top of the block and as many rows under it as the height holds (3 at 9:16, 4 at 9:19.5).
  // After a rotation the built blocks are re-shaped in place (ShapeGroupBlock) and the
  // gallery keeps the group in view. GalleryBlocks() asks the engine's layout (landscape
  // without one).
  struct GalleryBlockShape {
    int rows = 2;
    bool portrait = false;
    bool operator==(const GalleryBlockShape&) const = default;
  };
  GalleryBlockShape GalleryBlocksNow() const;
  static GalleryBlockShape GalleryBlocks();
  // A block's height (reference units).
  static float GalleryBlockHeight(const GalleryBlockShape& blocks);
  // In a portrait block, the group's picture above the cards: its size, and the room it
  // takes at the block's top.
  static constexpr lumora::Vec2 kPortraitHeaderSize{260, 362};
  static constexpr float kPortraitBlockTop = 40 + 362 + 28;

 protected:
  void OnUpdate() override;

 private:
  struct Entry {
    lumora::Ref<lumora::Node> node;
    lumora::ui::RectGeometry built;
    Rule rule;
  };
  std::vector<Entry> entries_;
  std::vector<std::function<void(const ScreenShape&)>> onShape_;
  lumora::Vec2 screen_{0, 0};
  ScreenShape shape_;
};

// The video scene's arrangement for each shape: the top bar in two rows in portrait, the
// gallery's blocks as large as the height allows, the video grid's bar, and the video panel
// with the video at the top and its controls below it. `canvas` is "VideoCanvas".
ScreenLayout* ArrangeVideoScene(lumora::Node* canvas);

}  // namespace scenes

// GalleryCells: the video items of only the group blocks near the gallery's view. Every
// block is made with light stand-ins for its items (an empty rectangle named like the item
// would be), so blocks lay out to their full width, the icon bar's snap positions and jumps
// stay right, and the cost of reaching the gallery grows with what is on screen rather than
// with the catalogue. A block within kBuildScreens view widths of the view gets its real
// items, one block per frame, nearest first; a block beyond kDropScreens gives them back to
// stand-ins, so scrolling a long catalogue holds a few blocks of items at a time.
//
// A block of more than kWindowedItems videos holds real items only for the part of it near
// the view (within kBuildScreens view widths; beyond kDropScreens they go back to stand-ins),
// a window that follows the view, so one group of 100,000 videos costs a screen of items.
//
// An item takes its stand-in's place: the same name, sibling position and rectangle (the
// blocks' layouts are frozen once built). Once the layouts are frozen, a block without its
// items also has its parts switched off (its picture, character and stand-ins keep their
// places but cost nothing a frame), so a frame's work does not grow with the catalogue.
// Main thread only; owned by the gallery.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "platform/runtime/Node.h"
#include "platform/ui/RectTransform.h"

class GalleryCells {
 public:
  static constexpr float kBuildScreens = 1;
  static constexpr float kDropScreens = 2;
  static constexpr int kWindowedItems = 64;

  // Makes video item `j` of group `group` under `holder` (appended last) and binds it.
  using MakeItem = std::function<lumora::Node*(lumora::Node* holder, size_t group, int j)>;

  void Reset(MakeItem make);
  // Gives block `group` (the next one) `count` stand-ins under its item holder.
  void AddBlock(lumora::Node* block, lumora::Node* holder, int count);
  // Builds the items of blocks near `view` and drops those far from it; `everyNear` builds
  // all near blocks at once instead of one.
  void Update(const lumora::ui::RectTransform& view, bool everyNear = false);
  // The blocks' sizes are kept from now on: blocks without items switch their parts off.
  void LayoutsFrozen();
  // The blocks are to be laid out again (a change of shape): every part switches back on
  // until LayoutsFrozen().
  void LayoutsThawed();

  bool IsBuilt(size_t group) const { return group < blocks_.size() && blocks_[group].built; }
  size_t BuiltCount() const;

 private:
  struct Block {
    lumora::Ref<lumora::Node> node;
    lumora::Ref<lumora::Node> holder;
    int count = 0;
    bool built = false;
    // The real items of a built block: [first, last).
    int first = 0;
    int last = 0;
    // Where the block lay in the view when its items last followed it (large blocks).
    std::optional<lumora::ui::RectF> followed;
  };
  // View widths between the block and the view (0 when they overlap); absent when gone.
  static std::optional<float> Away(const Block& block, const lumora::ui::RectF& view);
  void Build(size_t group, const lumora::ui::RectF& view);
  void Drop(size_t group);
  // Moves a built block's real items to [first, last), given its live item holder children.
  void Place(size_t group, const std::vector<lumora::Node*>& children, int first, int last);
  // The items of a large built block follow the view.
  void FollowView(size_t group, const lumora::ui::RectF& view);
  // The first of `children` whose right edge reaches `x`, and the first that starts past it.
  static int FirstReachingItem(const std::vector<lumora::Node*>& children, float x);
  static int FirstPastItem(const std::vector<lumora::Node*>& children, float x);
  // The block's item holder relative to the view.
  static std::optional<lumora::ui::RectF> Placement(const Block& block,
                                                    const lumora::ui::RectF& view);
  // The first block whose right edge reaches `x` (blocks run left to right).
  size_t FirstReaching(float x) const;

  // Switches the parts of a block on or off (only once the layouts are frozen).
  void Park(Block& block, bool parked);

  std::vector<Block> blocks_;
  MakeItem make_;
  bool frozen_ = false;
};

// The settings popup's screen-time row: a short label and six chips, no limit and 15, 30,
// 45, 60 and 90 minutes a day, the chosen one marked. A chip sets the limit of the video
// scene's ScreenTimeWatcher; the row reads it again each time the popup shows. Without a
// watcher (a popup built alone) the chips mark nothing and change nothing. A choice the
// device could not keep says so under the chips. The chips act through the card's pass.
#pragma once

#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Node.h"
#include "platform/ui/Graphic.h"

namespace scenes {

class ParentPass;

class ScreenTimeChips : public lumora::Component {
 public:
  struct Chip {
    int minutes;
    lumora::Ref<lumora::ui::Image> mark;  // shown on the chosen chip
    lumora::Ref<lumora::ui::Text> label;
  };
  std::vector<Chip> chips;
  // "This choice could not be saved": shown while the last choice was not kept.
  lumora::Ref<lumora::Node> notKept;

  void Choose(int minutes);
  // Marks the chip of the current limit.
  void Refresh();

 protected:
  void OnEnabled() override { Refresh(); }
};

// Builds the row on the settings card at the screen-time row's height.
ScreenTimeChips* BuildScreenTimeRow(lumora::Node* card, ParentPass& pass);

}  // namespace scenes

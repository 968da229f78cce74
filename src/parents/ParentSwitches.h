// The settings card's two switches, kept as preferences: "Sing-along words" (captions on
// the videos that have them) and "Calm motion" (reduced motion; see platform/runtime/
// Motion.h). Main thread only.
#pragma once

#include "platform/runtime/Node.h"
#include "platform/services/system/DesktopMotion.h"

namespace scenes {

class ParentPass;

// Applies the kept switches at start. Calm motion is the parent's choice when one is kept;
// before that it follows the desktop's wish, read from `desktop` on a worker and applied on
// the main thread while the returned request lives.
[[nodiscard]] lumora::system::DesktopMotionRequest StartParentSwitches(
    const lumora::system::DesktopEnvironment& desktop =
        lumora::system::DesktopEnvironment::Process());
// Whether a parent turned the sing-along words on.
bool SingAlongWordsOn();

// The row of switches at the bottom of the settings card; they flip through the card's pass.
lumora::Node* BuildParentSwitches(lumora::Node* card, ParentPass& pass);

}  // namespace scenes

// The settings card's two switches, kept as preferences: "Sing-along words" (captions on
// the videos that have them) and "Calm motion" (reduced motion; see platform/runtime/
// Motion.h). Main thread only.
#pragma once

#include "platform/runtime/Node.h"

namespace scenes {

class ParentPass;

// Applies the kept switches at start (calm motion also when the desktop asks for it).
void StartParentSwitches();
// Whether a parent turned the sing-along words on.
bool SingAlongWordsOn();

// The row of switches at the bottom of the settings card; they flip through the card's pass.
lumora::Node* BuildParentSwitches(lumora::Node* card, ParentPass& pass);

}  // namespace scenes

// SdlInput: turns SDL's events into the input layer's events. Mouse, keyboard and finger
// events become InputEvents with y flipped to the bottom-left origin, and the system's
// background and foreground events (phones and tablets) the app's own; SDL's own
// touch-to-mouse emulation is switched off, since the input layer makes the first touch
// drive "Fire1" itself. Thread: main only.
#pragma once

#include <SDL.h>

#include <optional>

#include "platform/ui/Input.h"

namespace lumora::ui {

// Call once after SDL's video subsystem is up.
void ConfigureSdlInputHints();
// `screenSize` is the drawable size in pixels.
std::optional<InputEvent> TranslateSdlEvent(const SDL_Event& event, Vec2 screenSize);
// Drains SDL's queue into `input`; returns the number of events fed.
int PollSdlEvents(Input& input, Vec2 screenSize);
// Sleeps until an event is queued (left in the queue) or `seconds` pass.
void WaitForSdlEvent(double seconds);
// The refresh rate of the first display in hertz; 0 when unknown.
int DisplayRefreshRate();

}  // namespace lumora::ui

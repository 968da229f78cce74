// The break screen's pictures, drawn in code: a night sky (a soft vertical gradient that
// stretches over the screen) and a sleeping sun and moon on a cloud, with drowsy "z"
// marks and little stars. Nothing in them is text.
#pragma once

#include "platform/render/Image.h"

namespace scenes {

inline constexpr const char* kBreakSky = "break_sky";
inline constexpr const char* kBreakSunAndMoon = "break_sun_moon";

// The sky, top to bottom, `height` pixels tall.
lumora::render::Image MakeBreakSky(int height);
// The sun and the moon asleep, on a transparent ground, `width` x `width` / 2.
lumora::render::Image MakeSleepingSunAndMoon(int width);
// Registers both pictures with the built-in images (once).
void RegisterBreakArt();

}  // namespace scenes

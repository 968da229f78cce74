// The splash picture, drawn in code: a smiling sun with rays over a little hill.
#pragma once

#include "platform/render/Image.h"

namespace scenes {

inline constexpr const char* kSplashPicture = "splash_sun";

lumora::render::Image MakeSplashPicture(int size);
// Registers kSplashPicture with the built-in images (once).
void RegisterSplashArt();

}  // namespace scenes

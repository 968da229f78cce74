// The children's avatars, drawn in code: eight animal faces a child tells apart without
// reading (cat, bear, rabbit, fox, panda, frog, owl, lion), each on a disc of its own colour.
#pragma once

#include <string>

#include "platform/render/Image.h"

namespace scenes {

inline constexpr int kAvatarKinds = 8;

// The face of avatar `kind` (0..kAvatarKinds-1; others wrap), `size` pixels square.
lumora::render::Image MakeAvatar(int kind, int size);
// Its built-in image name ("avatar_3"), registered by RegisterProfileAvatars.
std::string AvatarImageName(int kind);
void RegisterProfileAvatars();

}  // namespace scenes

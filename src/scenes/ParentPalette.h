// The colours of the parents' corner: its cards, titles and buttons, shared by every card
// and popup built there so that they read as one place.
#pragma once

#include "platform/render/Geometry.h"

namespace scenes::parent_palette {

using lumora::render::Rgb8;

inline constexpr lumora::Color kCard = Rgb8(255, 251, 240);
inline constexpr lumora::Color kTitle = Rgb8(63, 46, 140);
inline constexpr lumora::Color kBlue = Rgb8(41, 151, 255);
inline constexpr lumora::Color kRed = Rgb8(255, 94, 98);
inline constexpr lumora::Color kGreen = Rgb8(67, 189, 92);
inline constexpr lumora::Color kRing = Rgb8(255, 213, 79);
inline constexpr lumora::Color kPink = Rgb8(240, 98, 146);
inline constexpr lumora::Color kWhite{1, 1, 1, 1};

}  // namespace scenes::parent_palette

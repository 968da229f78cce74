// The colours of the parents' corner: its cards, titles and buttons, shared by every card
// and popup built there so that they read as one place. The app-wide ones come from the
// UI style.
#pragma once

#include "platform/render/Geometry.h"
#include "ui/UiTemplates.h"

namespace scenes::parent_palette {

using lumora::render::Rgb8;

inline constexpr lumora::Color kCard = Rgb8(255, 251, 240);
inline constexpr lumora::Color kBlue = Rgb8(41, 151, 255);
inline constexpr lumora::Color kPink = Rgb8(240, 98, 146);
inline constexpr lumora::Color kTitle = ui_style::kTitle;
inline constexpr lumora::Color kRed = ui_style::kNo;
inline constexpr lumora::Color kGreen = ui_style::kYes;
inline constexpr lumora::Color kRing = ui_style::kBadge;
inline constexpr lumora::Color kWhite = ui_style::kWhite;

}  // namespace scenes::parent_palette

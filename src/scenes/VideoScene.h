// The scene "Video": the gallery of group blocks under a top bar, the video grid behind the
// heart button, the video panel's parked place and the playback coordinator, wired
// together. Top-bar slots for the parent area: "TopBar/Left" (the three hold buttons) and
// "TopBar/Right" (the more-apps icon); the heart is "TopBar/Heart".
#pragma once

#include "parents/ParentArea.h"
#include "platform/runtime/Engine.h"
#include "scenes/ScreenLayout.h"

namespace scenes {

inline constexpr const char* kGroupBlockTemplate = "RhymesGroup";
inline constexpr const char* kVideoItemTemplate = "VideoThumbnail";
// How far a video card's badges (its heart, "NEW") reach past its top edge, at most; a
// list that masks cards leaves them this much room.
inline constexpr float kCardBadgeOverhang = 30;
inline constexpr const char* kFilmstripItemTemplate = "FilmstripThumbnail";
inline constexpr const char* kGroupIconTemplate = "GroupIcon";
// The top bar's left slot: three round hold buttons side by side, 30 from the edge; the
// group icon bar starts 40 after it (reference pixels).
inline constexpr float kHoldButtonSpacing = 24;
inline constexpr float kHoldButtonsWidth = 3 * kHoldButtonSize + 2 * kHoldButtonSpacing;
inline constexpr float kIconBarLeft = 30 + kHoldButtonsWidth + 40;
// Per character pack: kOverlayTemplatePrefix + pack name.
inline constexpr const char* kOverlayTemplatePrefix = "CharacterOverlay_";

// The background colours of the group blocks; entries 1 to 4 are used.
std::vector<lumora::Color> GroupBlockColours();

void RegisterVideoTemplates(lumora::Engine& engine);
// Arranges a gallery block made from kGroupBlockTemplate for `shape`: when it is made, and
// again in place when the screen changes shape (the gallery then lays out anew).
void ShapeGroupBlock(lumora::Node* block, const ScreenLayout::GalleryBlockShape& shape);
void BuildVideoScene(lumora::Scene& scene);

}  // namespace scenes

// The scene "Video": the gallery of group blocks under a top bar, the video grid behind the
// heart button, the video panel's parked place and the playback coordinator, wired
// together. Top-bar slots for the parent area: "TopBar/Left" (the three hold buttons) and
// "TopBar/Right" (the more-apps icon); the heart is "TopBar/Heart".
#pragma once

#include "platform/runtime/Engine.h"

namespace scenes {

inline constexpr const char* kGroupBlockTemplate = "RhymesGroup";
inline constexpr const char* kVideoItemTemplate = "VideoThumbnail";
inline constexpr const char* kFilmstripItemTemplate = "FilmstripThumbnail";
inline constexpr const char* kGroupIconTemplate = "GroupIcon";
// Per character pack: kOverlayTemplatePrefix + pack name.
inline constexpr const char* kOverlayTemplatePrefix = "CharacterOverlay_";

// The background colours of the group blocks; entries 1 to 4 are used.
std::vector<lumora::Color> GroupBlockColours();

void RegisterVideoTemplates(lumora::Engine& engine);
void BuildVideoScene(lumora::Scene& scene);

}  // namespace scenes

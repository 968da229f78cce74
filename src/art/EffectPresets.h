// The effects' particle presets, drawn in code: the drag's small stars, the pop's
// expanding ring, the small blast's coloured circles, the music notes, the celebration's
// fountains and confetti. Pure values; the effects' template puts them on its systems.
#pragma once

#include <cstdint>

#include "platform/ui/ParticleSystem.h"

namespace scenes::art {

lumora::ui::ParticleSettings DragStars();
lumora::ui::ParticleSettings PopRing();
lumora::ui::ParticleSettings SmallBlast();
lumora::ui::ParticleSettings MusicNotes();
// One side of the celebration: stars thrown between the two angles (degrees).
lumora::ui::ParticleSettings Fountain(float angleMin, float angleMax, std::uint32_t seed);
lumora::ui::ParticleSettings Confetti();

}  // namespace scenes::art

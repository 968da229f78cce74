// The effects' template "ParticlesHolder": the persistent canvas of the particle
// controller with one template particle system per effect tag ("drag" small stars, "pop"
// an expanding ring, "blast_small" coloured circles, "music_notes", the celebration's
// "FountainLeft", "FountainRight" and "Celebration" confetti).
#pragma once

#include "platform/runtime/Engine.h"

namespace scenes {

// Above every scene's canvases, under the loading screen (999), dialogs and toasts.
constexpr int kParticlesSortingOrder = 500;

// Registers "ParticlesHolder" on `engine` unless it is registered already.
void RegisterEffectTemplates(lumora::Engine& engine);

}  // namespace scenes

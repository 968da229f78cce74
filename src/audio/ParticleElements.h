// ParticleElements: one effect of the particle controller, a template particle system
// named by a tag.
#pragma once

#include <string>

#include "platform/runtime/Object.h"
#include "platform/ui/ParticleSystem.h"

struct ParticleElements {
  // The template: an inactive node of the holder whose settings each play copies.
  lumora::Ref<lumora::ui::ParticleSystem> Particle;
  std::string ParticleTag;
};

// Reduced motion: for children whom movement on screen upsets, decoration that moves is
// left out while fades and one-off transitions still run. What "decoration" means is kept
// in the few places that make it:
//   - a tween that loops without end (breathing, rocking) is stopped before its first
//     step, leaving its target at rest (TweenManager);
//   - particle systems emit nothing (ParticleSystem::Play);
//   - the characters' frame loops stay on their first frame (GroupThumbnailAnimator).
// Turning it off lets decoration start again the next time it is made or shown.
// Main thread only; a process-wide switch, off until the app sets it.
#pragma once

namespace lumora::motion {

bool Reduced();
void SetReduced(bool reduced);

}  // namespace lumora::motion

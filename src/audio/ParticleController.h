// ParticleController: plays short particle effects on top of the UI, and a two-second
// "busy" flag that callers use to pace taps. Each play copies a tagged template at a
// position, runs it and destroys the copy after a set time; copies are not pooled.
//
// Positions are world positions under the holder's canvas, which are screen pixels with
// the origin at the bottom-left ("at the finger" is the pointer's screen position).
// The holder is the persistent canvas made from the template "ParticlesHolder", drawn
// above the scenes' canvases and below the loading screen; it holds no touch targets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "audio/ParticleElements.h"
#include "common/GenericSingleton.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Task.h"

struct SceneData;

class ParticleController : public GenericManager<ParticleController> {
 public:
  using Completion = std::function<void()>;

  static constexpr const char* kTemplate = "ParticlesHolder";
  static constexpr double kTapPacing = 2;

  // The registered controller, else the first one loaded, else one made from the
  // template "ParticlesHolder" (its node renamed "ParticleController").
  static ParticleController* Instance();

  std::vector<ParticleElements> Particles;
  bool isParticlesEmitted = false;

  // --- Entry points ---
  void OnDrag(Completion oncomplete = nullptr);
  // Tap pacing: sets the busy flag, completes at once, clears the flag 2 s later (at once
  // in the learning wheel scene).
  void OnClickSubCategory(Completion oncomplete = nullptr);
  void OnClick(const SceneData* sceneData, Completion oncomplete = nullptr);
  void OnItemMatchSuccess(Completion oncomplete = nullptr);
  void OnMusicNotesPopUp(lumora::Vec3 position, Completion oncomplete = nullptr);
  void OnItemPopUpSmall(lumora::Vec3 position, lumora::Vec3 scale, Completion oncomplete = nullptr);
  void OnItemPopUp(lumora::Vec3 position, lumora::Vec3 scale, Completion oncomplete = nullptr);
  void OnTargetReached(lumora::Vec3 position, Completion oncomplete = nullptr);
  void BoxBlast(lumora::Vec3 position, Completion oncomplete = nullptr);
  // Side fountains, then falling confetti 0.5 s later; `oncomplete` ends with the confetti.
  void PerformCelebration(Completion oncomplete = nullptr);
  void DropingCelebration(Completion oncomplete = nullptr);

  // Plays the effect tagged `particleTag` at `emitLocation`, scaled to `sizeOfPs` (the
  // template's own scale for the zero vector), and destroys it `deleteAfter` seconds
  // after it starts. A tag with no effect completes at once.
  void EmitParticle(const std::string& particleTag, lumora::Vec3 emitLocation,
                    lumora::Vec3 sizeOfPs, Completion oncomplete, double deleteAfter);

  // The screen points of the celebration for a screen of `width` x `height` pixels.
  struct CelebrationPoints {
    lumora::Vec3 fountainRight, fountainLeft, confetti;
  };
  static CelebrationPoints CelebrationPositions(int width, int height);

 private:
  lumora::Task RunCopy(lumora::Ref<lumora::Node> copy, lumora::Ref<lumora::ui::ParticleSystem> system,
                       double deleteAfter, Completion oncomplete);
  lumora::Task Celebrate(Completion oncomplete);
  void PaceTap(Completion oncomplete);
  static lumora::Vec3 PointerPosition();
  static lumora::Vec2 ScreenSize();
};

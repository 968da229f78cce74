/*
 * Shows particle effects by copying tagged template systems, and paces taps with a flag. The
 * effect methods choose a tag, place, size and lifetime and pass them to EmitParticle, which
 * builds the copy and hands it to the RunCopy task to play, destroy and complete. Taps go through
 * PaceTap instead, which emits nothing. Both paths share isParticlesEmitted: a tap sets it, and
 * the pacing call or the end of a copy clears it.
 */
#include "audio/ParticleController.h"

#include "audio/AudioEnvironment.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"
#include "platform/runtime/Tween.h"
#include "platform/ui/UiSystem.h"

namespace {

constexpr const char* kPacingCall = "TapPacing";
// Below this squared length a size counts as the zero vector.
constexpr float kZeroSize = 9.9999994e-11f;
const lumora::Vec3 kCelebrationSize{5, 5, 5};

}  // namespace

// Tries the registered instance, then a component already in the engine, then a new node made from
// kTemplate. Whatever the last two yield is registered, so the search is not repeated.
ParticleController* ParticleController::Instance() {
  if (HasInstance()) return GenericManager::Instance();
  if (auto* found = lumora::Engine::Get().FindComponent<ParticleController>()) {
    SetInstance(found);
    return found;
  }
  lumora::Node* holder = lumora::Engine::Get().Instantiate(kTemplate);
  ParticleController* made = holder ? holder->GetComponent<ParticleController>() : nullptr;
  if (!made) {
    // Without the template the effects still pace taps and complete; they show nothing.
    if (holder) holder->Destroy();
    return GenericManager::Instance();
  }
  holder->SetName("ParticleController");
  SetInstance(made);
  return made;
}

// --- Effects ---

void ParticleController::EmitParticle(const std::string& particleTag, lumora::Vec3 emitLocation,
                                      lumora::Vec3 sizeOfPs, Completion oncomplete,
                                      double deleteAfter) {
  const ParticleElements* element = nullptr;
  for (const ParticleElements& e : Particles) {
    // An entry with the right tag but no system is passed over, so a later entry with the same tag
    // can still serve.
    if (e.ParticleTag == particleTag && e.Particle) {
      element = &e;
      break;
    }
  }
  // NOTE: a missing effect completes at once; callers wait on it before going on.
  if (!element) {
    if (oncomplete) oncomplete();
    return;
  }
  const lumora::ui::ParticleSystem& source = *element->Particle;
  lumora::Node* templateNode = source.GetNode();

  lumora::Node* copy = lumora::Node::Create(templateNode->Name(), GetNode());
  lumora::ui::RectTransform::Of(copy)->SetGeometry(
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  auto* system = copy->AddComponent<lumora::ui::ParticleSystem>();
  // The copy takes over settings and colour, and the template is only read, so several copies of
  // one effect can run at the same time.
  system->settings = source.settings;
  system->color = source.color;
  copy->SetRotation(templateNode->Rotation());
  copy->SetLocalScale({2, 2, 2});
  // A zero size asks for the template's own scale; OnDrag relies on this by passing {}. A size of
  // {1, 1, 1} has squared length 3 and is kept.
  if (sizeOfPs.SqrLength() < kZeroSize) sizeOfPs = templateNode->LocalScale();
  // The 0.1 s matches the two 0.05 s waits in RunCopy that come before Play.
  lumora::TweenScale(copy, sizeOfPs, 0.1);
  copy->SetPosition(emitLocation);
  StartTask(RunCopy(copy, system, deleteAfter, std::move(oncomplete)));
}

// With deleteAfter 0.5 the copy is hidden at 0, shown at 0.05 s, played at 0.1 s, and destroyed at
// about 0.6 s, when the completion runs. The parameters are taken by value because the task
// outlives the call that started it. The Refs are tested after each wait, so a node destroyed
// early is skipped and the completion still runs.
lumora::Task ParticleController::RunCopy(lumora::Ref<lumora::Node> copy,
                                         lumora::Ref<lumora::ui::ParticleSystem> system,
                                         double deleteAfter, Completion oncomplete) {
  if (copy) copy->SetActive(false);
  co_await lumora::WaitSeconds{0.05};
  if (copy) copy->SetActive(true);
  co_await lumora::WaitSeconds{0.05};
  if (system) system->Play();
  co_await lumora::WaitSeconds{deleteAfter};
  if (copy) copy->Destroy();
  isParticlesEmitted = false;
  if (oncomplete) oncomplete();
}

void ParticleController::OnDrag(Completion oncomplete) {
  EmitParticle("drag", PointerPosition(), {}, std::move(oncomplete), 0.5);
}

void ParticleController::OnItemMatchSuccess(Completion oncomplete) {
  EmitParticle("blast_small", PointerPosition(), {}, std::move(oncomplete), 1);
}

void ParticleController::OnMusicNotesPopUp(lumora::Vec3 position, Completion oncomplete) {
  EmitParticle("music_notes", position, {1, 1, 1}, std::move(oncomplete), 0.5);
}

void ParticleController::OnItemPopUpSmall(lumora::Vec3 position, lumora::Vec3 scale,
                                          Completion oncomplete) {
  EmitParticle("pop", position, scale, std::move(oncomplete), 0.5);
}

void ParticleController::OnItemPopUp(lumora::Vec3 position, lumora::Vec3 scale,
                                     Completion oncomplete) {
  EmitParticle("drag", position, scale, std::move(oncomplete), 0.5);
}

void ParticleController::OnTargetReached(lumora::Vec3 position, Completion oncomplete) {
  EmitParticle("blast_small", position, {}, std::move(oncomplete), 1);
}

void ParticleController::BoxBlast(lumora::Vec3 position, Completion oncomplete) {
  EmitParticle("blast_small", position, {}, std::move(oncomplete), 2);
}

// For 1920 x 1080 the points are (1920, 43), (76, 36) and (960, 1080): 1080 / 25 is 43.2 and 1920
// / 25 is 76.8, both cut to whole numbers.
ParticleController::CelebrationPoints ParticleController::CelebrationPositions(int width,
                                                                               int height) {
  // Integer division, as the screen's pixel sizes are whole numbers.
  return {
      {static_cast<float>(width), static_cast<float>(height / 25), 0},
      {static_cast<float>(width / 25), static_cast<float>(height / 30), 0},
      {static_cast<float>(width / 2), static_cast<float>(height), 0},
  };
}

void ParticleController::PerformCelebration(Completion oncomplete) {
  const lumora::Vec2 screen = ScreenSize();
  const auto points =
      CelebrationPositions(static_cast<int>(screen.x), static_cast<int>(screen.y));
  EmitParticle("FountainRight", points.fountainRight, kCelebrationSize, nullptr, 2);
  EmitParticle("FountainLeft", points.fountainLeft, kCelebrationSize, nullptr, 2);
  StartTask(Celebrate(std::move(oncomplete)));
}

lumora::Task ParticleController::Celebrate(Completion oncomplete) {
  co_await lumora::WaitSeconds{0.5};
  // Measured again, since the screen may have changed size during the wait.
  const lumora::Vec2 screen = ScreenSize();
  const auto points =
      CelebrationPositions(static_cast<int>(screen.x), static_cast<int>(screen.y));
  EmitParticle("Celebration", points.confetti, kCelebrationSize, std::move(oncomplete), 2);
}

// The confetti alone, without the half-second lead, and kept for 3 s instead of 2.
void ParticleController::DropingCelebration(Completion oncomplete) {
  const lumora::Vec2 screen = ScreenSize();
  const auto points =
      CelebrationPositions(static_cast<int>(screen.x), static_cast<int>(screen.y));
  EmitParticle("Celebration", points.confetti, kCelebrationSize, std::move(oncomplete), 3);
}

// --- Tap pacing ---

void ParticleController::OnClickSubCategory(Completion oncomplete) {
  PaceTap(std::move(oncomplete));
}

void ParticleController::OnClick(const SceneData* /*sceneData*/, Completion oncomplete) {
  PaceTap(std::move(oncomplete));
}

// The completion runs at once, with the flag already set; only the clearing of the flag is
// delayed.
void ParticleController::PaceTap(Completion oncomplete) {
  isParticlesEmitted = true;
  if (oncomplete) oncomplete();
  // Read after the completion, so a scene switch made there counts. On the learning wheel the
  // delay is 0.
  const bool wheel = AudioEnvironment::ActiveSceneIs(EScenes::LearningWheel);
  CallAfter(kPacingCall, wheel ? 0 : kTapPacing, [self = lumora::Ref<ParticleController>(this)] {
    if (self) self->isParticlesEmitted = false;
  });
}

// --- Screen ---

lumora::Vec3 ParticleController::PointerPosition() {
  lumora::ui::UiSystem* ui = lumora::ui::UiSystem::Current();
  return ui ? lumora::Vec3(ui->GetInput().PointerPosition()) : lumora::Vec3{};
}

lumora::Vec2 ParticleController::ScreenSize() {
  lumora::ui::UiSystem* ui = lumora::ui::UiSystem::Current();
  // Without a UI system a fixed size stands in, so the celebration points can still be worked out.
  return ui ? ui->ScreenSize() : lumora::Vec2{1920, 1080};
}

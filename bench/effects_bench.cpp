// Sound and effect costs: one frame of 1,000 live particles (updated and drawn through the
// null renderer), and the synthesis of every app clip at start.
#include <benchmark/benchmark.h>

#include <memory>

#include "audio/ClipSynth.h"
#include "audio/SoundLibrary.h"
#include "platform/render/NullRenderer.h"
#include "platform/runtime/Engine.h"
#include "platform/services/audio/Audio.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/UiSystem.h"

namespace {

using namespace lumora;

void BM_Particles1000(benchmark::State& state) {
  Engine engine(ClockKind::Virtual);
  // Declared after the engine it refers to, so it is destroyed first; the renderer is handed over
  // to it.
  ui::UiSystem ui(engine, std::make_unique<render::NullRenderer>(render::Vec2{1920, 1080}));
  Node* canvas = Node::Create("Canvas");
  canvas->AddComponent<ui::Canvas>();
  canvas->AddComponent<ui::CanvasScaler>();
  Node* node = Node::Create("Effect", canvas);
  // Anchors and pivot sit at the centre with no offset and no size.
  ui::RectTransform::Of(node)->SetGeometry({{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {}});
  auto* system = node->AddComponent<ui::ParticleSystem>();
  ui::ParticleSettings& s = system->settings;
  s.shape = ui::ParticleShape::Star;
  s.burstCount = 1000;
  s.lifetimeMin = s.lifetimeMax = 1e6f;  // all stay alive
  s.speedMin = 50;
  s.speedMax = 300;
  s.gravity = {0, -200};
  s.drag = 0.5f;
  s.sizeStart = 24;
  s.sizeEnd = 8;
  s.palette = {{1, 0.8f, 0.3f, 1}, {0.4f, 0.8f, 1, 1}, {1, 0.5f, 0.7f, 1}};
  // One frame runs untimed after Play, so that first-frame work stays out of the figures.
  system->Play();
  engine.RunFrame();
  for (auto _ : state) {
    engine.RunFrame();
  }
  // With fewer particles the time would describe a lighter load, so the run is reported as an
  // error instead.
  if (system->ParticleCount() != 1000) state.SkipWithError("particles died");
  state.counters["particles"] = system->ParticleCount();
  // The statistics cover the last frame alone, so this is draw calls per frame, not a sum over the
  // run.
  state.counters["draw_calls"] = ui.Renderer().LastFrameStats().drawCalls;
}
BENCHMARK(BM_Particles1000)->Unit(benchmark::kMillisecond);

void BM_SynthesizeAllClips(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    // Reset on each pass, so the counter ends as the size of one full set of clips however many
    // iterations run.
    bytes = 0;
    for (const auto& clip : synth::MakeAppClips())
      bytes += synth::EncodeWav(clip.samples).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["wav_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SynthesizeAllClips)->Unit(benchmark::kMillisecond);

// The whole start-up step: synthesis plus decoding into the mixer's format.
void BM_LoadSoundLibrary(benchmark::State& state) {
  auto audio = Audio::Create(AudioDevice::None);
  if (!audio) {
    state.SkipWithError(audio.message().c_str());
    return;
  }
  for (auto _ : state) {
    // The library is local to the iteration, so the time also includes destroying it; the audio
    // object is made once and shared by all passes.
    auto library = SoundLibrary::Load(**audio);
    benchmark::DoNotOptimize(library);
  }
}
BENCHMARK(BM_LoadSoundLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

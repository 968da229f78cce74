// The steady frame of the video panel while a 1280x720, 30 fps clip plays in it: SDL's
// software renderer at 1280x720 (offscreen), the real player, the panel's controls and
// filmstrip shown over the video. Frames are paced at 60 per second of real time, so about
// every other frame uploads a new video frame, as in the app. The time column is each
// frame's own wall time (manual time; on a loaded machine it includes waiting for a core),
// the CPU column the frame thread's CPU time per frame; `worst_ms` is the slowest frame.
//
//   build/release/bench/video_panel_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "art/VideoArt.h"
#include "platform/render/SdlRenderer.h"
#include "platform/runtime/Engine.h"
#include "platform/services/media/MediaPlayer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"
#include "scenes/VideoPanelView.h"
#include "scenes/VideoScene.h"
#include "ui/UIViewController.h"

namespace {

using namespace lumora;
namespace fs = std::filesystem;

// A 20-second 1280x720 30 fps H.264 clip, made once with the ffmpeg command.
std::string Clip720p() {
  const fs::path dir = fs::temp_directory_path() / "lumora-bench";
  const fs::path clip = dir / "clip_720p.mp4";
  if (fs::exists(clip)) return clip.string();
  fs::create_directories(dir);
  const fs::path partial = dir / ("clip_720p." + std::to_string(getpid()) + ".mp4");
  const std::string command =
      "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
      "testsrc2=size=1280x720:rate=30:duration=20 -c:v libx264 -preset ultrafast "
      "-pix_fmt yuv420p -g 30 -movflags +faststart '" +
      partial.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  fs::rename(partial, clip);
  return clip.string();
}

void BM_VideoPanelFrame720pSoftware(benchmark::State& state) {
  const std::string clip = Clip720p();
  if (clip.empty()) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  Engine engine(ClockKind::Virtual);
  auto renderer = render::SdlRenderer::CreateOffscreen(1280, 720);
  if (!renderer) {
    state.SkipWithError(renderer.message().c_str());
    return;
  }
  ui::UiSystem system(engine, std::move(*renderer));
  Node* canvas = Node::Create("Canvas");
  canvas->AddComponent<ui::Canvas>();
  canvas->AddComponent<ui::CanvasScaler>();
  auto* controller = canvas->AddComponent<UIViewController>();
  scenes::RegisterVideoArt(0);
  scenes::RegisterVideoTemplates(engine);
  auto view = scenes::BuildVideoPanelView(Node::Create("VideoPanel", canvas));

  MediaPlayerOptions options;
  options.video = VideoOutput::Frames;
  auto created = MediaPlayer::Create(options);
  if (!created) {
    state.SkipWithError(created.message().c_str());
    return;
  }
  MediaPlayer* media = created->get();
  media->PollEachFrame(engine);
  auto* player = Node::Create("VideoPlayer")->AddComponent<VideoPlayerManager>(std::move(*created));
  scenes::ConnectPlayer(view, *player);
  std::vector<VideoData> group(6);
  for (size_t i = 0; i < group.size(); ++i)
    group[i].VideoUrl = "http://127.0.0.1:9/v/" + std::to_string(i) + ".mp4";
  view.panel->StartTask(view.panel->FillFilmstrip(clip, group, group[0], "Bench"));
  engine.RunFrame();
  controller->Activate(view.panel, UIType::NormalView);
  // The player refuses paths outside the file cache; the bench opens its clip directly.
  media->Open(clip);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (media->Frame().width != 1280 && std::chrono::steady_clock::now() < deadline)
    engine.RunFrame();
  if (media->Frame().width != 1280) {
    state.SkipWithError("no 1280-wide frame within 10 s");
    return;
  }
  engine.RunFrames(30);
  // While media is open the engine's clock paces frames to its rate itself; the bench paces
  // them instead, so that a frame's time is its own work.
  engine.SetFrameRate(1000);
  int uploads = 0, frames = 0;
  double worst = 0, total = 0;
  auto next = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    engine.RunFrame();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
    total += seconds;
    uploads += system.Renderer().LastFrameStats().textureUploads;
    ++frames;
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
  }
  state.counters["worst_ms"] = worst * 1000;
  state.counters["mean_ms"] = frames ? total * 1000 / frames : 0;
  state.counters["uploads_per_frame"] = frames ? static_cast<double>(uploads) / frames : 0;
  state.counters["frame_width"] = media->Frame().width;
}
BENCHMARK(BM_VideoPanelFrame720pSoftware)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(300);

}  // namespace

BENCHMARK_MAIN();

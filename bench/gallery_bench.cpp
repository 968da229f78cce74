// The video scene's gallery at catalogue scale: 100 groups of 20 videos. How much CPU each
// frame of the build takes, and the steady frame of the built gallery with the null
// renderer and with SDL's software renderer at 1280x720. Offline: every address points at
// a closed loopback port, so no picture arrives and none is waited for. Then the frame
// while the gallery scrolls, at 1,000 and at 20,000 videos, and while its pictures come
// back from the file cache (every picture cached beforehand).
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "browsing/GalleryPanel.h"
#include "cache/FileManager.h"
#include "catalogue/VideoJsonManager.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/SdlRenderer.h"
#include "platform/runtime/Engine.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/image/Image.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/settings/Settings.h"
#include "platform/ui/UiSystem.h"
#include "scenes/AppScenes.h"
#include "services/NewRemoteServices.h"
#include "ui/UIRemoteImage.h"

namespace {

using namespace lumora;
namespace fs = std::filesystem;

constexpr int kGroups = 100;
constexpr int kVideos = 20;

VideoCollection Catalogue(int groups) {
  VideoCollection catalogue;
  catalogue.Rhymes.emplace();
  const std::string base = "http://127.0.0.1:9/";
  for (int g = 0; g < groups; ++g) {
    VideoGroup group;
    group.GroupName = "Group " + std::to_string(g);
    group.GroupIcon = base + "g" + std::to_string(g) + "/icon.png";
    group.GroupThumbnail = base + "g" + std::to_string(g) + "/header.png";
    for (int v = 0; v < kVideos; ++v) {
      VideoData video;
      video.VideoName = "Video " + std::to_string(g) + "-" + std::to_string(v);
      video.UploadDate = "1700000000";
      video.ThumbnailUrl = base + "g" + std::to_string(g) + "/v" + std::to_string(v) + ".png";
      video.VideoUrl = base + "g" + std::to_string(g) + "/v" + std::to_string(v) + ".mp4";
      group.VideosList.push_back(video);
    }
    catalogue.Rhymes->push_back(group);
  }
  return catalogue;
}

// One run of the app's video scene on a fresh engine, in a directory of its own.
class GalleryRun {
 public:
  explicit GalleryRun(std::unique_ptr<render::Renderer> renderer, int groups = kGroups)
      : groups_(groups), root_(fs::temp_directory_path() / ("lumora-gallery-bench-" + std::to_string(getpid()))) {
    fs::create_directories(root_);
    static_cast<void>(
        files::SetAppDirectories({(root_ / "data").string(), (root_ / "config").string()}));
    PreferenceStore::CloseShared();
    static_cast<void>(PreferenceStore::OpenShared((root_ / "config" / "preferences.db").string()));
    static_cast<void>(Settings::Global().Set("NETWORK_REACHABILITY", std::string("unreachable")));
    NewRemoteServices::INTERNET_CHECK_URL = "http://127.0.0.1:9/";
    engine_ = std::make_unique<Engine>(ClockKind::Virtual);
    ui_ = std::make_unique<ui::UiSystem>(*engine_, std::move(renderer));
    scenes::RegisterAppScenes(*engine_);
    Node* loaderNode = Node::Create("Loader");
    loaderNode->MarkPersistent();
    auto* loader = loaderNode->AddComponent<VideoJsonManager>();
    engine_->RunFrame();
    VideoJsonManager::Instance = loader;
    loader->rootObject = Catalogue(groups);
    loader->GroupIconsUrl.clear();
    for (const VideoGroup& group : *loader->rootObject.Rhymes)
      loader->GroupIconsUrl.push_back(group.GroupIcon);
    loader->AllScrollerValue.assign(1, 0.f);
  }
  ~GalleryRun() {
    ui_.reset();
    engine_.reset();
    PreferenceStore::CloseShared();
    fs::remove_all(root_);
  }
  Engine& engine() { return *engine_; }
  bool Built() const {
    GalleryPanel* gallery = GalleryPanel::Instance.Get();
    return gallery && !gallery->IsBuilding() &&
           gallery->InVideoGroups().size() == static_cast<size_t>(groups_);
  }
  // Puts a picture of the sample library's sizes in the cache for every address.
  void CachePictures() {
    const auto thumb = EncodePng(render::Image(320, 180));
    const auto header = EncodePng(render::Image(460, 640));
    for (const VideoGroup& group : *VideoJsonManager::Instance->rootObject.Rhymes) {
      Put(group.GroupThumbnail, *header);
      if (group.GroupIcon) Put(*group.GroupIcon, *thumb);
      for (const VideoData& video : group.VideosList)
        Put(video.ThumbnailUrl, *thumb);
    }
  }

 private:
  static void Put(const std::string& url, const std::string& bytes) {
    const std::string path = FileManager::GetFilePath(url);
    static_cast<void>(files::CreateDirectories(fs::path(path).parent_path().string()));
    static_cast<void>(files::WriteFileAtomic(path, bytes));
  }

  int groups_;
  fs::path root_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<ui::UiSystem> ui_;
};

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The build's frames, each timed on the CPU clock of this thread.
void BM_GalleryBuild100x20(benchmark::State& state) {
  double worst = 0, total = 0, settleWorst = 0;
  int frames = 0;
  std::unique_ptr<GalleryRun> run;
  for (auto _ : state) {
    state.PauseTiming();
    run.reset();
    run = std::make_unique<GalleryRun>(
        std::make_unique<render::NullRenderer>(render::Vec2{1920, 1080}));
    state.ResumeTiming();
    static_cast<void>(run->engine().LoadScene("Video"));
    while (!run->Built() && frames < 100000) {
      const auto start = std::chrono::steady_clock::now();
      run->engine().RunFrame();
      const double took = Seconds(std::chrono::steady_clock::now() - start);
      GalleryPanel* gallery = GalleryPanel::Instance.Get();
      const bool blocksFrame = gallery && gallery->groupThumbnailAnimators.size() < kGroups;
      if (blocksFrame) {
        worst = std::max(worst, took);
        total += took;
        ++frames;
      } else {
        settleWorst = std::max(settleWorst, took);
      }
    }
  }
  run.reset();
  state.counters["block_frame_ms_mean"] = frames ? total / frames * 1000 : 0;
  state.counters["block_frame_ms_max"] = worst * 1000;
  state.counters["freeze_frame_ms_max"] = settleWorst * 1000;
}
BENCHMARK(BM_GalleryBuild100x20)->Iterations(3)->Unit(benchmark::kMillisecond);

void SteadyFrame(benchmark::State& state, std::unique_ptr<render::Renderer> renderer) {
  GalleryRun run(std::move(renderer));
  static_cast<void>(run.engine().LoadScene("Video"));
  while (!run.Built())
    run.engine().RunFrame();
  // Past the visibility checks' first round and the loading screen.
  run.engine().Advance(3);
  int visible = 0, all = 0;
  for (UIRemoteImage* image : run.engine().FindComponents<UIRemoteImage>()) {
    ++all;
    visible += image->IsVisible ? 1 : 0;
  }
  state.counters["images"] = all;
  state.counters["images_on_screen"] = visible;
  for (auto _ : state)
    run.engine().RunFrame();
}

void BM_GallerySteadyFrameNull(benchmark::State& state) {
  SteadyFrame(state, std::make_unique<render::NullRenderer>(render::Vec2{1920, 1080}));
}
BENCHMARK(BM_GallerySteadyFrameNull)->Unit(benchmark::kMillisecond);

void BM_GallerySteadyFrameSdlSoftware1280x720(benchmark::State& state) {
  auto renderer = render::SdlRenderer::CreateOffscreen(1280, 720);
  if (!renderer) {
    state.SkipWithError(renderer.message().c_str());
    return;
  }
  SteadyFrame(state, std::move(*renderer));
}
BENCHMARK(BM_GallerySteadyFrameSdlSoftware1280x720)->Unit(benchmark::kMillisecond);

// Frames while the gallery scrolls at a child's swipe speed (3,600 canvas units a second)
// from its start towards its end: the frame's own time, mean and worst, and the longest
// stretch of the run. With `pictures`, every picture is in the cache and comes back as the
// gallery passes (decoded off the main thread).
void ScrollFrames(benchmark::State& state, int groups, bool pictures,
                  std::unique_ptr<render::Renderer> renderer = nullptr) {
  if (!renderer) renderer = std::make_unique<render::NullRenderer>(render::Vec2{1920, 1080});
  GalleryRun run(std::move(renderer), groups);
  if (pictures) run.CachePictures();
  static_cast<void>(run.engine().LoadScene("Video"));
  while (!run.Built())
    run.engine().RunFrame();
  run.engine().Advance(3);
  GalleryPanel* gallery = GalleryPanel::Instance.Get();
  auto* content = gallery ? gallery->mainContent.Get() : nullptr;
  if (!content) {
    state.SkipWithError("no gallery");
    return;
  }
  // Canvas units: the view's own width, whatever the screen.
  const float end = -(content->SizeDelta().x - ui::RectTransform::Find(gallery->GetNode())->Rect().width);
  float x = 0;
  double worst = 0, total = 0;
  int frames = 0;
  size_t shownMost = 0;
  for (auto _ : state) {
    x -= 60;
    if (x < end) x = 0;
    content->SetAnchoredPosition({x, content->AnchoredPosition().y});
    const auto start = std::chrono::steady_clock::now();
    run.engine().RunFrame();
    const double took = Seconds(std::chrono::steady_clock::now() - start);
    worst = std::max(worst, took);
    total += took;
    ++frames;
    if (frames % 30 == 0) {
      size_t shown = 0;
      for (UIRemoteImage* image : run.engine().FindComponents<UIRemoteImage>())
        shown += image->downloadedTex ? 1 : 0;
      shownMost = std::max(shownMost, shown);
    }
  }
  state.counters["frame_ms_mean"] = frames ? total / frames * 1000 : 0;
  state.counters["frame_ms_max"] = worst * 1000;
  state.counters["pictures_held_most"] = static_cast<double>(shownMost);
  state.counters["items_built"] = static_cast<double>(gallery->Cells().BuiltCount());
}

void BM_GalleryScrollFrame1kVideos(benchmark::State& state) {
  ScrollFrames(state, 50, false);
}
BENCHMARK(BM_GalleryScrollFrame1kVideos)->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_GalleryScrollFrame20kVideos(benchmark::State& state) {
  ScrollFrames(state, 1000, false);
}
BENCHMARK(BM_GalleryScrollFrame20kVideos)->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_GalleryScrollPicturesBack2kVideos(benchmark::State& state) {
  ScrollFrames(state, kGroups, true);
}
BENCHMARK(BM_GalleryScrollPicturesBack2kVideos)->Iterations(1200)->Unit(benchmark::kMillisecond);

// The same with SDL's software renderer at 1280x720: the pictures' textures are made as they
// come back.
void BM_GalleryScrollPicturesBack2kVideosSdl1280x720(benchmark::State& state) {
  auto renderer = render::SdlRenderer::CreateOffscreen(1280, 720);
  if (!renderer) {
    state.SkipWithError(renderer.message().c_str());
    return;
  }
  ScrollFrames(state, kGroups, true, std::move(*renderer));
}
BENCHMARK(BM_GalleryScrollPicturesBack2kVideosSdl1280x720)
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

/*
 * Stands the video scene up without the app's start-up: the constructor wires the engine, UI
 * system, HTTP client and a loader node, and a test then hands that loader its catalogue.
 * SetCatalogue goes before LoadVideoScene, whose wait ends once the gallery holds groups. Virtual
 * time moves with the frames run, while worker threads need real time, so Run sleeps briefly
 * between frames. The HTTP client, the connectivity address and the loader's Instance are static,
 * so a new bench sets them again.
 */
#include "support/VideoSceneBench.h"

#include <chrono>
#include <thread>

#include "browsing/GalleryPanel.h"
#include "cache/FileManager.h"
#include "catalogue/VideoJsonManager.h"
#include "platform/render/NullRenderer.h"
#include "platform/services/image/Image.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/system/SystemActions.h"
#include "scenes/AppScenes.h"
#include "services/NewRemoteServices.h"

namespace lumora::test {

VideoSceneBench::VideoSceneBench(std::unique_ptr<render::Renderer> renderer) {
  if (!renderer) renderer = std::make_unique<render::NullRenderer>(Vec2{1920, 1080});
  ui_ = std::make_unique<ui::UiSystem>(engine(), std::move(renderer));
  static_cast<void>(Settings::Global().Set("NETWORK_REACHABILITY", std::string("reachable")));
  FileManager::SetHttpClient(&harness_.Client());
  server().SetBody("/online", "yes");
  SetOnline(true);
  system::ResetQuitRequest();
  scenes::RegisterAppScenes(engine());
  // The loader holds the catalogue that SetCatalogue gives it, so it is marked persistent to
  // outlast the later change to the scene "Video".
  loaderNode_ = Node::Create("Loader");
  loaderNode_->MarkPersistent();
  loaderNode_->AddComponent<VideoJsonManager>();
  engine().RunFrame();
}

VideoSceneBench::~VideoSceneBench() {
  system::ResetQuitRequest();
}

// Green rises from left to right, 0.4 at x = 0 and 0.65 at x = 32 of 64, so the picture is not one
// flat colour. The product is taken in float before the division, so nothing is truncated.
std::string VideoSceneBench::Png(int width, int height) {
  Image image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x)
      image.Set(x, y, {0.9f, 0.4f + 0.5f * x / width, 0.3f, 1});
  }
  auto png = EncodePng(image);
  return png ? *png : std::string();
}

void VideoSceneBench::SetOnline(bool online) {
  // An address the server does not serve answers 404: offline.
  NewRemoteServices::INTERNET_CHECK_URL = server().Url(online ? "/online" : "/offline-check");
}

// Numbers run from zero: {2, 1} gives groups 0 and 1, with /g0/v0, /g0/v1 and /g1/v0 each served
// as .png and .mp4. The mp4 bodies are 64 KiB of one letter, enough to download but not to decode.
VideoCollection VideoSceneBench::MakeCatalogue(const std::vector<int>& videos,
                                               std::vector<int> withoutIcon) {
  VideoCollection catalogue;
  catalogue.Rhymes.emplace();
  const std::string thumb = Png(64, 36), header = Png(72, 100), icon = Png(40, 40);
  for (size_t g = 0; g < videos.size(); ++g) {
    VideoGroup group;
    const std::string prefix = "/g" + std::to_string(g);
    group.GroupName = "Group " + std::to_string(g);
    group.GroupThumbnail = server().Url(prefix + "/header.png");
    server().SetBody(prefix + "/header.png", header);
    if (std::find(withoutIcon.begin(), withoutIcon.end(), static_cast<int>(g)) ==
        withoutIcon.end()) {
      group.GroupIcon = server().Url(prefix + "/icon.png");
      server().SetBody(prefix + "/icon.png", icon);
    }
    for (int v = 0; v < videos[g]; ++v) {
      VideoData video;
      const std::string name = prefix + "/v" + std::to_string(v);
      video.VideoName = "Video " + std::to_string(g) + "-" + std::to_string(v);
      video.UploadDate = "1700000000";
      video.ThumbnailUrl = server().Url(name + ".png");
      video.VideoUrl = server().Url(name + ".mp4");
      server().SetBody(name + ".png", thumb);
      server().SetBody(name + ".mp4", std::string(64 * 1024, 'v'));
      group.VideosList.push_back(video);
    }
    catalogue.Rhymes->push_back(group);
  }
  return catalogue;
}

void VideoSceneBench::SetCatalogue(const VideoCollection& catalogue) {
  auto* loader = loaderNode_->GetComponent<VideoJsonManager>();
  VideoJsonManager::Instance = loader;
  loader->UseCatalogue(catalogue);
  // One entry goes in for each group, iconless ones too, so positions follow the group order.
  for (const VideoGroup& group : *loader->rootObject.Rhymes)
    loader->GroupIconsUrl.push_back(group.GroupIcon);
  loader->AllScrollerValue.assign(1, 0.f);
}

bool VideoSceneBench::LoadVideoScene(double seconds) {
  if (!engine().LoadScene("Video")) return false;
  return RunUntil(
      [] {
        GalleryPanel* gallery = GalleryPanel::Instance.Get();
        return gallery && !gallery->IsBuilding() && !gallery->InVideoGroups().empty();
      },
      seconds);
}

void VideoSceneBench::Run(double seconds) {
  // Adding 0.5 rounds to the nearest frame: at 60 frames a second 0.33 s is 19.8, which gives 20
  // rather than 19.
  const int frames = static_cast<int>(seconds * engine().FrameRate() + 0.5);
  for (int i = 0; i < frames; ++i) {
    engine().RunFrame();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
}

void VideoSceneBench::Tap(Node* node) {
  auto* rect = node ? ui::RectTransform::Find(node) : nullptr;
  if (!rect) return;
  // Taken once, before the press, so the release lands on the same point even if the press moves
  // the node.
  const Vec2 centre = rect->WorldRect().Center();
  ui_->Queue(ui::InputEvent::Pointer(ui::InputEvent::Type::PointerDown, centre));
  engine().RunFrame();
  ui_->Queue(ui::InputEvent::Pointer(ui::InputEvent::Type::PointerUp, centre));
  engine().RunFrame();
}

void VideoSceneBench::TapPath(const std::string& path) {
  Tap(ui_->ResolvePath(path));
}

}  // namespace lumora::test

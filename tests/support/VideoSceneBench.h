// VideoSceneBench: the video scene on the virtual clock, as a test drives it. A service
// harness (loopback server, HTTP client polled every frame, fresh app directories) with a
// preference store, a UI system on the null renderer (1920x1080 unless given), and a
// catalogue made of groups whose pictures and videos the loopback server serves. The
// connectivity check asks the loopback server, so SetOnline(false) makes the app offline.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "catalogue/VideoCollection.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UiSystem.h"
#include "support/AppStorage.h"
#include "support/ServiceHarness.h"

class VideoJsonManager;

namespace lumora::test {

class VideoSceneBench {
 public:
  explicit VideoSceneBench(std::unique_ptr<render::Renderer> renderer = nullptr);
  ~VideoSceneBench();

  Engine& engine() { return harness_.GetEngine(); }
  ui::UiSystem& ui() { return *ui_; }
  LoopbackServer& server() { return harness_.Server(); }
  ServiceHarness& harness() { return harness_; }

  // A catalogue of `videos[g]` videos in group g; every address is served (pictures as
  // PNGs, videos as small bodies). Group g has an icon unless `withoutIcon` names it.
  VideoCollection MakeCatalogue(const std::vector<int>& videos, std::vector<int> withoutIcon = {});
  // Hands the catalogue to the loader, as the start-up would before loading the scene.
  void SetCatalogue(const VideoCollection& catalogue);
  // Builds the scene "Video" and runs frames until its gallery is built (or `seconds`).
  bool LoadVideoScene(double seconds = 10);
  void SetOnline(bool online);

  // Runs frames for `seconds` of virtual time, sleeping a little so workers get on.
  void Run(double seconds);
  bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
    return harness_.RunUntil(done, seconds);
  }
  // Taps the centre of a node, through the input queue (press, then release a frame later).
  void Tap(Node* node);
  void TapPath(const std::string& path);

  static std::string Png(int width, int height);

 private:
  ServiceHarness harness_;
  AppStorage storage_;
  std::unique_ptr<ui::UiSystem> ui_;
  Node* loaderNode_ = nullptr;
};

}  // namespace lumora::test

// A drag of the gallery, the favourites grid or the filmstrip sparkles at the finger and
// plays the drag sound, in the video scene as the child meets it (the sound device is SDL's
// dummy driver; clips still play for their length).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "audio/AudioController.h"
#include "audio/ParticleController.h"
#include "audio/SoundLibrary.h"
#include "browsing/VideoSystemPanel.h"
#include "catalogue/VideoJsonManager.h"
#include "platform/runtime/Engine.h"
#include "platform/services/audio/Audio.h"
#include "platform/ui/RectTransform.h"
#include "playback/VideoPanel.h"
#include "playback/VideoPlayerDataManager.h"
#include "scenes/EffectTemplates.h"
#include "support/VideoSceneBench.h"
#include "ui/NodePaths.h"

namespace {

using lumora::Node;
using lumora::Vec2;
using lumora::test::VideoSceneBench;
namespace ui = lumora::ui;

// Drags three lists in one loaded video scene and checks that each drag starts a sound and adds an
// active "drag" node under the particle controller. The fixture attaches a deviceless audio
// engine, makes its sound library current and registers the effect templates before the scene
// loads, and takes the scene's audio controller afterwards. The test opens a list, silences what
// is playing, counts the sparkles, drags, and checks both effects before lifting the finger.
class DragFeedback : public ::testing::Test {
 protected:
  void SetUp() override {
    auto audio = lumora::Audio::Create(lumora::AudioDevice::None);
    ASSERT_TRUE(audio.ok()) << audio.message();
    audio_ = std::move(*audio);
    audio_->AttachTo(bench_.engine());
    auto library = SoundLibrary::Load(*audio_);
    ASSERT_TRUE(library.ok()) << library.message();
    library_ = std::move(*library);
    library_->MakeCurrent();
    scenes::RegisterEffectTemplates(bench_.engine());
    bench_.SetCatalogue(bench_.MakeCatalogue({12, 3}));
    ASSERT_TRUE(bench_.LoadVideoScene());
    bench_.Run(1.5);
    sounds_ = VideoPlayerDataManager::Instance()->GetNode()->GetComponent<AudioController>();
    ASSERT_NE(sounds_, nullptr);
  }

  // Leaves the finger down, so the caller can check the effects mid-drag and must call Release
  // itself. Each of the six moves gets its own frame: a drag by -400 goes about -67 a step and
  // ends at exactly -400.
  void Drag(Vec2 from, Vec2 by) {
    bench_.ui().Queue(ui::InputEvent::Pointer(ui::InputEvent::Type::PointerDown, from));
    bench_.engine().RunFrame();
    for (int step = 1; step <= 6; ++step) {
      bench_.ui().Queue(
          ui::InputEvent::Pointer(ui::InputEvent::Type::PointerMove, from + by * (step / 6.f)));
      bench_.engine().RunFrame();
    }
  }
  void Release(Vec2 at) {
    bench_.ui().Queue(ui::InputEvent::Pointer(ui::InputEvent::Type::PointerUp, at));
    bench_.engine().RunFrame();
  }
  // Counts by the node's own active flag, so "drag" nodes that are switched off add nothing.
  int Sparkles() {
    int shown = 0;
    for (const auto& child : ParticleController::Instance()->GetNode()->Children())
      shown += child->Name() == "drag" && child->ActiveSelf() ? 1 : 0;
    return shown;
  }
  // An unresolved path gives {-1, -1}, which the test's check for a positive x turns into a
  // failure.
  Vec2 Centre(const std::string& path) {
    Node* n = bench_.ui().ResolvePath(path);
    return n ? ui::RectTransform::Find(n)->WorldRect().Center() : Vec2{-1, -1};
  }

  // Members are destroyed in reverse order, so the library goes before the audio it was loaded
  // from, and the bench with its engine goes last.
  VideoSceneBench bench_;
  std::unique_ptr<lumora::Audio> audio_;
  std::unique_ptr<SoundLibrary> library_;
  AudioController* sounds_ = nullptr;
};

TEST_F(DragFeedback, TheGalleryTheGridAndTheFilmstripSparkleAndSound) {
  struct Case {
    const char* list;
    std::function<void()> open;
    // Empty for the filmstrip, whose first item is looked up through the panel instead.
    std::string from;  // a node the drag starts on
    Vec2 by;
  };
  const Case cases[] = {
      {"the gallery",
       [] {},
       std::string(node_paths::kGalleryContentPath) + "/Group_0/Header",
       {-400, 0}},
      {"the favourites grid",
       [&] {
         bench_.TapPath(node_paths::kHeartPath);
         bench_.Run(0.6);
         bench_.TapPath(std::string(node_paths::kVideoGridTabsPath) + "/All");
         bench_.Run(0.6);
       },
       std::string(node_paths::kVideoGridListPath) + "/0",
       {0, 300}},
      {"the filmstrip",
       [&] {
         bench_.engine().FindComponent<VideoSystemPanel>()->EnableUi();
         const VideoGroup& g = VideoJsonManager::Instance->rootObject.Rhymes->front();
         bench_.engine().FindComponent<VideoSystemPanel>()->ReadyVideoPlayer(
             g.VideosList[0].VideoUrl, g.VideosList, g.VideosList[0], g.GroupName);
         bench_.Run(1.5);
       },
       "",
       {-300, 0}},
  };
  // The cases share one scene, so each starts from the screen the one before left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    c.open();
    bench_.Run(1);
    // Without this, a sound still playing from opening the list could pass for the drag's.
    sounds_->StopAudio();
    const int before = Sparkles();
    Vec2 from = c.from.empty() ? Vec2{} : Centre(c.from);
    if (c.from.empty()) {
      // The filmstrip's first item, wherever the panel put it.
      auto* panel = bench_.engine().FindComponent<VideoPanel>();
      ASSERT_TRUE(panel && panel->FilmStripScrollable);
      const auto& items = panel->FilmStripScrollable->GetContents();
      ASSERT_FALSE(items.empty());
      from = ui::RectTransform::Find(items.front()->GetNode())->WorldRect().Center();
    }
    ASSERT_GT(from.x, 0);
    Drag(from, c.by);
    EXPECT_TRUE(sounds_->IsPlaying()) << "the drag sound";
    bench_.engine().Advance(0.1);
    EXPECT_GT(Sparkles(), before) << "the sparkle at the finger";
    // Lifts where the last move ended, so the release adds no movement.
    Release(from + c.by);
    bench_.Run(1);
  }
}

}  // namespace

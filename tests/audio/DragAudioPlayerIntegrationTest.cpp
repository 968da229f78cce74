// A drag of a sounding list, through the event system, on the dummy audio driver.
#include <gtest/gtest.h>

#include <memory>

#include "audio/AudioController.h"
#include "audio/DragAudioPlayer.h"
#include "audio/ParticleController.h"
#include "audio/SceneAudio.h"
#include "audio/SoundLibrary.h"
#include "audio/SoundNames.h"
#include "platform/services/audio/Audio.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ScrollView.h"
#include "scenes/EffectTemplates.h"
#include "support/AppStorage.h"
#include "support/UiFixture.h"

namespace {

using lumora::Node;
namespace ui = lumora::ui;

// The fixture joins a UI bench, which turns presses and moves into drags, with the real sound
// library and effect templates. Tests build a list with MakeList, drag it, and look at the
// controller's source or at the effect nodes under ParticleController.
class SoundingList : public ::testing::Test {
 protected:
  // The order matters: the library loads its clips through the Audio, and it is made current
  // before a test asks for the app's sound list.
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
  }

  // A horizontal list filling the screen's middle, with content wider than it.
  template <typename List>
  List* MakeList() {
    // The content is 1800 wider than the view, so there is room to scroll sideways. The list
    // component comes last, when the scroll view and its content are already in place.
    Node* node = bench_.Box("List", nullptr, {0, 0}, {1200, 400});
    node->AddComponent<ui::Image>();  // the touch target
    auto* view = node->AddComponent<ui::ScrollView>();
    Node* content = bench_.Box("Content", node, {0, 0}, {3000, 400});
    view->SetContent(ui::RectTransform::Of(content));
    return node->AddComponent<List>();
  }

  lumora::test::AppStorage storage_;  // the save record's sound switch
  lumora::test::UiBench bench_;
  std::unique_ptr<lumora::Audio> audio_;
  std::unique_ptr<SoundLibrary> library_;
};

TEST_F(SoundingList, ADragStartSparklesAtTheFingerAndPlaysTheQuietDragSound) {
  auto* list = MakeList<DragAudioPlayer>();
  auto* controller = Node::Create("Sounds")->AddComponent<AudioController>();
  controller->audioData = scenes::AppSoundList();
  list->audioController = controller;

  bench_.Press({900, 540});
  // The finger stays down after this move, so the checks below see a drag still under way.
  bench_.MoveTo({800, 540});
  ASSERT_TRUE(controller->IsPlaying());
  const auto levels = controller->AudioSource()->Levels();
  ASSERT_EQ(levels.size(), 1u);
  EXPECT_LT(levels[0], 1) << "the drag sound plays under the others";
  EXPECT_FLOAT_EQ(controller->AudioSource()->Volume(), 1);

  bench_.engine().Advance(0.15);
  Node* sparkle = nullptr;
  for (const auto& child : ParticleController::Instance()->GetNode()->Children()) {
    // The name alone is not enough: an inactive node of the same name is not a sparkle that shows.
    if (child->Name() == "drag" && child->ActiveSelf()) sparkle = child.get();
  }
  ASSERT_NE(sparkle, nullptr) << "no sparkle";
  // The press was at 900 and the finger is now at 800. A tolerance of 60 tells the two apart, so a
  // sparkle left at the press point fails.
  EXPECT_NEAR(sparkle->Position().x, 800, 60) << "not at the finger";
  bench_.Release({700, 540});
}

TEST_F(SoundingList, WhatADragDoesWithoutAControllerOrEffects) {
  Node* holder = ParticleController::Instance()->GetNode();
  // Running effects are added beside what the holder already has, so every later check compares
  // with this starting count.
  const size_t templates = holder->ChildCount();

  // The sounding list sparkles even without a controller.
  MakeList<DragAudioPlayer>();
  bench_.Drag({900, 540}, {600, 540}, 4);
  // Four moves make one drag and so one sparkle, not one for each move. A second later it has
  // removed itself.
  EXPECT_EQ(holder->ChildCount(), templates + 1);
  bench_.engine().Advance(1);
  ASSERT_EQ(holder->ChildCount(), templates);

  // Any list raises its drag hook, which the scene wiring may give a sound.
  auto* plain = MakeList<UIScrollable>();
  auto* controller = Node::Create("Sounds")->AddComponent<AudioController>();
  controller->audioData = scenes::AppSoundList();
  int drags = 0;
  // The Ref is tested before use, because the hook belongs to the list and could be raised after
  // the controller has gone.
  plain->onDragStarted.Add([&drags, sounds = lumora::Ref<AudioController>(controller)] {
    ++drags;
    if (sounds) sounds->PlayAudioByTag(SoundNames::Drag);
  });
  bench_.Drag({900, 540}, {600, 540}, 4);
  EXPECT_EQ(drags, 1);
  EXPECT_TRUE(controller->IsPlaying());
  EXPECT_EQ(holder->ChildCount(), templates) << "a plain list does not sparkle";
  bench_.engine().Advance(1);

  // No "drag" effect: nothing shows and nothing fails.
  ParticleController::Instance()->Particles.clear();
  bench_.Drag({900, 540}, {600, 540}, 4);
  EXPECT_EQ(holder->ChildCount(), templates);
}

}  // namespace

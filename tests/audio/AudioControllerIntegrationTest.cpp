// The audio components on the real mixer (SDL's dummy driver) and the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioController.h"
#include "audio/AudioEnvironment.h"
#include "audio/BackgroundMusicManager.h"
#include "audio/ButtonClickAudio.h"
#include "audio/ClipSynth.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"
#include "platform/services/audio/Audio.h"
#include "storage/LocalDataManager.h"
#include "support/AppStorage.h"

namespace {

using lumora::Engine;
using lumora::Node;

// An engine on the virtual clock (60 frames a second) with the run's Audio attached.
class AudioBench : public ::testing::Test {
 protected:
  // The components read the name of the scene in use, so empty scenes under the names they test
  // for are enough. The Audio is attached to the engine before the first scene loads, and every
  // test starts in "Video", where neither the splash rule nor the tracing game rule applies.
  void SetUp() override {
    auto created = lumora::Audio::Create(lumora::AudioDevice::None);
    ASSERT_TRUE(created.ok()) << created.message();
    audio_ = std::move(*created);
    audio_->AttachTo(engine_);
    engine_.RegisterScene("Splash", [](lumora::Scene&) {});
    engine_.RegisterScene("Video", [](lumora::Scene&) {});
    engine_.RegisterScene("TracingGame", [](lumora::Scene&) {});
    ASSERT_TRUE(engine_.LoadScene("Video"));
  }

  // The save record's switch, as the settings would set it.
  static void SetLayer(EAudioLayer layer, bool on) {
    LocalDataManager::Instance()->SaveData.AudioLayerToggle[layer] = on;
  }

  // A soft tone of exactly `seconds`.
  std::shared_ptr<lumora::AudioClip> Clip(double seconds, const std::string& name = "tone") {
    // Rounding instead of truncating keeps a product just below a whole number from losing a
    // sample.
    std::vector<float> samples(static_cast<size_t>(std::lround(seconds * synth::kSampleRate)));
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = 0.3f * static_cast<float>(std::sin(i * 0.05));
    // The samples go through the WAV encoder and the real loader, so the mixer gets a clip by the
    // same route as encoded data. `wav` stays alive until the load has returned.
    const auto wav = synth::EncodeWav(samples);
    auto clip = audio_->LoadClip(wav.data(), wav.size(), name);
    // An ASSERT cannot be used in a function that returns a value, so a failed load is recorded
    // here and the caller gets an entry without a clip.
    EXPECT_TRUE(clip.ok()) << clip.message();
    return clip.ok() ? *clip : nullptr;
  }

  static AudioComponent Entry(std::string tag, std::shared_ptr<lumora::AudioClip> clip,
                              float volume = 1) {
    AudioComponent entry;
    entry.CustomTriggerTag = std::move(tag);
    entry.ClipToPlay = std::move(clip);
    entry.Volume = volume;
    return entry;
  }

  // Each call makes a new node with a list of its own, in the order given, so a row of a table
  // never sees the sounds of the row before. The pointer is borrowed: the node owns the
  // controller.
  AudioController* Controller(std::vector<AudioComponent> entries) {
    auto* controller = Node::Create("Screen")->AddComponent<AudioController>();
    controller->audioData = std::make_shared<AudioComponentData>();
    controller->audioData->audioFiles = std::move(entries);
    return controller;
  }

  // Members are destroyed in reverse order: the Audio goes first, then the engine with its nodes,
  // and the storage last. Components must therefore cope with being torn down after the Audio is
  // gone.
  lumora::test::AppStorage storage_;
  Engine engine_{lumora::ClockKind::Virtual};
  std::unique_ptr<lumora::Audio> audio_;
};

// --- AudioController ---

TEST_F(AudioBench, TriggeringCutsOffWhatPlaysWhenTheListHasTwoTaggedEntries) {
  struct Case {
    const char* name;
    bool secondTagged;  // the list's second entry has a tag
    bool soundOn;       // for the second trigger
    const char* second;
    bool firstStillPlays;
    int completionsSoFar;  // of the second trigger, 0.4 s on
  };
  // In each row "A" lasts 1.0 s and the second entry 0.2 s. "B" is over 0.4 s after its trigger,
  // so it has completed once; an unknown tag or a switched-off sound completes without playing. In
  // the last row "A" is triggered twice and both plays still run, so nothing has completed yet.
  const Case cases[] = {
      {"a second sound cuts the first", true, true, "B", false, 1},
      {"an unknown tag still cuts", true, true, "nothing", false, 1},
      {"sounds off still cut", true, false, "B", false, 1},
      {"one tagged entry: sounds overlap", false, true, "A", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first trigger must be heard in every row, and the third row leaves the switch off for
    // the next one.
    SetLayer(EAudioLayer::Sound, true);
    auto* controller =
        Controller({Entry("A", Clip(1.0)), Entry(c.secondTagged ? "B" : "", Clip(0.2))});
    controller->TriggerAudio("A");
    engine_.Advance(0.1);
    SetLayer(EAudioLayer::Sound, c.soundOn);
    int completions = 0;
    controller->TriggerAudio(c.second, [&] { ++completions; });
    // Past the short sound, well inside the long one.
    engine_.Advance(0.4);
    // At 0.5 s only the 1.0 s sound can still be playing, so this tells whether the first sound
    // survived, whatever the second trigger did.
    EXPECT_EQ(controller->IsPlaying(), c.firstStillPlays);
    EXPECT_EQ(completions, c.completionsSoFar);
    controller->StopAudio();
    engine_.Tweens().KillAll();  // a pending completion must not outlive `completions`
  }
}

TEST_F(AudioBench, TheCompletionRunsAfterTheClipOrAtOnceWhenNothingPlays) {
  struct Case {
    const char* name;
    const char* tag;
    bool soundOn;
    bool atOnce;
  };
  const Case cases[] = {
      {"a sound completes after its length", "half", true, false},
      {"an unknown tag completes at once", "missing", true, true},
      {"an entry without a clip completes at once", "empty", true, true},
      {"sounds off complete at once", "half", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The switch is read when the sound is triggered, so it is set before that in each row.
    SetLayer(EAudioLayer::Sound, c.soundOn);
    auto* controller = Controller({Entry("half", Clip(0.5)), Entry("empty", nullptr)});
    bool done = false;
    controller->TriggerAudio(c.tag, [&] { done = true; });
    EXPECT_EQ(done, c.atOnce);
    if (c.atOnce) {
      EXPECT_FALSE(controller->IsPlaying());
      // With nothing playing there is no later moment to check; the completion has already run
      // inside TriggerAudio.
      continue;
    }
    EXPECT_TRUE(controller->IsPlaying());
    // The two steps bracket the clip's end: at 0.45 s the 0.5 s sound must still be waiting, at
    // 0.55 s it must be done. The margin is three frames on either side.
    engine_.Advance(0.45);
    EXPECT_FALSE(done);
    engine_.Advance(0.1);
    EXPECT_TRUE(done);
    EXPECT_FALSE(controller->IsPlaying());
  }
  // Without a completion nothing is left waiting either.
  Controller({Entry("half", Clip(0.5))})->TriggerAudio("half");
  engine_.Advance(1);
}

TEST_F(AudioBench, PlayingByTagUsesTheEntrysVolumeAndLeavesTheSourcesAlone) {
  struct Case {
    const char* name;
    float entryVolume;
    float heard;
  };
  // Only volumes above 0 are taken as they are; 0 and -2 both give full volume, so an entry cannot
  // be muted through its volume.
  const Case cases[] = {
      {"its own volume", 0.3f, 0.3f},
      {"0 counts as 1", 0.0f, 1.0f},
      {"below 0 counts as 1", -2.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* controller =
        Controller({Entry("click", Clip(0.3)), Entry("drag", Clip(0.3), c.entryVolume)});
    controller->PlayAudioByTag("drag");
    // Levels() has one value per sound now playing, so its size is asserted before the first is
    // read. The entry's volume belongs to that one play and not to the source.
    ASSERT_EQ(controller->AudioSource()->Levels().size(), 1u);
    EXPECT_FLOAT_EQ(controller->AudioSource()->Levels()[0], c.heard);
    // A quiet drag sound does not make the next sound quiet.
    EXPECT_FLOAT_EQ(controller->AudioSource()->Volume(), 1);
    controller->TriggerAudio("click");
    // The newest sound is last in the levels, so this reads the click's own level and not the
    // drag's.
    EXPECT_FLOAT_EQ(controller->AudioSource()->Levels().back(), 1);
    controller->StopAudio();
  }
}

TEST_F(AudioBench, PlayingByTagIsSilentWhenSoundsAreOffOrInTheTracingGame) {
  auto* controller = Controller({Entry("drag", Clip(0.3))});
  SetLayer(EAudioLayer::Sound, false);
  controller->PlayAudioByTag("drag");
  EXPECT_FALSE(controller->IsPlaying());
  SetLayer(EAudioLayer::Sound, true);
  controller->PlayAudioByTag("unknown");
  EXPECT_FALSE(controller->IsPlaying());

  // The switch is on again and the tag is in the list, so the scene alone can keep this sound
  // silent. The controller is made anew in the scene just loaded.
  ASSERT_TRUE(engine_.LoadScene("TracingGame"));
  controller = Controller({Entry("drag", Clip(0.3))});
  controller->PlayAudioByTag("drag");
  EXPECT_FALSE(controller->IsPlaying());
}

TEST_F(AudioBench, LengthsAndLookupsFollowTheListsOrder) {
  auto* controller =
      Controller({Entry("twice", Clip(0.25)), Entry("twice", Clip(0.75)), Entry("empty", nullptr)});
  // The tolerance allows for a length made of whole samples. With 0.25 s and 0.75 s under the same
  // tag, taking the last entry or adding them up would fail clearly.
  EXPECT_NEAR(controller->GetAudioLength("twice"), 0.25, 1e-3);  // the first entry wins
  EXPECT_EQ(controller->GetAudioLength("unknown"), 0);
  EXPECT_EQ(controller->GetAudioLength("empty"), 0);
  EXPECT_EQ(controller->GetAudioLength("Twice"), 0) << "tags are case-sensitive";
  EXPECT_EQ(controller->audioData->GetAudioNameTag("twice"), "twice");
  EXPECT_EQ(controller->audioData->GetAudioNameTag("unknown"), "");

  // A controller without a list plays nothing and completes at once.
  auto* bare = Node::Create("Bare")->AddComponent<AudioController>();
  bool done = false;
  // `audioData` is null here. Callers may wait for the completion, so it has to run even when
  // there is no list to search.
  bare->TriggerAudio("twice", [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(bare->GetAudioLength("twice"), 0);
  bool stopped = false;
  // StopAudio runs its completion before it returns, even when nothing was playing.
  bare->StopAudio([&] { stopped = true; });
  EXPECT_TRUE(stopped);
  // The source is the node's own, made once.
  EXPECT_EQ(bare->AudioSource(), bare->GetNode()->GetComponent<lumora::AudioSourceComponent>());
  EXPECT_EQ(bare->GetNode()->GetComponents<lumora::AudioSourceComponent>().size(), 1u);
}

// --- BackgroundMusicManager ---

TEST_F(AudioBench, TheMusicPlaysOutsideTheSplashAndIsNotRestarted) {
  BackgroundMusicManager* music = BackgroundMusicManager::Instance();
  music->bgAudioClip = Clip(1.0, "music");
  // Not looping here, so that a restart would show as a longer play.
  music->audioSource->SetLoop(false);
  music->PlayAudio();
  EXPECT_TRUE(music->audioSource->IsPlaying());
  engine_.Advance(0.6);
  // The clip is 1.0 s long. Left alone it ends before the check at 1.1 s; started again at 0.6 s
  // it would play on until 1.6 s.
  music->PlayAudio();
  engine_.Advance(0.5);
  EXPECT_FALSE(music->audioSource->IsPlaying()) << "PlayAudio restarted the music";

  ASSERT_TRUE(engine_.LoadScene("Splash"));
  music->PlayAudio();
  EXPECT_FALSE(music->audioSource->IsPlaying()) << "music on the splash";
  // The next scene starts it through the scene change.
  ASSERT_TRUE(engine_.LoadScene("Video"));
  // Nobody called PlayAudio after this load, so the manager itself reacts to the change of scene.
  EXPECT_TRUE(music->audioSource->IsPlaying());
  // Music off: the next scene change stops it, and PlayAudio does nothing.
  SetLayer(EAudioLayer::Music, false);
  ASSERT_TRUE(engine_.LoadScene("TracingGame"));
  EXPECT_FALSE(music->audioSource->IsPlaying());
  music->PlayAudio();
  EXPECT_FALSE(music->audioSource->IsPlaying());
  SetLayer(EAudioLayer::Music, true);
  // The test changes the record directly, then OnValueChange makes the manager read it again and
  // start at once, without a scene change. The tracing game silences PlayAudioByTag but not the
  // music.
  music->OnValueChange();
  EXPECT_TRUE(music->audioSource->IsPlaying());
  music->StopAudio();
  EXPECT_FALSE(music->audioSource->IsPlaying());
}

TEST_F(AudioBench, TheMusicManagerLivesOnItsOwnNodeAcrossScenesAndLoops) {
  BackgroundMusicManager* music = BackgroundMusicManager::Instance();
  music->bgAudioClip = Clip(0.5, "music");
  music->PlayAudio();
  Node* node = music->GetNode();
  EXPECT_EQ(node->Name(), "BackgroundMusicManager");
  ASSERT_NE(node->Parent(), nullptr);
  EXPECT_EQ(node->Parent()->Name(), "PersistantSingletons");
  EXPECT_TRUE(node->IsPersistent());

  ASSERT_TRUE(engine_.LoadScene("TracingGame"));
  // Two seconds are four lengths of the 0.5 s clip, so music still playing here has looped, and
  // the scene change has not ended it.
  engine_.Advance(2);
  EXPECT_EQ(BackgroundMusicManager::Instance(), music);
  EXPECT_TRUE(music->audioSource->IsPlaying()) << "the loop ended";

  // A second manager that a scene brings is deleted; the first keeps playing.
  Node::Create("Copy")->AddComponent<BackgroundMusicManager>();
  // The copy's removal is checked after two frames, not straight after AddComponent, since a node
  // is not gone at once.
  engine_.RunFrames(2);
  EXPECT_EQ(engine_.FindComponents<BackgroundMusicManager>().size(), 1u);
  EXPECT_TRUE(music->audioSource->IsPlaying());
}

// --- ButtonClickAudio ---

TEST_F(AudioBench, AButtonsSoundPlaysForItsLengthAndEachClickRestartsTheWait) {
  Node* node = Node::Create("Play");
  auto* click = node->AddComponent<ButtonClickAudio>();
  click->clipToBePlayed = Clip(0.5, "pop");
  // The test adds neither a button nor a source to the node; both must be in place after the first
  // frame.
  engine_.RunFrames(1);
  ASSERT_TRUE(click->button);
  ASSERT_TRUE(click->audioSource);
  EXPECT_FALSE(click->audioSource->Enabled()) << "enabled before any click";

  click->button->onClick.Invoke();
  EXPECT_TRUE(click->audioSource->Enabled());
  EXPECT_TRUE(click->audioSource->IsPlaying());
  // Clicks fall at 0 s and 0.3 s. At 0.6 s the first wait (to 0.5 s) would already have disabled
  // the source, so the second click must have replaced it; its own wait ends at 0.8 s, before the
  // last check at 0.85 s.
  engine_.Advance(0.3);
  click->button->onClick.Invoke();  // a second, rapid click
  engine_.Advance(0.3);             // the first click's wait is over, not the second's
  EXPECT_TRUE(click->audioSource->Enabled());
  EXPECT_TRUE(click->audioSource->IsPlaying());
  engine_.Advance(0.25);
  EXPECT_FALSE(click->audioSource->Enabled());
  EXPECT_FALSE(click->audioSource->IsPlaying());

  SetLayer(EAudioLayer::Sound, false);
  click->button->onClick.Invoke();
  EXPECT_FALSE(click->audioSource->IsPlaying());
}

TEST_F(AudioBench, TheCloseButtonStopsThePlayerOnlyOnTheVideoScene) {
  int stops = 0;
  // The component takes ownership of its stop object, so the count is kept outside, in a local
  // that both objects refer to.
  struct CountingStop final : ButtonClickAudio::PlayerStop {
    explicit CountingStop(int& stops) : stops(stops) {}
    void StopMediaPlayer() override { ++stops; }
    int& stops;
  };
  Node* close = Node::Create(ButtonClickAudio::CLOSE_BTN);
  auto* closeAudio = close->AddComponent<ButtonClickAudio>();
  auto* otherAudio = Node::Create("Next")->AddComponent<ButtonClickAudio>();

  closeAudio->StopAudioOnBackBtnClicked();  // nothing wired: nothing to stop, no fault
  closeAudio->Connect(std::make_unique<CountingStop>(stops));
  otherAudio->Connect(std::make_unique<CountingStop>(stops));
  closeAudio->StopAudioOnBackBtnClicked();
  otherAudio->StopAudioOnBackBtnClicked();
  // Both buttons are wired, so the node's name alone decides: the close button counts once, "Next"
  // and the earlier unwired call add nothing.
  EXPECT_EQ(stops, 1);
  // Outside the video scene a close button stops nothing.
  ASSERT_TRUE(engine_.LoadScene("Splash"));
  closeAudio = Node::Create(ButtonClickAudio::CLOSE_BTN)->AddComponent<ButtonClickAudio>();
  closeAudio->Connect(std::make_unique<CountingStop>(stops));
  // Name and wiring are the same as before; only the scene differs, so the count must stay at 1.
  closeAudio->StopAudioOnBackBtnClicked();
  EXPECT_EQ(stops, 1);
}

TEST_F(AudioBench, TheMasterVolumeIsClampedAndASourceWithoutAudioIsSilent) {
  audio_->SetMasterVolume(0.25f);
  EXPECT_FLOAT_EQ(audio_->MasterVolume(), 0.25f);
  audio_->SetMasterVolume(4);
  EXPECT_FLOAT_EQ(audio_->MasterVolume(), 1);
  EXPECT_EQ(lumora::Audio::Current(), audio_.get());

  // The clip has to be loaded while the Audio exists; the shared pointer then keeps it past the
  // reset.
  auto clip = Clip(0.5);
  audio_.reset();
  EXPECT_EQ(lumora::Audio::Current(), nullptr);
  auto* source = Node::Create("Lonely")->AddComponent<lumora::AudioSourceComponent>();
  source->SetClip(clip);
  source->Play();
  EXPECT_FALSE(source->IsPlaying());
}

}  // namespace

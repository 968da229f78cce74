// Audio on the real SDL_mixer; the test main selects SDL's dummy driver, as on CI.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"
#include "platform/services/audio/Audio.h"
#include "platform/services/audio/AudioSourceComponent.h"

namespace lumora {
namespace {

std::string Fixture(const std::string& name) {
  return std::string(LUMORA_MEDIA_FIXTURES) + "/" + name;
}

// A file that cannot be opened gives an empty vector rather than an error, so the mistake shows
// only when the bytes are used.
std::vector<char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An Audio service timed by a hand-driven clock.
class AudioTest : public testing::Test {
 protected:
  void SetUp() override {
    auto created = Audio::Create(AudioDevice::None);
    ASSERT_TRUE(created.ok()) << created.message();
    audio_ = std::move(created.value());
    // The clock reads now_ afresh on each call, so a test moves audio time by adding to now_ and
    // never has to sleep.
    audio_->SetClock([this] { return now_; });
  }
  // A failed load is recorded without ending the test and gives null, so a caller that
  // dereferences the clip must check it first.
  std::shared_ptr<AudioClip> Load(const std::string& name) {
    auto clip = audio_->LoadClip(Fixture(name));
    EXPECT_TRUE(clip.ok()) << clip.message();
    return clip.ok() ? clip.value() : nullptr;
  }

  std::unique_ptr<Audio> audio_;
  double now_ = 100;
};

TEST_F(AudioTest, ClipsReportTheirLengthFromFilesAndFromMemory) {
  struct Case {
    const char* file;
    double seconds;
    double tolerance;  // MP3 and Vorbis encoders pad the ends a little
  };
  const Case cases[] = {
      {"click.wav", 0.25, 0.001},
      {"tone_1s.mp3", 1.0, 0.06},
      {"tone_1500ms.ogg", 1.5, 0.02},
  };
  EXPECT_FALSE(audio_->HasDevice());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto fromFile = Load(c.file);
    ASSERT_TRUE(fromFile);
    EXPECT_NEAR(fromFile->Length(), c.seconds, c.tolerance);

    const std::vector<char> bytes = ReadFile(Fixture(c.file));
    auto fromMemory = audio_->LoadClip(bytes.data(), bytes.size(), c.file);
    ASSERT_TRUE(fromMemory.ok()) << fromMemory.message();
    // Both clips come from the same bytes, so the lengths must agree to rounding; the encoder
    // tolerance applies only against the nominal length.
    EXPECT_DOUBLE_EQ(fromMemory.value()->Length(), fromFile->Length());
  }
}

TEST_F(AudioTest, UnreadableSoundsGiveAnError) {
  EXPECT_FALSE(audio_->LoadClip(Fixture("no_such_sound.wav")).ok());
  EXPECT_FALSE(audio_->LoadClip(Fixture("thumb.png")).ok());
  const std::vector<char> garbage(4096, 'x');
  auto bad = audio_->LoadClip(garbage.data(), garbage.size(), "garbage");
  ASSERT_FALSE(bad.ok());
  // The name passed with the bytes has to turn up in the message, since a clip from memory has no
  // path to report.
  EXPECT_NE(bad.message().find("garbage"), std::string::npos) << bad.message();
  EXPECT_FALSE(audio_->LoadClip(nullptr, 0).ok());
}

TEST_F(AudioTest, ASourcePlaysForItsClipsLengthOnTheAudioClock) {
  auto source = audio_->CreateSource();
  EXPECT_FALSE(source->IsPlaying());
  source->Play();
  EXPECT_FALSE(source->IsPlaying()) << "played without a clip";

  source->SetClip(Load("click.wav"));
  source->Play();
  EXPECT_TRUE(source->IsPlaying());
  now_ += 0.2;
  EXPECT_TRUE(source->IsPlaying());
  // Play() again restarts the clip rather than stacking a second copy.
  source->Play();
  // The clock is now 0.4 s past the first Play() but 0.2 s past the second, so the 0.25 s click
  // still sounds only if the second call restarted it. The next 0.06 s brings it to 0.26 s, just
  // past the end.
  now_ += 0.2;
  EXPECT_TRUE(source->IsPlaying());
  now_ += 0.06;
  EXPECT_FALSE(source->IsPlaying());

  source->SetLoop(true);
  source->Play();
  // Sixty seconds is 240 times the length of the click, so only looping can keep the source
  // playing.
  now_ += 60;
  EXPECT_TRUE(source->IsPlaying()) << "a looping source stopped by itself";
  source->Stop();
  EXPECT_FALSE(source->IsPlaying());
}

// IsPlaying() covers the main clip and the one-shots together, so the steps in time are chosen to
// tell them apart: at 0.5 s the 0.25 s clicks are over and the tone alone counts, and at 1.1 s the
// tone has ended too, even with 0.06 s of MP3 padding.
TEST_F(AudioTest, OneShotsOverlapEachOtherAndTheMainClip) {
  auto click = Load("click.wav");
  auto tone = Load("tone_1s.mp3");
  auto source = audio_->CreateSource();
  source->SetClip(tone);
  source->Play();
  // More sounds at once than the mixer starts with channels for.
  for (int i = 0; i < 40; ++i)
    source->PlayOneShot(click);
  EXPECT_TRUE(source->IsPlaying());

  now_ += 0.5;  // the clicks are over, the tone is not
  EXPECT_TRUE(source->IsPlaying());
  now_ += 0.6;
  EXPECT_FALSE(source->IsPlaying());

  // Separate sources play independently: stopping one leaves the other.
  auto other = audio_->CreateSource();
  source->PlayOneShot(tone);
  other->PlayOneShot(tone);
  // The main clip ended above, so what Stop() silences here is a one-shot.
  source->Stop();
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_TRUE(other->IsPlaying());
}

TEST_F(AudioTest, ADisabledSourceIsSilent) {
  auto source = audio_->CreateSource();
  source->SetClip(Load("tone_1s.mp3"));
  source->Play();
  source->SetEnabled(false);
  EXPECT_FALSE(source->IsPlaying());
  // While disabled, both ways of starting a sound must be ignored; the Play() after enabling shows
  // that the source works again.
  source->Play();
  source->PlayOneShot(source->Clip());
  EXPECT_FALSE(source->IsPlaying());
  source->SetEnabled(true);
  source->Play();
  EXPECT_TRUE(source->IsPlaying());

  // Volume is clamped to the range 0 to 1 rather than refused: 3 becomes 1 and -1 becomes 0.
  source->SetVolume(3);
  EXPECT_FLOAT_EQ(source->Volume(), 1);
  source->SetVolume(-1);
  EXPECT_FLOAT_EQ(source->Volume(), 0);
}

TEST_F(AudioTest, PollLetsGoOfClipsThatEnded) {
  auto source = audio_->CreateSource();
  // A weak pointer sees when the clip is freed without keeping it alive. The inner block drops the
  // test's own reference, which leaves the source's one-shot to hold the clip.
  std::weak_ptr<AudioClip> watched;
  {
    auto click = Load("click.wav");
    watched = click;
    source->PlayOneShot(click);
  }
  audio_->Poll();
  EXPECT_FALSE(watched.expired()) << "a playing clip was freed";
  now_ += 1;
  // The click is over once the clock has moved 1 s, and this Poll() must then drop the last
  // reference to it.
  audio_->Poll();
  EXPECT_TRUE(watched.expired());
}

TEST_F(AudioTest, OneMixerAtATimeAndClipsOutliveTheService) {
  // The fixture already holds an Audio from SetUp(), so a second one must be refused.
  EXPECT_FALSE(Audio::Create(AudioDevice::None).ok());

  auto clip = Load("click.wav");
  auto source = audio_->CreateSource();
  audio_.reset();
  // The mixer stays open for what is still held.
  source->SetClip(clip);
  source->Play();
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_NEAR(clip->Length(), 0.25, 0.001);
  // Both the source and the clip have to go before the next Create(), as either may still hold the
  // mixer open.
  source.reset();
  clip.reset();
  // With everything gone the mixer is closed and can be opened again.
  auto again = Audio::Create(AudioDevice::None);
  EXPECT_TRUE(again.ok());
}

TEST(AudioEngine, PlaysOnTheEnginesTimeAndOutlivesIt) {
  auto created = Audio::Create(AudioDevice::None);
  ASSERT_TRUE(created.ok()) << created.message();
  std::unique_ptr<Audio> audio = std::move(created.value());
  auto tone = audio->LoadClip(Fixture("tone_1s.mp3"));
  ASSERT_TRUE(tone.ok());
  auto source = audio->CreateSource();
  std::weak_ptr<AudioClip> watched = tone.value();
  {
    Engine engine(ClockKind::Virtual);
    audio->AttachTo(engine);
    source->PlayOneShot(tone.value());
    // Overwriting the result with an error drops the test's reference to the clip. Without this
    // line the clip could not expire below, however well the source let go of it.
    tone = Error{"released"};
    engine.Advance(0.5);
    EXPECT_TRUE(source->IsPlaying());
    // The two steps add up to 1.1 s, past the end of the tone. No Poll() is called by hand here:
    // advancing the attached engine has to do it.
    engine.Advance(0.6);
    // The engine's input phase polled the source, which let go of the ended clip.
    EXPECT_TRUE(watched.expired());
    EXPECT_FALSE(source->IsPlaying());

    // A looping clip has no end of its own, so it is sure to be still playing when the engine is
    // destroyed at the end of the block.
    source->SetLoop(true);
    source->SetClip(audio->LoadClip(Fixture("click.wav")).value());
    source->Play();
  }
  // The engine is gone: the looping sound goes on and polling is the caller's again.
  EXPECT_TRUE(source->IsPlaying());
  audio->Poll();
  source->Stop();
  EXPECT_FALSE(source->IsPlaying());
}

TEST(AudioEngine, TheAppsPauseStopsEverySoundAndTheMusicComesBackAfter) {
  auto created = Audio::Create(AudioDevice::None);
  ASSERT_TRUE(created.ok()) << created.message();
  std::unique_ptr<Audio> audio = std::move(created.value());
  Engine engine(ClockKind::Virtual);
  audio->AttachTo(engine);
  auto tone = audio->LoadClip(Fixture("tone_1s.mp3"));
  ASSERT_TRUE(tone.ok());
  auto* music = AudioSourceComponent::Of(Node::Create("Music"));
  music->SetClip(tone.value());
  music->SetLoop(true);
  music->Play();
  auto* sounds = AudioSourceComponent::Of(Node::Create("Sounds"));
  // The effect plays on a component of its own, so its state can be checked apart from the
  // music's.
  sounds->PlayOneShot(tone.value());
  engine.Advance(0.1);
  ASSERT_TRUE(music->IsPlaying());
  ASSERT_TRUE(sounds->IsPlaying());

  engine.SetAppPaused(true);
  EXPECT_FALSE(music->IsPlaying());
  EXPECT_FALSE(sounds->IsPlaying());
  sounds->PlayOneShot(tone.value());
  music->Play();
  // Advancing the engine during the pause checks that neither request is carried out by a later
  // frame.
  engine.Advance(0.1);
  EXPECT_FALSE(music->IsPlaying()) << "nothing starts while paused";
  EXPECT_FALSE(sounds->IsPlaying());

  engine.SetAppPaused(false);
  // No Play() follows the end of the pause, so the looping music has to come back by itself, while
  // the one-shots from before and during the pause stay silent.
  EXPECT_TRUE(music->IsPlaying()) << "the music comes back";
  EXPECT_FALSE(sounds->IsPlaying()) << "a sound asked for in the pause is not played late";

  engine.SetAppPaused(true);
  // The music was playing when this second pause began, so it would come back if Stop() did not
  // cancel that.
  music->Stop();
  engine.SetAppPaused(false);
  EXPECT_FALSE(music->IsPlaying()) << "a stop in the pause holds";
}

}  // namespace
}  // namespace lumora

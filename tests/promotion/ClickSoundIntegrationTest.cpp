// The click of the parents' corner on the real mixer (SDL's dummy driver) and the virtual
// clock: the settings popup closes once the click has finished, at once without sound.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "audio/AudioController.h"
#include "audio/ClipSynth.h"
#include "audio/SoundNames.h"
#include "platform/services/audio/Audio.h"
#include "platform/ui/Graphic.h"
#include "promotion/Popup.h"
#include "promotion/PopupManager.h"
#include "promotion/SettingsButtonHandler.h"
#include "storage/LocalDataManager.h"
#include "support/AppStorage.h"
#include "support/PromotionHosts.h"
#include "support/UiFixture.h"

namespace {

using lumora::Node;

class ClickSound : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = lumora::Audio::Create(lumora::AudioDevice::None);
    ASSERT_TRUE(created.ok()) << created.message();
    audio_ = std::move(*created);
    audio_->AttachTo(bench_.engine());

    std::vector<float> samples(static_cast<size_t>(0.3 * synth::kSampleRate));
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = 0.3f * static_cast<float>(std::sin(i * 0.05));
    const auto wav = synth::EncodeWav(samples);
    auto clip = audio_->LoadClip(wav.data(), wav.size(), "click");
    ASSERT_TRUE(clip.ok()) << clip.message();

    Node* managerNode = Node::Create("PopupManager");
    auto* manager = managerNode->AddComponent<PopupManager>(
        std::make_shared<lumora::test::SwitchedConnectivity>());
    controller_ = managerNode->AddComponent<AudioController>();
    controller_->audioData = std::make_shared<AudioComponentData>();
    AudioComponent click;
    click.CustomTriggerTag = SoundNames::OnClick;
    click.ClipToPlay = *clip;
    controller_->audioData->audioFiles.push_back(click);
    manager->audioController = controller_;

    popup_ = bench_.Box("SettingsPopup", nullptr, {0, 0}, {900, 600});
    popup_->AddComponent<Popup>(std::make_shared<lumora::test::CountingPopupHost>())->closeBy =
        EPopupClose::Hide;
    popup_->SetActive(false);
    Node* button = bench_.Box("Settings", nullptr, {-300, 0}, {180, 180});
    button->AddComponent<lumora::ui::Image>();
    settings_ = button->AddComponent<SettingsButtonHandler>(
        std::make_shared<lumora::test::RecordingHoldHost>());
    settings_->SettingsPanel = popup_;
    bench_.Frame();
  }
  // The save record's sound switch, as the settings would set it.
  static void SetSound(bool on) {
    LocalDataManager::Instance()->SaveData.AudioLayerToggle[EAudioLayer::Sound] = on;
  }

  lumora::test::AppStorage storage_;
  lumora::test::UiBench bench_;
  std::unique_ptr<lumora::Audio> audio_;
  AudioController* controller_ = nullptr;
  SettingsButtonHandler* settings_ = nullptr;
  Node* popup_ = nullptr;
};

TEST_F(ClickSound, APressClicksAndTheSettingsPopupClosesWhenTheClickHasFinished) {
  settings_->Press();
  EXPECT_TRUE(controller_->IsPlaying()) << "the press clicks";
  // The hold takes 2 s, so 2.1 s opens the popup. The 0.3 s click of the press is long over by
  // then, and what delays the close below is a new click.
  bench_.engine().Advance(2.1);
  ASSERT_TRUE(settings_->SettingsPanelIsOpened);

  settings_->CloseSettingPanel();
  bench_.engine().Advance(0.2);
  EXPECT_TRUE(settings_->SettingsPanelIsOpened) << "the click still sounds";
  EXPECT_TRUE(popup_->ActiveSelf());
  // 0.2 + 0.3 = 0.5 s after the close, past the 0.3 s clip.
  bench_.engine().Advance(0.3);
  EXPECT_FALSE(settings_->SettingsPanelIsOpened);
  EXPECT_FALSE(popup_->ActiveSelf());
}

TEST_F(ClickSound, WithSoundsOffThePopupClosesAtOnce) {
  SetSound(false);
  // Opens the popup directly, without a hold.
  settings_->ActivateSettingsPanel();
  settings_->CloseSettingPanel();
  EXPECT_FALSE(settings_->SettingsPanelIsOpened);
  // The flag falls within the call, the node a little later. 0.15 s is half the clip's length, so
  // the popup cannot have waited for a click.
  bench_.engine().Advance(0.15);
  EXPECT_FALSE(popup_->ActiveSelf());
}

}  // namespace

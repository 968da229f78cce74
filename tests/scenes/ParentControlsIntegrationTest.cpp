// Every control of the settings card behind the parent gate, on the UI bench with real taps
// through the input queue and a real preference store: a control changes nothing until a
// grown-up has passed the gate, a closed or failed gate changes nothing, one pass serves the
// card until it closes, and the more-apps tile needs the gate too. Erasing the downloads
// asks first and tells what it freed.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/VideoCollection.h"
#include "parents/EraseDownloads.h"
#include "parents/OfflineVideosPage.h"
#include "parents/ParentArea.h"
#include "parents/ParentGateView.h"
#include "parents/ParentPass.h"
#include "platform/core/Log.h"
#include "platform/runtime/Motion.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/system/SystemActions.h"
#include "platform/services/text/Translations.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "playback/ScreenTimeWatcher.h"
#include "promotion/JsonManager.h"
#include "promotion/Popup.h"
#include "promotion/PromoIconManger.h"
#include "promotion/SettingsButtonHandler.h"
#include "services/NewRemoteServices.h"
#include "storage/GameConstants.h"
#include "support/AppStorage.h"
#include "support/UiFixture.h"
#include "ui/UIPopupBox.h"
#include "ui/UIToastNotification.h"
#include "ui/UiTemplates.h"

namespace {

using lumora::Node;
using lumora::Vec2;
namespace files = lumora::files;
namespace ui = lumora::ui;

// Checks what a passed, failed or closed gate lets through. SetUp builds the area and the offline
// page on a bench with an offline host. A test opens the card, taps a control by its node path,
// answers the gate through the fixture's helpers, and reads the effect where it lands: the
// watcher, the preference store, the dialog, the toast or captured standard output. Delayed
// effects need Settle or Advance before they are read. Closing the card ends the pass, which is
// what separates one round from the next.
constexpr const char* kCard = "ParentCanvas/SettingsPopup/Card/";
constexpr const char* kAnswers = "ParentCanvas/ParentGate/Card/Task/Answers/Answer_";

int Pref(const char* key) {
  // An unset preference reads as 0, the same as one switched off, so the tests look for 1.
  return lumora::PreferenceStore::Shared().GetInt(key, 0);
}

// Offline, with an erase that deletes the videos' folder and counts.
class ErasingHost final : public scenes::ParentAreaHost {
 public:
  explicit ErasingHost(int& erased) : erased_(erased) {}
  bool IsOnline() override { return false; }
  bool IsVideoPanelOpened() const override { return false; }
  void SetScrollerEnabled(bool) override {}
  void EraseContent() override {
    // Counted before the deletion, whose result is ignored, so the count tells how often the erase
    // was asked for, not whether files went.
    ++erased_;
    (void)files::DeleteDirectory(Popup::VideoFolder());
  }

 private:
  int& erased_;
};

class ParentControls : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::system::SetHeadless(true);
    // A quit request is kept by the platform and not by the bench, so one left over from another
    // test would make the quit control seem to act.
    lumora::system::ResetQuitRequest();
    NewRemoteServices::RATE_US_URL = "https://example.test/rate";
    NewRemoteServices::PRIVACY_URL = "https://example.test/privacy";
    // The language chip changes the global translations, so TearDown needs to know which language
    // to go back to.
    language_ = lumora::text::Translations::Global().Current();
    EnsureUiTemplates(bench_.engine());
    watcher_ = Node::Create("ScreenTime")->AddComponent<ScreenTimeWatcher>();
    Node* holdSlot =
        bench_.Rect("HoldButtons", nullptr, {0, 1}, {0, 1}, {0.5f, 0.5f}, {320, -120}, {600, 200});
    Node* iconSlot = bench_.Rect("MoreAppsSlot", nullptr, {1, 1}, {1, 1}, {0.5f, 0.5f},
                                 {-140, -120}, {200, 200});
    area_ = scenes::BuildParentArea(holdSlot, iconSlot, std::make_shared<ErasingHost>(erased_),
                                    nullptr);
    VideoGroup group;
    group.GroupName = "Songs";
    group.VideosList.resize(2);
    page_ = scenes::BuildOfflineVideosPage(area_, {group});
    bench_.Frame(2);
  }
  void TearDown() override {
    lumora::text::Translations::Global().Choose(language_);
    lumora::motion::SetReduced(false);
    lumora::Log::SetEnabled(false);
    lumora::system::ResetQuitRequest();
    // The dialog is one shared instance; left open, it could make DialogShown true at the start of
    // the next test.
    if (UIPopupBox::IsSpawnedAlready()) UIPopupBox::Instance()->DeactivatePanel(true);
  }

  Node* At(const std::string& path) { return bench_.ui().ResolvePath(path); }
  void Tap(const std::string& path) {
    Node* node = At(path);
    ASSERT_NE(node, nullptr) << path;
    // The layout is brought up to date before the centre is read, so the tap lands where the node
    // now is; the two frames after it let the input queue deliver the touch.
    bench_.ui().ForceUpdateCanvases();
    bench_.Tap(ui::RectTransform::Find(node)->WorldRect().Center());
    bench_.Frame(2);
  }
  void OpenCard() {
    // Goes past the settings button's hold, which is not the gate under test here.
    area_.settings->ActivateSettingsPanel();
    bench_.engine().Advance(0.5);
  }
  void CloseCard() {
    area_.settings->CloseSettingPanel();
    bench_.engine().Advance(0.5);
    ASSERT_FALSE(area_.settingsPopup->GetNode()->ActiveSelf());
  }
  scenes::ParentGateView& Gate() { return *area_.gate.Get(); }
  // The links leave 0.2 s after their tap; the gate comes then.
  void Settle() { bench_.engine().Advance(0.3); }
  // The first Gate() is the view and the second the gate behind it, which knows the current
  // question; the right index is read from there, not assumed.
  void AnswerRight() { Tap(kAnswers + std::to_string(Gate().Gate().Current().correctIndex)); }
  void AnswerWrong() {
    // The next index, wrapped to 0..3, is certain to be wrong: for a right answer of 3 it gives 0.
    Tap(kAnswers + std::to_string((Gate().Gate().Current().correctIndex + 1) % 4));
  }
  bool PageShown() { return page_.root && page_.root->ActiveSelf(); }
  bool DialogShown() { return UIPopupBox::IsSpawnedAlready() && UIPopupBox::Instance()->IsPanelActive; }
  std::string Toast() {
    auto* toast = UIToastNotification::Instance();
    // A toast that is not active reads as empty, whatever text it still holds.
    return toast && toast->IsPanelActive && toast->GetToastText() ? toast->GetToastText()->GetText()
                                                                   : "";
  }
  void MakeDownloads(size_t bytes) {
    ASSERT_TRUE(files::CreateDirectories(Popup::VideoFolder()));
    // The stream is a temporary, closed at the end of the statement, so the whole file is written
    // before anything measures it.
    std::ofstream(files::Join(Popup::VideoFolder(), "video.mp4")) << std::string(bytes, 'v');
  }

  lumora::test::AppStorage storage_;
  lumora::test::UiBench bench_;
  // A fixed seed makes the gate's questions repeat from run to run. As a member it is in force
  // before SetUp builds the gate.
  lumora::ScopedSettingOverride seed_{"PARENT_GATE_SEED", std::int64_t{5}};
  ScreenTimeWatcher* watcher_ = nullptr;
  scenes::ParentArea area_;
  scenes::OfflineVideosPage page_;
  std::string language_;
  int erased_ = 0;
};

TEST_F(ParentControls, EachControlActsOnlyAfterThePassAndAClosedOrFailedGateChangesNothing) {
  MakeDownloads(1000);
  // One row for each control: how to tap it, how to tell that it acted, and how to put the bench
  // back. A new row needs an effect that no earlier row leaves behind, since several rows undo
  // nothing.
  struct Control {
    const char* name;
    const char* path;  // under the card
    int taps;          // the hidden log switch toggles on every second tap
    // Gets the captured standard output, where a headless link shows as an open-url line; rows
    // that leave their trace elsewhere ignore it.
    std::function<bool(const std::string& out)> acted;
    std::function<void()> undo;  // leaves the bench as it was for the next control
  };
  const std::vector<Control> controls = {
      {"a screen-time chip", "ScreenTimeRow/Chip_30", 1,
       [&](const std::string&) { return watcher_->Time().LimitMinutes() == 30; }, [] {}},
      {"the language chip", "LanguageButton", 1,
       [](const std::string&) {
         return !lumora::PreferenceStore::Shared().GetString("app_language").empty();
       },
       [] {}},
      {"sing-along words", "SingAlongSwitch", 1,
       [](const std::string&) { return Pref(GameConstants::SING_ALONG_WORDS) == 1; }, [] {}},
      {"calm motion", "CalmMotionSwitch", 1,
       [](const std::string&) {
         return Pref(GameConstants::REDUCED_MOTION) == 1 && lumora::motion::Reduced();
       },
       [] {}},
      {"offline videos", scenes::kOfflineButtonName, 1,
       [&](const std::string&) { return PageShown(); }, [&] { page_.view->Hide(); }},
      {"erase downloads", "EraseButton", 1, [&](const std::string&) { return DialogShown(); },
       [&] { UIPopupBox::Instance()->OnNo(); }},
      {"quit", "QuitButton", 1, [](const std::string&) { return lumora::system::QuitRequested(); },
       [] { lumora::system::ResetQuitRequest(); }},
      {"rate us", "RateUsButton", 1,
       [](const std::string& out) { return out.find("open-url") != std::string::npos; }, [] {}},
      {"privacy", "PrivacyButton", 1,
       [](const std::string& out) { return out.find("open-url") != std::string::npos; }, [] {}},
      {"the hidden log switch", "LogSwitch", 2,
       [](const std::string&) {
         return lumora::PreferenceStore::Shared().Has(GameConstants::APP_LOGEVENT);
       },
       [] {}},
  };
  enum class Answer { Close, Wrong, Right };
  for (const Control& control : controls) {
    // Right has to come last. It leaves the limit and the preferences changed, and a later Close
    // or Wrong round would then find the control already acted.
    for (Answer answer : {Answer::Close, Answer::Wrong, Answer::Right}) {
      SCOPED_TRACE(std::string(control.name) + ", answer " + std::to_string(static_cast<int>(answer)));
      OpenCard();
      // gtest allows one capture of standard output at a time, so every way out of this loop body,
      // the early continue too, has to collect it.
      testing::internal::CaptureStdout();
      Tap(kCard + std::string(control.path));
      Settle();
      if (!Gate().IsShown()) {
        ADD_FAILURE() << "the control does not ask the gate";
        (void)testing::internal::GetCapturedStdout();
        control.undo();
        CloseCard();
        continue;
      }
      switch (answer) {
        case Answer::Close:
          Tap("ParentCanvas/ParentGate/Card/CloseButton");
          break;
        case Answer::Wrong:
          AnswerWrong();
          EXPECT_TRUE(Gate().IsShown()) << "the miss is said on the card";
          // After a miss the gate closes by itself once kMissSeconds have passed; 0.1 more puts
          // the check beyond it.
          bench_.engine().Advance(scenes::ParentGateView::kMissSeconds + 0.1);
          break;
        case Answer::Right:
          AnswerRight();
          // The tap that called the gate counts once it is passed, so a control with taps 1 gets
          // no more here and the log switch, with 2, gets one.
          for (int i = 1; i < control.taps; ++i)
            Tap(kCard + std::string(control.path));
          break;
      }
      Settle();
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_FALSE(Gate().IsShown());
      EXPECT_EQ(control.acted(out), answer == Answer::Right) << out;
      // The undo comes while the card is still open; closing it then drops the pass, so the next
      // round meets the gate again.
      control.undo();
      bench_.Frame(2);
      CloseCard();
    }
  }
}

TEST_F(ParentControls, OnePassServesTheWholeCardUntilItCloses) {
  OpenCard();
  Tap(std::string(kCard) + "ScreenTimeRow/Chip_15");
  // The tap on the chip waits behind the gate; the answer alone completes it, with no second tap
  // on the chip.
  AnswerRight();
  EXPECT_EQ(watcher_->Time().LimitMinutes(), 15);
  EXPECT_TRUE(area_.pass->Passed());

  // The next controls act at once: no second question.
  Tap(std::string(kCard) + "SingAlongSwitch");
  EXPECT_FALSE(Gate().IsShown());
  EXPECT_EQ(Pref(GameConstants::SING_ALONG_WORDS), 1);
  Tap(std::string(kCard) + scenes::kOfflineButtonName);
  EXPECT_FALSE(Gate().IsShown());
  EXPECT_TRUE(PageShown());
  page_.view->Hide();
  testing::internal::CaptureStdout();
  Tap(std::string(kCard) + "PrivacyButton");
  Settle();
  EXPECT_FALSE(Gate().IsShown());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("open-url"), std::string::npos);

  // Closed and opened again, the card asks again.
  CloseCard();
  EXPECT_FALSE(area_.pass->Passed());
  OpenCard();
  Tap(std::string(kCard) + "ScreenTimeRow/Chip_45");
  EXPECT_TRUE(Gate().IsShown());
  EXPECT_EQ(watcher_->Time().LimitMinutes(), 15);
}

TEST_F(ParentControls, AGatePassedAfterTheCardClosedGrantsNothing) {
  OpenCard();
  Tap(std::string(kCard) + "ScreenTimeRow/Chip_60");
  ASSERT_TRUE(Gate().IsShown());
  CloseCard();
  // Answered by a direct call, so the test does not depend on what is still on screen to tap. The
  // answer is right but comes too late: the card that asked for it is closed.
  Gate().Answer(Gate().Gate().Current().correctIndex);
  bench_.Frame(2);
  EXPECT_EQ(watcher_->Time().LimitMinutes(), 0);
  EXPECT_FALSE(area_.pass->Passed());
}

TEST_F(ParentControls, InHoldModeTheControlsAskForTheGatesHoldNotTheSettingsButtons) {
  // The area was built before this override, so the mode has to be read when the gate is asked,
  // not when it is built.
  lumora::ScopedSettingOverride hold{"PARENT_GATE", std::string("hold")};
  OpenCard();
  Tap(std::string(kCard) + "ScreenTimeRow/Chip_90");
  ASSERT_TRUE(Gate().IsShown());
  Node* button = At("ParentCanvas/ParentGate/Card/Hold/HoldButton");
  ASSERT_TRUE(button && button->ActiveInHierarchy());
  EXPECT_EQ(watcher_->Time().LimitMinutes(), 0);
  bench_.ui().ForceUpdateCanvases();
  const Vec2 at = ui::RectTransform::Find(button)->WorldRect().Center();
  bench_.Press(at);
  bench_.engine().Advance(2.1);
  bench_.Release(at);
  bench_.Frame(2);
  EXPECT_EQ(watcher_->Time().LimitMinutes(), 90);
}

TEST_F(ParentControls, TheMoreAppsTileOpensItsSheetOnlyAfterTheGate) {
  ASSERT_TRUE(area_.moreAppsTile);
  PromoIconManger* icon = area_.icon.Get();
  // The tile shows (and takes taps) once the promotion has loaded online.
  icon->GetNode()->SetActive(true);
  area_.moreAppsTile->onClick.Invoke();
  bench_.Frame();
  EXPECT_TRUE(Gate().IsShown());
  EXPECT_FALSE(icon->promoOpen);
  AnswerWrong();
  bench_.engine().Advance(scenes::ParentGateView::kMissSeconds + 0.1);
  EXPECT_FALSE(icon->promoOpen);

  area_.moreAppsTile->onClick.Invoke();
  bench_.Frame();
  AnswerRight();
  EXPECT_TRUE(icon->promoOpen);
  // An app of the open sheet opens through the same pass: no second question.
  testing::internal::CaptureStdout();
  area_.promotion->openLink("https://store.example.test/a");
  bench_.Frame();
  EXPECT_FALSE(Gate().IsShown());
  // The whole output is compared, so opening the link twice would fail too.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "open-url https://store.example.test/a\n");
  // Hidden, the sheet asks again.
  icon->HidePanel();
  area_.moreAppsTile->onClick.Invoke();
  bench_.Frame();
  EXPECT_TRUE(Gate().IsShown());
  EXPECT_FALSE(icon->promoOpen);
  // Clears the open question, so what shows next comes from the click made in hold mode.
  Gate().Close();

  // In hold mode a tap on the tile shows the gate's hold.
  lumora::ScopedSettingOverride hold{"PARENT_GATE", std::string("hold")};
  area_.moreAppsTile->onClick.Invoke();
  bench_.Frame();
  EXPECT_TRUE(At("ParentCanvas/ParentGate/Card/Hold")->ActiveInHierarchy());
  EXPECT_FALSE(icon->promoOpen);
}

TEST_F(ParentControls, EraseAsksWithTheSizeAndTellsWhatItFreed) {
  // Sizes are in decimal megabytes: 1,200,000 bytes give 1.2 MB, where units of 1,048,576 would
  // give 1.1.
  MakeDownloads(1'200'000);
  OpenCard();
  Tap(std::string(kCard) + "EraseButton");
  AnswerRight();
  Settle();
  ASSERT_TRUE(DialogShown()) << "erase asks first";
  EXPECT_EQ(UIPopupBox::Instance()->Description->GetText(),
            "Erase every downloaded video? This frees 1.2 MB.");
  UIPopupBox::Instance()->OnNo();
  bench_.engine().Advance(0.5);
  EXPECT_EQ(erased_, 0);
  EXPECT_TRUE(files::IsDirectory(Popup::VideoFolder()));

  Tap(std::string(kCard) + "EraseButton");
  Settle();
  ASSERT_TRUE(DialogShown()) << "the pass still holds: no second question";
  EXPECT_FALSE(Gate().IsShown());
  UIPopupBox::Instance()->OnYes();
  bench_.engine().Advance(0.5);
  EXPECT_EQ(erased_, 1);
  EXPECT_EQ(Toast(), "Freed 1.2 MB");

  // Nothing left: it says so and asks nothing.
  UIToastNotification::Instance()->KillToast();
  Tap(std::string(kCard) + "EraseButton");
  Settle();
  EXPECT_FALSE(DialogShown());
  EXPECT_EQ(Toast(), "There are no downloads to erase");
  // Still 1 from the Yes above: with nothing left to erase the host is not called.
  EXPECT_EQ(erased_, 1);
}

TEST_F(ParentControls, TheScreenTimeChipsShowTheirUnit) {
  OpenCard();
  for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"Off", "Off"}, {"15", "15 min"}, {"90", "90 min"}}) {
    Node* label = At(std::string(kCard) + "ScreenTimeRow/Chip_" + name + "/Label");
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->GetComponent<ui::Text>()->GetText(), text);
  }
}

}  // namespace

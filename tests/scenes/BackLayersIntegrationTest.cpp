// The back key in the video scene: every overlay is a layer, one press closes the topmost
// layer only and the app goes on; at the top level the first press warns and a second one
// within two seconds quits. The real scene on the virtual clock, keys through the input queue.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "browsing/VideoSystemPanel.h"
#include "catalogue/VideoJsonManager.h"
#include "parents/BreakScreen.h"
#include "parents/OfflineVideosPage.h"
#include "parents/ParentArea.h"
#include "parents/ParentGateView.h"
#include "platform/runtime/Engine.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/Graphic.h"
#include "playback/ScreenTimeWatcher.h"
#include "playback/VideoPanel.h"
#include "promotion/PopupManager.h"
#include "promotion/PromoIconManger.h"
#include "promotion/SettingsButtonHandler.h"
#include "support/VideoSceneBench.h"
#include "ui/HardwareInputManager.h"
#include "ui/LayerStack.h"
#include "ui/NodePaths.h"
#include "ui/UIPopupBox.h"

namespace {

using lumora::Node;
using lumora::test::VideoSceneBench;
namespace ui = lumora::ui;
using Names = std::vector<std::string>;

class BackLayers : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::system::ResetQuitRequest();
    bench_.SetCatalogue(bench_.MakeCatalogue({3, 3}));
    ASSERT_TRUE(bench_.LoadVideoScene());
    bench_.Run(1.5);  // the loading screen goes
  }
  void TearDown() override { lumora::system::ResetQuitRequest(); }

  void Back() {
    bench_.ui().Queue(ui::InputEvent::KeyEvent(ui::InputEvent::Type::KeyDown, ui::Key::Escape));
    bench_.engine().RunFrame();
    bench_.ui().Queue(ui::InputEvent::KeyEvent(ui::InputEvent::Type::KeyUp, ui::Key::Escape));
    bench_.engine().RunFrame();
  }
  // The component, also on an inactive node (a closed overlay).
  template <typename T>
  T* Find() {
    T* found = nullptr;
    bench_.engine().VisitNodes(
        [&](Node& n) {
          found = n.GetComponent<T>();
          return found != nullptr;
        },
        true);
    return found;
  }
  Node* ParentNode(const std::string& path) {
    Node* canvas = bench_.engine().FindNode(node_paths::kParentCanvas);
    return canvas ? canvas->Find(path) : nullptr;
  }
  bool Active(const std::string& parentPath) {
    Node* n = ParentNode(parentPath);
    return n && n->ActiveInHierarchy();
  }
  void OpenVideo() {
    auto* system = Find<VideoSystemPanel>();
    const auto& groups = *VideoJsonManager::Instance->rootObject.Rhymes;
    const VideoGroup& group = groups.front();
    system->ReadyVideoPlayer(group.VideosList[0].VideoUrl, group.VideosList, group.VideosList[0],
                             group.GroupName);
    bench_.Run(1.2);
  }
  bool VideoShown() {
    auto* panel = Find<VideoPanel>();
    return panel && panel->IsPanelActive && panel->IsVideoPanelOpened();
  }
  void AskGate() {
    auto* gate = Find<scenes::ParentGateView>();
    ASSERT_NE(gate, nullptr);
    gate->Ask([] {});
    bench_.engine().RunFrame();
  }

  VideoSceneBench bench_;
};

TEST_F(BackLayers, OnePressClosesTheTopmostLayerOnlyAndTheAppGoesOn) {
  struct Case {
    const char* name;
    std::function<void()> open;
    Names before;                      // the layers open, bottom first
    Names after;                       // after one back
    std::function<bool()> stillShown;  // what must still show after the press
    std::function<bool()> closed;      // what the press closed
  };
  auto* grid = [&]() -> UIPanel* {
    Node* n = bench_.ui().ResolvePath(node_paths::kVideoGridPath);
    return n ? n->GetComponent<UIPanel>() : nullptr;
  }();
  ASSERT_NE(grid, nullptr);
  auto none = [] { return true; };
  const std::vector<Case> cases = {
      {"the favourites grid",
       [&] { bench_.TapPath(node_paths::kHeartPath); },
       {"grid"},
       {},
       none,
       [&] { return !grid->IsPanelActive; }},
      {"the settings popup",
       [&] { Find<SettingsButtonHandler>()->ActivateSettingsPanel(); },
       {"settings"},
       {},
       none,
       [&] { return !Active("SettingsPopup"); }},
      {"the offline page over the settings popup",
       [&] {
         Find<SettingsButtonHandler>()->ActivateSettingsPanel();
         bench_.engine().RunFrame();
         bench_.TapPath((std::string(node_paths::kSettingsCardPath) + "/") +
                        scenes::kOfflineButtonName);
         // The button asks the gate; the right answer opens the page.
         auto* gate = Find<scenes::ParentGateView>();
         gate->Answer(gate->Gate().Current().correctIndex);
       },
       {"settings", "offline-videos"},
       {"settings"},
       [&] { return Active("SettingsPopup"); },
       [&] { return !Active(node_paths::kOfflinePage); }},
      {"the more-apps sheet",
       [&] { Find<PromoIconManger>()->ShowPanel(); },
       {"more-apps"},
       {},
       none,
       [&] { return !Find<PromoIconManger>()->promoOpen; }},
      {"the parent gate",
       [&] { AskGate(); },
       {"gate"},
       {},
       none,
       [&] { return !Find<scenes::ParentGateView>()->IsShown(); }},
      {"the rate-us panel",
       [&] { PopupManager::Instance->OpenRateUsPanel(); },
       {"rate-us"},
       {},
       none,
       [&] { return !Active("RateUsPanel"); }},
      {"a dialog",
       [&] {
         UIPopupBox::Instance()->SetDataYesNo(
             "Leave?", [] {}, [] {}, EDialogBoxSizes::Small_Portait);
       },
       {"dialog"},
       {},
       none,
       [&] { return !UIPopupBox::Instance()->IsPanelActive; }},
      {"a video", [&] { OpenVideo(); }, {"video"}, {}, none, [&] { return !VideoShown(); }},
      {"the parent gate over a playing video",
       [&] {
         OpenVideo();
         AskGate();
       },
       {"video", "gate"},
       {"video"},
       [&] { return VideoShown(); },
       [&] { return !Find<scenes::ParentGateView>()->IsShown(); }},
      {"the break screen's card",
       [&] {
         // The day's quarter of an hour is watched: the break shows; a grown-up has passed
         // the gate to its card.
         ScreenTime& day = Find<ScreenTimeWatcher>()->Time();
         ASSERT_TRUE(day.SetLimitMinutes(15));
         day.AddWatched(15 * 60);
         bench_.Run(1);
         Find<scenes::BreakScreen>()->choices->SetActive(true);
       },
       {"break-card"},
       {},
       none,
       [&] { return !Find<scenes::BreakScreen>()->choices->ActiveSelf(); }},
  };
  lumora::ScopedSettingOverride reachable("NETWORK_REACHABILITY", std::string("reachable"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    bench_.Run(1);
    EXPECT_EQ(LayerStack::Shared().Names(), c.before);
    Back();
    bench_.Run(1);
    EXPECT_EQ(LayerStack::Shared().Names(), c.after);
    EXPECT_TRUE(c.closed());
    EXPECT_TRUE(c.stillShown());
    EXPECT_FALSE(lumora::system::QuitRequested()) << "a press that closes a layer never quits";
    // Whatever is left goes the same way, one press a layer, and the app is still running.
    for (size_t left = c.after.size(); left > 0; --left) {
      Back();
      bench_.Run(1);
    }
    EXPECT_TRUE(LayerStack::Shared().Empty());
    EXPECT_FALSE(lumora::system::QuitRequested());
  }
}

TEST_F(BackLayers, AtTheTopLevelTheFirstPressWarnsAndASecondWithinTwoSecondsQuits) {
  Node* message = ParentNode("HoldMessage");
  ASSERT_NE(message, nullptr);
  auto messageText = [&] { return message->Find("Text")->GetComponent<ui::Text>()->GetText(); };
  Back();
  EXPECT_FALSE(lumora::system::QuitRequested());
  EXPECT_TRUE(message->ActiveSelf()) << "the exit hold's message warns";
  EXPECT_EQ(messageText(), "Press back again to leave");
  // Too late for a second press: the warning has gone, and the next press warns again.
  bench_.Run(2.2);
  EXPECT_FALSE(message->ActiveSelf());
  EXPECT_NE(messageText(), "Press back again to leave") << "the hold's own text comes back";
  Back();
  EXPECT_FALSE(lumora::system::QuitRequested());
  bench_.Run(1.5);
  Back();
  EXPECT_TRUE(lumora::system::QuitRequested());
}

TEST_F(BackLayers, TheSettingRestoresTheSinglePressThatQuits) {
  lumora::ScopedSettingOverride once(VideoSystemPanel::kSinglePressSetting, true);
  Back();
  EXPECT_TRUE(lumora::system::QuitRequested());
}

}  // namespace

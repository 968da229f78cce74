/*
 * Puts three hold-to-act buttons through simulated pointer input and engine time, and checks that
 * only an unbroken two-second press opens the settings popup, asks to quit or opens the store
 * page. HoldScene builds a fresh canvas for each run; RunHold plays one gesture on it and reads
 * the result from the popup node, the quit flag and captured standard output. The later tests work
 * on a HoldScene directly to follow the shared message panel, the scroller flag and the popup's
 * reopening. The quit request outlives a scene, so each scene clears it when it is built and when
 * it ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/Graphic.h"
#include "promotion/ExitButtonHandler.h"
#include "promotion/LinkOpener.h"
#include "promotion/MoreAppButtonHandler.h"
#include "promotion/Popup.h"
#include "promotion/SettingsButtonHandler.h"
#include "services/NewRemoteServices.h"
#include "support/AppStorage.h"
#include "support/PromotionHosts.h"
#include "support/UiFixture.h"

namespace {

using lumora::Node;
using lumora::Ref;
using lumora::Vec2;
using lumora::test::UiBench;
namespace ui = lumora::ui;

constexpr const char* kMoreAppsUrl = "https://store.example.test/developer";
// Points on a 1920 by 1080 canvas. The buttons are 180 high around y 540, so they span y 450 to
// 630 and the point at y 150 misses all of them.
constexpr Vec2 kSettingsAt{660, 540}, kExitAt{960, 540}, kMoreAt{1260, 540}, kOffButtons{960, 150};

enum class Which { Settings, Exit, MoreApps };

const char* NameOf(Which which) {
  return which == Which::Settings ? "settings" : which == Which::Exit ? "exit" : "more apps";
}

// Three hold buttons on a canvas, with a hold message, the settings popup and the two
// inputs the buttons read: whether a video is open, and the scroller they switch.
class HoldScene {
 public:
  HoldScene() {
    lumora::Log::SetEnabled(true);
    lumora::system::SetHeadless(true);
    lumora::system::ResetQuitRequest();
    NewRemoteServices::MORE_APPS_URL = kMoreAppsUrl;
    // Made before the buttons, because Add copies this pointer into each handler's HoldMsgPanel.
    message = bench.Box("HoldMessage", nullptr, {0, 300}, {600, 120});
    message->SetActive(false);
    settings = Add<SettingsButtonHandler>("Settings", kSettingsAt);
    exit = Add<ExitButtonHandler>("Exit", kExitAt);
    more = Add<MoreAppButtonHandler>("MoreApps", kMoreAt);
    more->openLink = promotion::OpenLink;
    popup = bench.Box("SettingsPopup", nullptr, {0, 0}, {900, 600});
    popup->AddComponent<ui::Image>();
    // Hiding on close keeps the node alive, so the same popup can be opened a second time.
    popup->AddComponent<Popup>(std::make_shared<lumora::test::CountingPopupHost>())->closeBy =
        EPopupClose::Hide;
    popup->SetActive(false);
    settings->SettingsPanel = popup;
    bench.Frame();
  }
  ~HoldScene() { lumora::system::ResetQuitRequest(); }

  // Box places nodes relative to the canvas centre, so 960, 540 is taken off the screen point: the
  // settings button at 660, 540 gets the offset -300, 0. All buttons share one host and one
  // message panel, which is why one button's message can run into another's.
  template <typename T>
  T* Add(const char* name, Vec2 at) {
    Node* node = bench.Box(name, nullptr, at - Vec2{960, 540}, {180, 180});
    node->AddComponent<ui::Image>()->sprite = ui::Sprite::Builtin("circle");
    auto* handler = node->AddComponent<T>(host);
    handler->HoldMsgPanel = message;
    return handler;
  }
  static Vec2 At(Which which) {
    return which == Which::Settings ? kSettingsAt : which == Which::Exit ? kExitAt : kMoreAt;
  }
  // The current dimming layer. It is a Ref, so it compares equal to null once the layer's node is
  // destroyed.
  Ref<Node> Dim() const { return popup->GetComponent<Popup>()->m_background; }
  void Seconds(double s) { bench.engine().Advance(s); }

  // videoOpen is an input the tests set; scrollerEnabled is what the buttons write back. Declared
  // before bench, so bench is destroyed first, while host and storage still exist.
  std::shared_ptr<lumora::test::RecordingHoldHost> host =
      std::make_shared<lumora::test::RecordingHoldHost>();
  lumora::test::AppStorage storage;
  UiBench bench;
  Node* message = nullptr;
  Node* popup = nullptr;
  SettingsButtonHandler* settings = nullptr;
  ExitButtonHandler* exit = nullptr;
  MoreAppButtonHandler* more = nullptr;
};

struct Outcome {
  bool settingsOpened = false;  // the popup was opened (a new dimming layer)
  bool quit = false;            // the quit request
  bool openedMoreApps = false;  // the "open-url" line
};

// Runs `input` on a fresh scene and reads what happened where the system shows it.
Outcome RunHold(Which which, const std::function<void(HoldScene&, Vec2)>& input) {
  HoldScene scene;
  const Ref<Node> dimBefore = scene.Dim();
  // Capturing starts after the scene is built, so only output caused by the gesture is read.
  testing::internal::CaptureStdout();
  input(scene, HoldScene::At(which));
  const std::string out = testing::internal::GetCapturedStdout();
  Outcome o;
  // An active popup alone proves little; it must also have a layer that was not there before the
  // gesture.
  o.settingsOpened = scene.popup->ActiveSelf() && scene.Dim() && !(scene.Dim() == dimBefore);
  o.quit = lumora::system::QuitRequested();
  o.openedMoreApps = out.find(std::string("open-url ") + kMoreAppsUrl) != std::string::npos;
  EXPECT_EQ(out.find("open-url"), o.openedMoreApps ? out.find("open-url") : std::string::npos)
      << "no other page opens";
  return o;
}

// `fires` speaks for the pressed button's own action. The actions of the other two buttons must
// stay false in every row.
struct HoldCase {
  const char* name;
  std::function<void(HoldScene&, Vec2)> input;
  bool fires;
};

// Seven gestures on three buttons make 21 runs, each on its own scene, so no timer or popup state
// carries over.
TEST(HoldButtons, OnlyAWholeHoldOnTheButtonActs) {
  const HoldCase cases[] = {
      {"tap",
       [](HoldScene& s, Vec2 at) {
         s.bench.Tap(at);
         s.Seconds(3);
       },
       false},
      {"hover without pressing",
       [](HoldScene& s, Vec2 at) {
         s.bench.MoveTo(at);
         s.Seconds(3);
       },
       false},
      {"release at 1.9 s",
       [](HoldScene& s, Vec2 at) {
         s.bench.Press(at);
         // The extra second after the release takes the clock to 2.9 s, past the 2.0 s mark, so a
         // hold that went on without the finger would show.
         s.Seconds(1.9);
         s.bench.Release(at);
         s.Seconds(1);
       },
       false},
      {"hold 2.0 s",
       [](HoldScene& s, Vec2 at) {
         s.bench.Press(at);
         s.Seconds(2.0);
         s.bench.Release(at);
       },
       true},
      {"press, then move off the button",
       [](HoldScene& s, Vec2 at) {
         s.bench.Press(at);
         s.Seconds(0.5);
         // The pointer stays down for 2.5 s in all, but only 0.5 s of that is on the button;
         // leaving it must end the hold.
         s.bench.MoveTo(kOffButtons);
         s.Seconds(2);
         s.bench.Release(kOffButtons);
       },
       false},
      {"a video is open",
       [](HoldScene& s, Vec2 at) {
         s.host->videoOpen = true;
         s.bench.Press(at);
         s.Seconds(2.5);
         s.bench.Release(at);
       },
       false},
      {"the settings popup is already open",
       [](HoldScene& s, Vec2 at) {
         s.settings->ActivateSettingsPanel();
         // The popup's box spans x 510 to 1410 and y 240 to 840, over all three button centres. As
         // the last sibling it lies on top, so the press lands on the popup.
         s.popup->SetAsLastSibling();
         s.Seconds(0.5);
         // What happens from here on counts: the popup is open, not opened again.
         s.popup->GetComponent<Popup>()->clickCount = 7;
         s.bench.Press(at);
         s.Seconds(2.5);
         s.bench.Release(at);
         // Opening a popup restarts clickCount, so the marker value 7 survives only if no second
         // opening took place.
         EXPECT_EQ(s.popup->GetComponent<Popup>()->clickCount, 7) << "not opened again";
         EXPECT_TRUE(s.popup->ActiveSelf());
       },
       false},
  };
  for (const Which which : {Which::Settings, Which::Exit, Which::MoreApps}) {
    for (const HoldCase& c : cases) {
      SCOPED_TRACE(std::string(NameOf(which)) + ": " + c.name);
      const Outcome o = RunHold(which, c.input);
      // RunHold notes the layer before the gesture, and this row opens the popup inside the
      // gesture, so settingsOpened comes out true whatever the press does.
      const bool settingsRow = std::string(c.name) == "the settings popup is already open";
      // In the last row the popup was opened before the press; its own checks tell.
      if (!settingsRow) {
        EXPECT_EQ(o.settingsOpened, c.fires && which == Which::Settings);
      }
      EXPECT_EQ(o.quit, c.fires && which == Which::Exit);
      EXPECT_EQ(o.openedMoreApps, c.fires && which == Which::MoreApps);
    }
  }
}

// Hold and message end separately: the release ends the hold at once, while the message and the
// scroller lock last until 2.0 s after the press.
TEST(HoldButtons, AShortTouchKeepsTheMessageAndTheScrollerForTheWholeDuration) {
  HoldScene s;
  s.bench.Press(kSettingsAt);
  EXPECT_TRUE(s.message->ActiveSelf());
  EXPECT_FALSE(s.host->scrollerEnabled);
  s.Seconds(1.9);
  s.bench.Release(kSettingsAt);
  EXPECT_FALSE(s.settings->IsHolding());
  EXPECT_TRUE(s.message->ActiveSelf()) << "still up after the release at 1.9 s";
  EXPECT_FALSE(s.host->scrollerEnabled);
  // 1.9 + 0.15 gives 2.05 s, just past the end of the message.
  s.Seconds(0.15);
  EXPECT_FALSE(s.message->ActiveSelf()) << "gone at 2.0 s";
  EXPECT_TRUE(s.host->scrollerEnabled);
  EXPECT_FALSE(s.settings->SettingsPanelIsOpened);
}

// The tap's message would end about 2 s in. The exit press comes at 1 s and the check at 2.2 s, so
// only the second button's message can keep the panel up. It is held for 1.2 s, too short to quit.
TEST(HoldButtons, ASecondButtonsMessageIsNotEndedByTheFirstOnes) {
  HoldScene s;
  s.bench.Tap(kSettingsAt);
  s.Seconds(1);
  s.bench.Press(kExitAt);
  s.Seconds(1.2);  // past the end of the settings button's message
  EXPECT_TRUE(s.message->ActiveSelf());
  EXPECT_FALSE(s.host->scrollerEnabled);
  s.bench.Release(kExitAt);
  s.Seconds(1);
  EXPECT_FALSE(s.message->ActiveSelf());
  EXPECT_TRUE(s.host->scrollerEnabled);
  EXPECT_FALSE(lumora::system::QuitRequested());
}

TEST(HoldButtons, DisablingMidHoldCancelsAndPutsTheScrollerBack) {
  HoldScene s;
  s.bench.Press(kExitAt);
  s.Seconds(1);
  s.exit->GetNode()->SetActive(false);
  EXPECT_TRUE(s.host->scrollerEnabled) << "the stopped message task restores the scroller";
  EXPECT_FALSE(s.message->ActiveSelf());
  // Two more seconds make 3 s since the press; switching the node back on must not resume the old
  // hold.
  s.exit->GetNode()->SetActive(true);
  s.Seconds(2);
  EXPECT_FALSE(lumora::system::QuitRequested());

  // Turning the control off (interactable) ignores presses too.
  s.exit->interactable = false;
  s.bench.Press(kExitAt);
  s.Seconds(2.5);
  EXPECT_FALSE(lumora::system::QuitRequested());
}

TEST(HoldButtons, TheSettingsPopupClosesByHidingAndOpensAgain) {
  HoldScene s;
  s.bench.Press(kSettingsAt);
  s.Seconds(2.1);
  s.bench.Release(kSettingsAt);
  ASSERT_TRUE(s.settings->SettingsPanelIsOpened);
  s.settings->CloseSettingPanel();
  s.Seconds(0.3);
  EXPECT_FALSE(s.settings->SettingsPanelIsOpened);
  EXPECT_FALSE(s.popup->ActiveSelf());
  // Tells a hidden popup from one on its way to destruction, which would also be inactive.
  EXPECT_FALSE(s.popup->IsDestroying());
  EXPECT_EQ(s.Dim(), nullptr);

  s.bench.Press(kSettingsAt);
  s.Seconds(2.1);
  s.bench.Release(kSettingsAt);
  EXPECT_TRUE(s.settings->SettingsPanelIsOpened);
  EXPECT_TRUE(s.popup->ActiveSelf());
  EXPECT_NE(s.Dim(), nullptr);
}

}  // namespace

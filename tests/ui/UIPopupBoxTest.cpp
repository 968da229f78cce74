/*
 * Runs the dialog, the toast and the message strip from their templates and checks what they show,
 * when their callbacks run and what a later call replaces. Dialog buttons start a hide whose end,
 * 0.2 s later, runs the chosen callback, while the back key reaches the no callback through a
 * static event. The tests tap buttons at their laid-out positions or call the handlers directly,
 * and step virtual time around each delay. Log lines serve as evidence for the branches taken.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/services/settings/Settings.h"
#include "platform/ui/Button.h"
#include "support/UiFixture.h"
#include "ui/HardwareInputManager.h"
#include "ui/TriggerToastPopup.h"
#include "ui/UIPopupBox.h"
#include "ui/UIToastNotification.h"
#include "ui/UiTemplates.h"

namespace {

using lumora::Node;
using lumora::ScopedSettingOverride;
using lumora::Vec2;
using lumora::test::UiBench;
namespace ui = lumora::ui;

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::Log::SetEnabled(true);
    // The templates have to be registered before the first Instance or Instantiate call, which
    // builds its object from them.
    EnsureUiTemplates(bench_.engine());
    HardwareInputManager::Instance();  // as at start-up: it reads the back key first
    bench_.Frame();
  }
  // OnBack is static and its handlers capture locals of the test, so a dialog left open must not
  // leave one behind.
  void TearDown() override { HardwareInputManager::OnBack.Clear(); }
  // Presses and releases in separate frames, so that the next call is a new press and not a held
  // key.
  void BackKey() {
    bench_.ui().Queue(ui::InputEvent::KeyEvent(ui::InputEvent::Type::KeyDown, ui::Key::Escape));
    bench_.Frame();
    bench_.ui().Queue(ui::InputEvent::KeyEvent(ui::InputEvent::Type::KeyUp, ui::Key::Escape));
    bench_.Frame();
  }
  // False for an empty reference too. It reads the node's own flag only, so a button can count as
  // shown while its panel is faded out.
  static bool Shown(const lumora::Ref<Node>& n) { return n && n->ActiveSelf(); }
  // The centre of a node on screen (the canvas is on the 1920x1080 reference).
  Vec2 Centre(const lumora::Ref<Node>& n) {
    // Texts and sizes may just have changed; without a fresh layout the rectangle could be stale
    // and a tap would miss.
    bench_.ui().ForceUpdateCanvases();
    return ui::RectTransform::Find(n.Get())->WorldRect().Center();
  }

  // Declared before the bench, so it is built first and destroyed last and also captures what the
  // bench logs while starting and stopping.
  lumora::ScopedLogCapture logs_;
  UiBench bench_;
};

TEST_F(DialogTest, DialogAndToastAreMadeOnceUnderPersistentHolders) {
  UIPopupBox* box = UIPopupBox::Instance();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(UIPopupBox::Instance(), box);
  EXPECT_EQ(box->GetNode()->Name(), "UIPopupBox");
  EXPECT_EQ(box->GetNode()->Parent()->Name(), "PopUpContainer");
  EXPECT_TRUE(box->GetNode()->Parent()->IsPersistent());
  EXPECT_EQ(box->GetCanvas()->SortingOrder(), 1001);
  EXPECT_FALSE(box->IsPanelActive) << "hidden until filled";
  EXPECT_EQ(box->GetCanvasGroup()->alpha, 0.f);

  UIToastNotification* toast = UIToastNotification::Instance();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->GetNode()->Parent()->Name(), "ToastContainer");
  EXPECT_TRUE(toast->GetNode()->Parent()->IsPersistent());
  // Higher than the dialog's 1001, so a toast is drawn over an open dialog.
  EXPECT_EQ(toast->GetCanvas()->SortingOrder(), 1005);

  // A second copy (a scene that brings one) is a duplicate and goes.
  Node* copy = bench_.engine().Instantiate("PopUpBox");
  EXPECT_TRUE(logs_->Contains("Deleting duplicate"));
  bench_.Frame();
  // The copy is reported as soon as it is made but counted only after a frame, when its removal
  // has taken effect.
  EXPECT_EQ(bench_.engine().FindComponents<UIPopupBox>().size(), 1u);
  (void)copy;

  // Kept across a scene load.
  bench_.engine().RegisterScene("Video", [](lumora::Scene&) {});
  ASSERT_TRUE(bench_.engine().LoadScene("Video"));
  bench_.Frame();
  // The same pointers come back: the persistent holders carried both objects over, so nothing was
  // built anew.
  EXPECT_EQ(UIPopupBox::Instance(), box);
  EXPECT_EQ(UIToastNotification::Instance(), toast);
}

TEST_F(DialogTest, YesRunsItsCallbackOnceWhenTheHideFadeEnds) {
  UIPopupBox* box = UIPopupBox::Instance();
  int yes = 0, no = 0;
  box->SetDataYesNo(
      "Play again?", [&] { ++yes; }, [&] { ++no; }, EDialogBoxSizes::Medium_Landscape);
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "The popup Debug log1"));
  EXPECT_TRUE(Shown(box->YesButton) && Shown(box->NoButton));
  EXPECT_FALSE(Shown(box->OKButton) || Shown(box->CloseButton));
  EXPECT_EQ(box->Description->GetText(), "Play again?");
  EXPECT_FALSE(box->ImageAnnouncement->GetNode()->ActiveSelf());
  // Lets the 0.2 s show fade finish first, as the controls take no tap before that.
  bench_.engine().Advance(0.3);
  ASSERT_TRUE(box->IsPanelActive);

  bench_.Tap(Centre(box->YesButton));  // through the event system, as a child would
  EXPECT_EQ(box->GetCanvasGroup()->alpha, 0.f) << "vanishes at once";
  EXPECT_FALSE(box->IsPanelActive);
  EXPECT_EQ(yes, 0);
  // 0.15 s is still inside the hide fade and the next 0.1 s crosses its end at 0.2 s, so the
  // callback belongs to the completion and not to the tap.
  bench_.engine().Advance(0.15);
  EXPECT_EQ(yes, 0);
  bench_.engine().Advance(0.1);
  EXPECT_EQ(yes, 1);
  bench_.engine().Advance(1);
  EXPECT_EQ(yes, 1) << "once";
  EXPECT_EQ(no, 0);
  // The callback is removed once it has run, so a later hide of the same dialog cannot run it
  // again.
  EXPECT_TRUE(box->CallBackOnPanelDeactivate.Empty());
  BackKey();
  EXPECT_EQ(no, 0) << "the back subscription went with the hide";
}

TEST_F(DialogTest, BackKeyRunsNoAndClosesOnlyWithNetworkReachability) {
  for (const char* reach : {"reachable", "unreachable"}) {
    // Holds for one pass of the loop and is undone at its end.
    ScopedSettingOverride forced("NETWORK_REACHABILITY", std::string(reach));
    UIPopupBox* box = UIPopupBox::Instance();
    int yes = 0, no = 0;
    box->SetDataYesNo(
        "Leave?", [&] { ++yes; }, [&] { ++no; }, EDialogBoxSizes::Small_Portait);
    bench_.engine().Advance(0.3);
    // The log still holds lines from the fill and from the previous pass, which would blur the
    // check for the close message.
    logs_->Clear();
    BackKey();
    EXPECT_EQ(no, 1) << reach << ": the back event runs the no callback itself";
    const bool reachable = std::string(reach) == "reachable";
    // Unreachable, the key still runs the no callback but leaves the dialog open; reachable, it
    // also closes it.
    EXPECT_EQ(box->IsPanelActive, !reachable) << reach;
    EXPECT_EQ(logs_->Contains(lumora::LogLevel::Error, "On Splash Close"), reachable) << reach;
    bench_.engine().Advance(0.5);
    // If the hide carried the no callback as well, the reachable pass would count 2 here.
    EXPECT_EQ(no, 1) << reach << ": the close callback is none";
    EXPECT_EQ(yes, 0);
    // The unreachable pass leaves the dialog open; hiding it at once gives each pass the same
    // start.
    box->DeactivatePanel(true);
  }
}

TEST_F(DialogTest, RefillingReplacesTheCallbacksAndAHideDropsEveryBackSubscription) {
  UIPopupBox* box = UIPopupBox::Instance();
  std::vector<std::string> log;
  box->SetDataYesNo(
      "First", [&] { log.push_back("yes1"); }, [&] { log.push_back("no1"); },
      EDialogBoxSizes::Small_Portait);
  // Filled again while the first question is still open, without any answer to it, so its yes and
  // no must be dropped here.
  box->SetDataOk(
      "Second", [&] { log.push_back("ok2"); }, EDialogBoxSizes::Small_Portait);
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "The popup Debug log2"));
  EXPECT_TRUE(Shown(box->OKButton));
  EXPECT_FALSE(Shown(box->YesButton) || Shown(box->NoButton) || Shown(box->CloseButton));
  EXPECT_EQ(box->Description->GetText(), "Second");
  bench_.engine().Advance(0.3);
  box->OnOk();
  bench_.engine().Advance(0.3);
  EXPECT_EQ(log, std::vector<std::string>{"ok2"});
  // Neither "no1" nor a second "ok2" may appear: the hide removed the back subscriptions of both
  // fills.
  BackKey();
  EXPECT_EQ(log, std::vector<std::string>{"ok2"}) << "no stale back action of the first fill";
}

TEST_F(DialogTest, ImageAnnouncementNeedsAnImage) {
  UIPopupBox* box = UIPopupBox::Instance();
  int closed = 0;
  box->SetDataImageAnnouncement(
      nullptr, [&] { ++closed; }, EDialogBoxSizes::Large_Landscape);
  bench_.engine().Advance(0.3);
  // The call with a null image is dropped as a whole: nothing is shown, and its callback is not
  // kept either, as the count of 1 at the end confirms.
  EXPECT_FALSE(box->IsPanelActive) << "ignored without an image";

  box->SetDataImageAnnouncement(
      ui::Sprite::Builtin("star"), [&] { ++closed; }, EDialogBoxSizes::Large_Landscape);
  bench_.engine().Advance(0.3);
  EXPECT_TRUE(box->IsPanelActive);
  EXPECT_TRUE(Shown(box->CloseButton));
  EXPECT_FALSE(Shown(box->OKButton) || Shown(box->YesButton) || Shown(box->NoButton));
  EXPECT_FALSE(box->Description->GetNode()->ActiveSelf());
  EXPECT_TRUE(box->ImageAnnouncement->GetNode()->ActiveSelf());
  EXPECT_EQ(box->ImageAnnouncement->sprite->name, "star");
  bench_.Tap(Centre(box->CloseButton));
  bench_.engine().Advance(0.3);
  EXPECT_EQ(closed, 1);
}

// --- Toasts ---

TEST_F(DialogTest, ANewToastReplacesTheOldOneAndItsPendingHide) {
  UIToastNotification* toast = UIToastNotification::Instance();
  toast->TriggerToast("A", 5);
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "TriggerToast called******* 5"));
  bench_.engine().Advance(1);
  EXPECT_EQ(toast->GetToastText()->GetText(), "A");
  EXPECT_TRUE(toast->IsPanelActive);
  toast->TriggerToast("B", 5);
  bench_.engine().Advance(4.5);  // 5.5 s after the first call: A's hide did not happen
  EXPECT_EQ(toast->GetToastText()->GetText(), "B");
  EXPECT_TRUE(toast->IsPanelActive);
  EXPECT_EQ(toast->GetCanvasGroup()->alpha, 1.f);
  // B was raised at 1 s for 5 s, so its hide is due at 6 s. The hide also empties the text.
  bench_.engine().Advance(0.55);  // 6.05 s
  EXPECT_EQ(toast->GetToastText()->GetText(), "");
  EXPECT_FALSE(toast->IsPanelActive);
  EXPECT_EQ(toast->GetCanvasGroup()->alpha, 0.f);
}

TEST_F(DialogTest, AToastOfTimeZeroStaysUntilKilled) {
  UIToastNotification* toast = UIToastNotification::Instance();
  toast->TriggerToast("Downloading", 0);
  // Zero means that no hide is scheduled, not a hide at once; 30 s is far beyond the times used
  // elsewhere.
  bench_.engine().Advance(30);
  EXPECT_TRUE(toast->IsPanelActive);
  EXPECT_EQ(toast->GetToastText()->GetText(), "Downloading");
  toast->KillToast();
  // No time passes after KillToast, so it hides and empties the toast within the call.
  EXPECT_FALSE(toast->IsPanelActive);
  EXPECT_EQ(toast->GetToastText()->GetText(), "");
}

// --- Message strip and information panel ---

TEST_F(DialogTest, StripShowsOneMessageForTwoSecondsAndDropsTheRest) {
  Node* root = bench_.engine().Instantiate("ToastPopup");
  ASSERT_NE(root, nullptr);
  bench_.Frame();
  TriggerToastPopup* strip = TriggerToastPopup::Instance.Get();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip, root->GetComponent<TriggerToastPopup>());

  strip->SendToastMessage("Download failed");
  // Height 0 is the shown place and kHiddenY the hidden one; the strip is moved, not switched off.
  EXPECT_EQ(strip->Popup->LocalPosition().y, 0.f);
  EXPECT_EQ(strip->ToastMsg->GetText(), "Download failed");
  bench_.engine().Advance(1);
  strip->SendToastMessage("Second");
  EXPECT_EQ(strip->ToastMsg->GetText(), "Download failed") << "lost, not queued";
  // 2.05 s after the first message, just past its two seconds. The message sent at 1 s did not
  // extend them.
  bench_.engine().Advance(1.05);
  EXPECT_EQ(strip->Popup->LocalPosition().y, TriggerToastPopup::kHiddenY);
  EXPECT_FALSE(strip->IsClicked);
  bench_.engine().Advance(3);
  // Putting the strip away leaves its text in place, so only the position and IsClicked tell
  // whether a message is showing.
  EXPECT_EQ(strip->ToastMsg->GetText(), "Download failed") << "the lost one never comes";
  strip->SendToastMessage("Third");
  EXPECT_EQ(strip->ToastMsg->GetText(), "Third");

  // Deactivated mid-message, the strip is put away and takes the next message.
  root->SetActive(false);
  root->SetActive(true);
  // No time has passed since "Third" was sent, so it is the switch off and on that resets the
  // strip, not its two-second timer.
  EXPECT_FALSE(strip->IsClicked);
  EXPECT_EQ(strip->Popup->LocalPosition().y, TriggerToastPopup::kHiddenY);
  strip->SendToastMessage("Fourth");
  EXPECT_EQ(strip->ToastMsg->GetText(), "Fourth");
}

TEST_F(DialogTest, InformationPanelOkRunsItsActionHalfASecondLaterOnce) {
  Node* root = bench_.engine().Instantiate("ToastPopup");
  ASSERT_NE(root, nullptr);
  TriggerToastPopup* strip = root->GetComponent<TriggerToastPopup>();
  bench_.Frame();
  std::vector<double> fetchedAt;
  // The action records the unscaled clock, so its delay can be measured and not just its having
  // run.
  strip->EnableInfoPanel("Offline", [&] { fetchedAt.push_back(bench_.engine().UnscaledTime()); });
  EXPECT_TRUE(strip->InfoPanel->ActiveSelf());
  EXPECT_EQ(strip->InfoMessage->GetText(), "Offline");
  Node* ok = strip->InfoPanel->Find("Frame/OKButton");
  bench_.ui().ForceUpdateCanvases();
  bench_.Tap(ui::RectTransform::Find(ok)->WorldRect().Center());
  // Read after the frames of the tap, so it can be slightly later than the click itself; the
  // tolerance of 0.05 s covers that.
  const double tappedAt = bench_.engine().UnscaledTime();
  EXPECT_FALSE(strip->InfoPanel->ActiveSelf());
  // 0.4 s is short of the half second and 0.6 s is past it. The panel itself is already closed, so
  // the action does not depend on it staying open.
  bench_.engine().Advance(0.4);
  EXPECT_TRUE(fetchedAt.empty());
  bench_.engine().Advance(0.2);
  ASSERT_EQ(fetchedAt.size(), 1u);
  EXPECT_NEAR(fetchedAt[0] - tappedAt, 0.5, 0.05);

  // The action is used up: a second OK (the panel shown again without one) retries nothing.
  strip->InfoPanel->SetActive(true);
  strip->OnClickOk();
  bench_.engine().Advance(1);
  // Still one entry a full second later, twice the delay, so the second OK had no action left to
  // schedule.
  EXPECT_EQ(fetchedAt.size(), 1u);
}

}  // namespace

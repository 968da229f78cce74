/*
 * Follows a popup through opening, closing, its hidden log switch, its links and its creation from
 * a template. Opening puts a dimming layer behind the popup and restarts its tap count; closing
 * fades the layer out and then destroys or hides the popup. Most steps need engine time, so the
 * tests advance the clock to just before and just after each moment of interest. Pages and
 * quitting are observed from outside, through captured standard output and the quit flag. Logging
 * and the quit flag outlive a test, so TearDown restores them.
 */
#include <gtest/gtest.h>

#include <string>

#include "ads/AdDebugger.h"
#include "ads/AdManager.h"
#include "ads/KestoAdsHandler.h"
#include "platform/core/Log.h"
#include "platform/render/DebugDraw.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/Graphic.h"
#include "promotion/LinkOpener.h"
#include "promotion/Popup.h"
#include "promotion/PopupManager.h"
#include "promotion/PopupOpener.h"
#include "services/NewRemoteServices.h"
#include "storage/GameConstants.h"
#include "support/AppStorage.h"
#include "support/PromotionHosts.h"
#include "support/UiFixture.h"

namespace {

using lumora::Node;
using lumora::test::UiBench;
namespace ui = lumora::ui;

class PopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::Log::SetEnabled(true);
    lumora::system::SetHeadless(true);
    lumora::system::ResetQuitRequest();
    // Gives the canvas a node below the popup, so a layer placed at the very bottom would be
    // noticed.
    bench_.Box("Behind", nullptr, {0, 0}, {400, 400})->AddComponent<ui::Image>();
    popupNode_ = bench_.Box("Popup", nullptr, {0, 0}, {900, 600});
    popupNode_->AddComponent<ui::Image>();
    popup_ = popupNode_->AddComponent<Popup>(popupHost_);
    popup_->openLink = promotion::OpenLink;  // the scene puts the parent gate first
    switch_ =
        bench_.Box("LogSwitch", popupNode_, {400, 250}, {100, 100})->AddComponent<ui::Image>();
    // Transparent is the switch's off colour.
    switch_->color = {1, 1, 1, 0};
    bench_.Frame();
  }
  void TearDown() override {
    lumora::system::ResetQuitRequest();
    lumora::Log::SetEnabled(true);
  }
  // The log switch is stored by the key being there or not; its value is not looked at.
  bool KeyPresent() const {
    return lumora::PreferenceStore::Shared().Has(GameConstants::APP_LOGEVENT);
  }

  lumora::ScopedLogCapture logs_;
  std::shared_ptr<lumora::test::CountingPopupHost> popupHost_ =
      std::make_shared<lumora::test::CountingPopupHost>();
  lumora::test::AppStorage storage_;
  UiBench bench_;
  Node* popupNode_ = nullptr;
  Popup* popup_ = nullptr;
  ui::Image* switch_ = nullptr;
};

TEST_F(PopupTest, TheDimLayerSitsDirectlyBehindThePopupAndCoversTheCanvas) {
  popup_->Open();
  Node* layer = popup_->m_background.Get();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->Name(), "PopupBackground");
  EXPECT_EQ(layer->Parent(), bench_.canvas());
  // Directly behind means one place lower among the siblings, since later siblings are drawn on
  // top.
  EXPECT_EQ(layer->SiblingIndex() + 1, popupNode_->SiblingIndex());
  EXPECT_EQ(bench_.canvas()->Child(0)->Name(), "Behind");
  // The layer has only just been made, so layout has to run before its rectangle can be read.
  bench_.ui().ForceUpdateCanvases();
  const auto box = ui::RectTransform::Find(layer)->WorldRect();
  EXPECT_FLOAT_EQ(box.Size().x, 1920);
  EXPECT_FLOAT_EQ(box.Size().y, 1080);

  auto* image = layer->GetComponent<ui::Image>();
  EXPECT_FLOAT_EQ(image->color.a, 0);
  bench_.engine().Advance(0.45);
  EXPECT_FLOAT_EQ(image->color.a, 1);
  // The fade moves the image's own alpha from 0 to 1, while the dimming itself sits in the
  // sprite's pixel at alpha 0.6; the two multiply, so the fully faded-in layer covers at 0.6.
  const lumora::Color pixel = image->sprite->pixels->Get(0, 0);
  EXPECT_NEAR(pixel.r, 10 / 255.0, 1e-3);
  EXPECT_NEAR(pixel.a, 0.6, 2e-3);

  // The popup's buttons are hit, not the layer; outside the popup the layer takes the touch.
  EXPECT_EQ(bench_.ui().HitTest({960 + 400, 540 + 250}), switch_->GetNode());
  // The popup starts at x 510 and y 240, so this point lies outside it.
  EXPECT_EQ(bench_.ui().HitTest({100, 100}), layer);
}

TEST_F(PopupTest, ClosingFadesThenDestroysAndANeverOpenedPopupClosesToo) {
  popup_->Open();
  bench_.engine().Advance(0.5);
  // A copy of the Ref, because popup_ may not be used once the popup has been destroyed.
  lumora::Ref<Node> layer = popup_->m_background;
  popup_->Close();
  // Partway through the fade: the layer is already fainter, but the popup still exists. By 0.15 s
  // both are gone.
  bench_.engine().Advance(0.05);
  EXPECT_LT(layer->GetComponent<ui::Image>()->color.a, 1);
  EXPECT_FALSE(popupNode_->IsDestroying());
  bench_.engine().Advance(0.1);
  EXPECT_EQ(layer, nullptr);
  EXPECT_EQ(bench_.engine().FindNode("Popup"), nullptr);

  // Without an opening there is no layer to fade, and Close must still remove the node.
  Node* other = bench_.Box("Other", nullptr, {0, 0}, {100, 100});
  other->AddComponent<Popup>(popupHost_)->Close();
  bench_.engine().Advance(0.2);
  EXPECT_EQ(bench_.engine().FindNode("Other"), nullptr);
}

TEST_F(PopupTest, QuitClosesAndAsksThePlatformToQuitAtOnce) {
  popup_->Open();
  popup_->QuitApplication();
  // No time is advanced first, so the request does not wait for the closing fade.
  EXPECT_TRUE(lumora::system::QuitRequested());
}

TEST_F(PopupTest, TheLogSwitchTogglesOnEverySecondTap) {
  using Assets::KestoAds::AdManager;
  Node* services = Node::Create("Ads");
  auto* ads = services->AddComponent<AdManager>();
  services->AddComponent<Assets::KestoAds::KestoAdsHandler>()->AdManager = ads;
  services->AddComponent<Assets::KestoAds::AdDebugger>();
  bench_.Frame();
  // Set by hand, so the overlay can be drawn without waiting for real ad ids.
  ads->isPriorityIDReady = true;
  // Triggers one round of drawing and looks only at the entries it added. Pending() still holds
  // the earlier rounds, so searching all of it would find the overlay after it was switched off.
  auto overlayShown = [] {
    auto& draw = lumora::render::DebugDraw::Shared();
    const size_t before = draw.Pending().size();
    draw.OnDraw().Invoke();
    for (size_t i = before; i < draw.Pending().size(); ++i) {
      if (draw.Pending()[i].text == "Interstitial && Banner IDS") return true;
    }
    return false;
  };

  popup_->Open();
  struct Step {
    bool keyPresent;
    bool logging;
    lumora::Color switchColour;
  };
  // Taps 1 and 3 only count; tap 2 switches the key, logging and colour on, and tap 4 switches
  // them off again.
  const Step afterTap[] = {
      {false, false, {1, 1, 1, 0}},
      {true, true, {1, 1, 1, 1}},
      {true, true, {1, 1, 1, 1}},
      {false, false, {1, 1, 1, 0}},
  };
  // Logging starts off, so after the first tap "off" means unchanged and after the second "on" is
  // a real change.
  lumora::Log::SetEnabled(false);
  for (int tap = 1; tap <= 4; ++tap) {
    SCOPED_TRACE("tap " + std::to_string(tap));
    popup_->OnLogEnableClick(switch_);
    const Step& want = afterTap[tap - 1];
    EXPECT_EQ(KeyPresent(), want.keyPresent);
    EXPECT_EQ(lumora::Log::Enabled(), want.logging);
    EXPECT_EQ(switch_->color, want.switchColour);
    EXPECT_EQ(overlayShown(), want.keyPresent);
  }
  EXPECT_TRUE(logs_->Contains("LOG Enabled started"));
  lumora::Log::SetEnabled(true);

  // The count starts again with every opening: one tap before and one after toggles nothing.
  popup_->OnLogEnableClick(switch_);
  // Without the restart, the tap before and the tap after this opening would add up to two and
  // switch logging on.
  popup_->Open();
  popup_->OnLogEnableClick(switch_);
  EXPECT_FALSE(KeyPresent());
}

TEST_F(PopupTest, LinksOpenAFifthOfASecondAfterTheTapAndBadSchemesAreRefused) {
  enum class Link { RateUs, Privacy, MoreApps };
  struct Case {
    Link link;
    std::string url;
    bool opens;
  };
  // One link of each kind opens and one is refused. The last has an accepted scheme but a space
  // inside, so the scheme is not the only thing checked.
  const Case cases[] = {
      {Link::RateUs, "https://store.example.test/rate", true},
      {Link::Privacy, "http://www.example.test/privacy", true},
      {Link::MoreApps, "market://details?id=lumora", true},
      {Link::RateUs, "javascript:alert(1)", false},
      {Link::Privacy, "file:///etc/passwd", false},
      {Link::MoreApps, "https://evil.test/a b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    NewRemoteServices::RATE_US_URL = NewRemoteServices::PRIVACY_URL =
        NewRemoteServices::MORE_APPS_URL = c.url;
    logs_->Clear();
    testing::internal::CaptureStdout();
    switch (c.link) {
      case Link::RateUs:
        popup_->RateUsCall();
        break;
      case Link::Privacy:
        popup_->PrivacyCall();
        break;
      case Link::MoreApps:
        popup_->MoreAppsCall();
        break;
    }
    // The delay is 0.2 s: nothing may be printed by 0.15 s, and the page must have opened by 0.25
    // s.
    bench_.engine().Advance(0.15);
    const std::string early = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    bench_.engine().Advance(0.1);
    const std::string late = testing::internal::GetCapturedStdout();
    EXPECT_EQ(early, "");
    EXPECT_EQ(late, c.opens ? "open-url " + c.url + "\n" : "");
    EXPECT_EQ(logs_->Contains(lumora::LogLevel::Error, "refusing to open"), !c.opens);
  }

  // Closing within the 0.2 s: the page still opens while the popup's object exists (a
  // popup of the scene hides), not once it is destroyed.
  NewRemoteServices::RATE_US_URL = "https://store.example.test/rate";
  popup_->closeBy = EPopupClose::Hide;
  testing::internal::CaptureStdout();
  popup_->RateUsCall();
  popup_->Close();
  bench_.engine().Advance(0.3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "open-url https://store.example.test/rate\n");
  // The hide above left the node inactive, so it is switched on again for the second half.
  popupNode_->SetActive(true);
  // Has to be the last part of this test, because the popup no longer exists afterwards.
  popup_->closeBy = EPopupClose::Destroy;
  testing::internal::CaptureStdout();
  popup_->RateUsCall();
  popup_->Close();
  bench_.engine().Advance(0.3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// A missing link action is reported as an error; it must neither crash nor fall back to opening
// the page directly.
TEST_F(PopupTest, WithoutALinkActionNoPageLeaves) {
  NewRemoteServices::RATE_US_URL = "https://store.example.test/rate";
  popup_->openLink = nullptr;
  testing::internal::CaptureStdout();
  popup_->RateUsCall();
  bench_.engine().Advance(0.3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "No parent gate"));
}

TEST_F(PopupTest, EraseRunsOnlyWhenThereAreDownloadedVideos) {
  popup_->OnClickEraseContent();
  EXPECT_EQ(popupHost_->erased, 0);
  EXPECT_TRUE(logs_->Contains("Video Data Path is Not Available"));
  // The folder is left empty: its existence alone counts as having downloaded videos.
  ASSERT_TRUE(lumora::files::CreateDirectories(Popup::VideoFolder()));
  popup_->OnClickEraseContent();
  EXPECT_EQ(popupHost_->erased, 1);
}

TEST_F(PopupTest, TheOpenerPlacesATemplateUnderItsCanvasAndOpensIt) {
  bench_.engine().RegisterTemplate("TestPopup", [](Node* parent) {
    Node* node = Node::Create("TestPopup", parent);
    ui::RectTransform::Of(node);
    node->AddComponent<Popup>(std::make_shared<lumora::test::CountingPopupHost>());
    // Inactive and three times too large on purpose, so the opener has to activate the popup and
    // set its scale to 1 itself.
    node->SetActive(false);
    node->SetLocalScale({3, 3, 3});
    return node;
  });
  // The opener sits on a node below the canvas and is given no canvas, so it has to find it
  // through its parents.
  Node* holder = bench_.Box("Holder", nullptr, {0, 0}, {10, 10});
  auto* opener = holder->AddComponent<PopupOpener>();
  opener->popupPrefab = "TestPopup";
  Popup* made = opener->OpenPopup();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetNode()->Parent(), bench_.canvas());
  EXPECT_TRUE(made->GetNode()->ActiveSelf());
  EXPECT_EQ(made->GetNode()->LocalScale().x, 1);
  EXPECT_NE(made->m_background, nullptr);
  // An unregistered template name gives a null result, which callers have to check for.
  opener->popupPrefab = "Unknown";
  EXPECT_EQ(opener->OpenPopup(), nullptr);
}

}  // namespace

// The parents' corner as the scene builds it: each panel drawn headless, checked by its
// pixels (and kept for a look with LUMORA_KEEP_SHOTS=DIR).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "parents/ParentArea.h"
#include "platform/core/Log.h"
#include "platform/render/Image.h"
#include "platform/services/EngineServices.h"
#include "platform/services/image/Image.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "promotion/ExitButtonHandler.h"
#include "promotion/JsonManager.h"
#include "promotion/Popup.h"
#include "promotion/PopupManager.h"
#include "promotion/PromoIconManger.h"
#include "promotion/SettingsButtonHandler.h"
#include "services/NewRemoteServices.h"
#include "support/AppStorage.h"
#include "support/LoopbackServer.h"
#include "support/ParentHosts.h"
#include "support/PromotionHosts.h"
#include "support/TempDir.h"
#include "support/UiFixture.h"

namespace {

using lumora::Color;
using lumora::Node;
using lumora::Vec2;
namespace render = lumora::render;
namespace ui = lumora::ui;

// Builds the parents' area on a UI bench and checks how its panels look by sampling single pixels
// of screenshots. SetUp serves one promoted app from a loopback server, builds the area and waits
// until the promotion has loaded. A test then opens a panel, advances the engine past the
// animation and compares colours, mostly at points measured from node centres. The promoted
// picture is one flat colour, so a single pixel anywhere in it is enough to recognise it.
constexpr Color kPicture = render::Rgb8(255, 0, 144);

class ParentAreaShots : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::Log::SetEnabled(true);
    lumora::system::SetHeadless(true);
    ASSERT_TRUE(server_.Start());
    render::Image picture(320, 180);
    for (int y = 0; y < 180; ++y)
      for (int x = 0; x < 320; ++x)
        picture.Set(x, y, kPicture);
    server_.SetBody("/promo/app.png", *lumora::EncodePng(picture));
    server_.SetBody("/promo/MoreAppData.json",
                    R"({"AppsData":[{"Name":"A","ThumbnailLink":")" +
                        server_.Url("/promo/app.png") + R"(","ImageLink":")" +
                        server_.Url("/promo/app.png") +
                        R"(","StoreLink":{"Google":"https://store.example.test/a"}}]})");
    // Has to be set before BuildParentArea, after which the promotion is expected to load from it.
    NewRemoteServices::PROMO_URL = server_.Url("/promo/MoreAppData.json");
    Node* background = bench_.Rect("Background", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {});
    background->AddComponent<ui::Image>()->color = kBackground;
    Node* holdSlot =
        bench_.Rect("HoldButtons", nullptr, {0, 1}, {0, 1}, {0.5f, 0.5f}, {320, -120}, {600, 200});
    Node* iconSlot = bench_.Rect("MoreAppsSlot", nullptr, {1, 1}, {1, 1}, {0.5f, 0.5f},
                                 {-140, -120}, {200, 200});
    area_ = scenes::BuildParentArea(holdSlot, iconSlot,
                                    std::make_shared<lumora::test::QuietParentHost>(true), nullptr);
    // The promotion may not be busy yet on the first check; asking for more than two frames as
    // well keeps the wait from ending before a load could start.
    ASSERT_TRUE(
        RunUntil([&] { return !area_.promotion->IsBusy() && bench_.engine().FrameCount() > 2; }));
  }
  bool RunUntil(const std::function<bool()>& done) {
    // The deadline is real time, because the downloads go over a real socket and do not follow the
    // engine's clock. The condition is tested before the first frame, and a timeout comes back as
    // false for the caller to assert.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      bench_.Frame();
      lumora::HttpClient::Shared().Wait(2);
    }
    return true;
  }
  // A screenshot; pixels are read in screen coordinates (y up from the bottom).
  render::Image Shot(const std::string& name) {
    const std::string path = dir_.File(name + ".png");
    // EXPECT, not ASSERT, because gtest's fatal assertions need a function returning void. A shot
    // that fails to load is recorded as a failure and comes back as an empty image.
    EXPECT_TRUE(bench_.ui().Screenshot(path));
    if (const char* keep = std::getenv("LUMORA_KEEP_SHOTS")) {
      EXPECT_TRUE(bench_.ui().Screenshot(std::string(keep) + "/" + name + ".png"));
    }
    auto image = render::LoadImageFile(path);
    EXPECT_TRUE(image);
    return image ? std::move(*image) : render::Image();
  }
  static Color At(const render::Image& shot, Vec2 p) {
    // Image rows count down from the top, so y is turned over: in a shot 1080 high, y 20 is row
    // 1059.
    return shot.Get(static_cast<int>(p.x), shot.height - 1 - static_cast<int>(p.y));
  }
  static void ExpectColour(const render::Image& shot, Vec2 p, Color want, const char* what) {
    const Color c = At(shot, p);
    // 0.04 is about 10 steps of 255, room for blending and rounding; alpha is not compared.
    EXPECT_NEAR(c.r, want.r, 0.04f) << what;
    EXPECT_NEAR(c.g, want.g, 0.04f) << what;
    EXPECT_NEAR(c.b, want.b, 0.04f) << what;
  }
  Vec2 Centre(Node* n) {
    // The layout has to be up to date before the rectangle is read, or a panel just opened could
    // give old positions.
    bench_.ui().ForceUpdateCanvases();
    return ui::RectTransform::Find(n)->WorldRect().Center();
  }

  static constexpr Color kBackground = render::Rgb8(120, 200, 110);
  lumora::test::AppStorage storage_;
  lumora::test::LoopbackServer server_;
  lumora::test::TempDir dir_;
  lumora::test::UiBench bench_;
  // Built from bench_'s engine, so it has to stay declared after bench_. area_ comes last and so
  // is destroyed first, while the bench still exists.
  lumora::EngineServices services_{bench_.engine()};
  scenes::ParentArea area_;
};

TEST_F(ParentAreaShots, HoldButtonsShowTheRingAndTheMessageWhileHeld) {
  const Vec2 settings = Centre(area_.settings->GetNode());
  const render::Image idle = Shot("buttons");
  // The points are chosen around the gear: 52 to the left is plain button, 26 up is the gear, and
  // the centre shows the button again through the hole.
  ExpectColour(idle, settings + Vec2{-52, 0}, render::Rgb8(41, 151, 255), "blue settings button");
  ExpectColour(idle, Centre(area_.exit->GetNode()) + Vec2{-42, 30}, render::Rgb8(255, 94, 98),
               "red exit button");
  ExpectColour(idle, settings + Vec2{0, 26}, Color::White(), "the gear's white body");
  ExpectColour(idle, settings, render::Rgb8(41, 151, 255), "the hole in the gear");
  EXPECT_GE(ui::RectTransform::Find(area_.settings->GetNode())->Size().x, 96) << "a large target";

  bench_.Press(settings);
  // One second is half of the hold; the 1.1 added below takes it to 2.1, just past the end, before
  // the release.
  bench_.engine().Advance(1.0);
  const render::Image held = Shot("holding");
  // Half way: the ring covers the right side of the button and not yet the left.
  ExpectColour(held, settings + Vec2{68, 0}, render::Rgb8(255, 213, 79), "ring, right side");
  ExpectColour(held, settings + Vec2{-68, 0}, kBackground, "no ring on the left yet");
  const Color message = At(held, Centre(area_.holdMessage.Get()) + Vec2{-350, 0});
  EXPECT_LT(message.r, 0.25f) << "the dark hold message";
  EXPECT_GT(message.b, 0.4f) << "the dark hold message";
  bench_.engine().Advance(1.1);
  bench_.Release(settings);
  EXPECT_TRUE(area_.settings->SettingsPanelIsOpened);
}

TEST_F(ParentAreaShots, TheSettingsPopupDimsTheSceneAndShowsItsButtons) {
  // Opens the popup directly, without the hold on the button; the half second lets it finish
  // opening before the shot.
  area_.settings->ActivateSettingsPanel();
  bench_.engine().Advance(0.5);
  const render::Image shot = Shot("settings");
  Node* card = area_.settingsPopup->GetNode()->Find("Card");
  ASSERT_NE(card, nullptr);
  ExpectColour(shot, Centre(card) + Vec2{0, 330}, render::Rgb8(255, 251, 240), "the card");
  // Outside the card the scene is dimmed by the layer behind the popup.
  const Color dimmed = At(shot, {960, 20});
  // The background's green is 200/255, about 0.78, so dimmed means below 0.47; the lower bound
  // makes sure the scene is still visible and not black.
  EXPECT_LT(dimmed.g, kBackground.g * 0.6f);
  EXPECT_GT(dimmed.g, 0.05f);
  for (const char* name : {"RateUsButton", "PrivacyButton", "MoreAppsButton", "EraseButton",
                           "QuitButton", "CloseButton"}) {
    Node* button = card->Find(name);
    ASSERT_NE(button, nullptr) << name;
    const bool round = name == std::string("CloseButton");
    // The hit has to be the button itself and not its label. A wide button is tested 120 left of
    // its centre, the round one at the centre.
    EXPECT_EQ(bench_.ui().HitTest(Centre(button) + Vec2{round ? 0.0f : -120.0f, 0}), button)
        << name << " takes its touch, also off its label";
    EXPECT_GE(ui::RectTransform::Find(button)->Size().y, 96) << name;
  }
  // The hidden switch is clear until the second tap.
  Node* hidden = card->Find("LogSwitch");
  ASSERT_NE(hidden, nullptr);
  ExpectColour(shot, Centre(hidden), render::Rgb8(255, 251, 240), "the switch is invisible");
}

TEST_F(ParentAreaShots, TheRateUsPanelHasFiveStarsAndItsQuestion) {
  area_.popups->OpenRateUsPanel();
  bench_.Frame();
  const render::Image shot = Shot("rate-us");
  Node* card = area_.popups->RateUsPanel->Find("Card");
  ASSERT_NE(card, nullptr);
  for (int i = 0; i < 5; ++i) {
    Node* star = card->Find("Star" + std::to_string(i));
    ASSERT_NE(star, nullptr);
    ExpectColour(shot, Centre(star), render::Rgb8(255, 193, 7), "a yellow star");
  }
  EXPECT_NE(card->Find("Question"), nullptr);
  EXPECT_EQ(card->Find("Question")->GetComponent<ui::Text>()->GetText(), "Do you like Lumora?");
}

TEST_F(ParentAreaShots, TheMoreAppsListSlidesInWithThePictures) {
  Node* list = area_.icon->MoreAppsPanel->GetNode();
  const render::Image before = Shot("more-apps-hidden");
  // The same point is read again after closing, so a sheet that does not slide all the way back
  // shows up.
  ExpectColour(before, {1800, 540}, kBackground, "hidden wholly off screen");
  area_.icon->ShowPanel();
  bench_.engine().Advance(0.5);
  const render::Image shot = Shot("more-apps");
  Node* items = list->Find("Sheet/Items");
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->ChildCount(), 1u);
  ExpectColour(shot, Centre(items->Child(0)), kPicture, "the app's picture");
  ExpectColour(shot, Centre(list->Find("Sheet")) + Vec2{0, 280}, render::Rgb8(63, 46, 140),
               "the sheet");
  area_.icon->HidePanel();
  bench_.engine().Advance(0.5);
  ExpectColour(Shot("more-apps-closed"), {1800, 540}, kBackground, "slid away again");
}

TEST_F(ParentAreaShots, TheCrossPromotionFadesInWithItsPicture) {
  area_.popups->OpenCrossPromo();
  bench_.Frame();
  Node* container = area_.popups->CrossPromoPanel->Child(0);
  ASSERT_NE(container, nullptr);
  const render::Image loading = Shot("cross-promo-loading");
  ExpectColour(loading, {960, 540}, kBackground, "nothing shows before the picture is in");
  auto* group = container->GetComponent<ui::CanvasGroup>();
  // Waits for the end of the fade, as a pixel taken during it would be a mix of picture and
  // background. It takes RunUntil because the picture has to come from the server first.
  ASSERT_TRUE(RunUntil([&] { return group->alpha == 1; }));
  const render::Image shot = Shot("cross-promo");
  ExpectColour(shot, Centre(container->Find("Card/Picture")), kPicture, "the promoted app");
}

}  // namespace

namespace {

TEST_F(ParentAreaShots, TheReturnFromAVideoOffersAPanelAndBringsTheIconBack) {
  // The value is static and shared by the tests of this process, so it is set again below; the
  // check between is non-fatal, so a failure there cannot skip that.
  NewRemoteServices::RATEUS_BUFFER_TIME = 0;
  scenes::OfferTimedPanel();
  EXPECT_TRUE(area_.popups->RateUsPanel->ActiveSelf());
  NewRemoteServices::RATEUS_BUFFER_TIME = 780;

  // A video hid the slot; back online, it shows again, and a promotion that never loaded
  // loads now.
  Node* slot = area_.moreAppsButton->Parent();
  slot->SetActive(false);
  // Makes the promotion look as if it had never loaded, though SetUp loaded it, so that the call
  // below has something to load.
  area_.promotion->DataIsLoaded = false;
  lumora::test::SwitchedConnectivity connectivity(false);
  scenes::ShowMoreAppsWhenOnline(slot, connectivity);
  EXPECT_FALSE(slot->ActiveSelf()) << "offline: stays hidden";
  connectivity.online = true;
  scenes::ShowMoreAppsWhenOnline(slot, connectivity);
  EXPECT_TRUE(slot->ActiveSelf());
  // The load has to start within the call itself, as no frame runs between.
  EXPECT_TRUE(area_.promotion->IsBusy());
  ASSERT_TRUE(RunUntil([&] { return !area_.promotion->IsBusy(); }));
  EXPECT_TRUE(area_.promotion->DataIsLoaded);
}

}  // namespace

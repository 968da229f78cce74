/*
 * Runs a poster on the engine's clock against a local server that decides whether the connection
 * check succeeds. PlayVideo checks first: online, it shows the target image and later destroys the
 * poster; offline, it opens a popup and starts nothing until OK repeats the check. Online chooses
 * the address, so it has to be called before PlayVideo or OnOk.
 */
#include "playback/TwennigPosters.h"

#include <gtest/gtest.h>

#include "platform/ui/Graphic.h"
#include "services/NewRemoteServices.h"
#include "support/LoopbackServer.h"
#include "support/UiFixture.h"
#include "ui/UIPopupBox.h"
#include "ui/UiTemplates.h"

namespace {

using lumora::Node;
using lumora::Ref;

class TwennigPostersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    server_.SetBody("/online.txt", "ok\n");
    server_.SetBody("/offline", "gone");
    server_.SetFaults("/offline", lumora::test::RouteFaults{.status = 404});
    EnsureUiTemplates(bench_.engine());
    posterNode_ = bench_.Box("Poster", nullptr, {0, 0}, {400, 400});
    image_ = bench_.Box("Target", posterNode_, {0, 0}, {400, 400});
    image_->SetActive(false);
    poster_ = posterNode_->AddComponent<TwennigPosters>();
    poster_->targetImage = image_;
  }
  // The check address is static, so it would otherwise still point at this test's server in later
  // tests.
  void TearDown() override { NewRemoteServices::ResetToBuiltInDefaults(); }
  void Online(bool online) {
    NewRemoteServices::INTERNET_CHECK_URL = server_.Url(online ? "/online.txt" : "/offline");
  }

  lumora::test::UiBench bench_;
  lumora::test::LoopbackServer server_;
  Node* posterNode_ = nullptr;
  Node* image_ = nullptr;
  TwennigPosters* poster_ = nullptr;
};

TEST_F(TwennigPostersTest, OnlineTheImageShowsAt6_7SecondsAndThePosterGoesAt9_5) {
  Online(true);
  // Turns false once the node is destroyed, which the plain pointer cannot tell.
  Ref<Node> poster(posterNode_);
  poster_->PlayVideo();
  bench_.engine().Advance(6.65);
  EXPECT_FALSE(image_->ActiveSelf());
  bench_.engine().Advance(0.1);
  EXPECT_TRUE(image_->ActiveSelf());
  // The steps land at 6.65, 6.75, 9.45 and 9.55 s, just before and after each of the two moments.
  bench_.engine().Advance(2.7);
  EXPECT_TRUE(poster);
  bench_.engine().Advance(0.1);
  EXPECT_FALSE(poster);
}

TEST_F(TwennigPostersTest, OfflineItAsksForAConnectionAndOkTriesAgain) {
  Online(false);
  Ref<Node> poster(posterNode_);
  poster_->PlayVideo();
  bench_.engine().Advance(0.5);
  UIPopupBox* box = UIPopupBox::Instance();
  ASSERT_TRUE(box->IsVisible);
  EXPECT_EQ(box->Description->GetText(), TwennigPosters::kOfflineText);
  bench_.engine().Advance(10);
  EXPECT_TRUE(poster) << "nothing starts while offline";

  Online(true);
  box->OnOk();
  bench_.engine().Advance(10);
  EXPECT_FALSE(poster);
}

}  // namespace

/*
 * Runs the scene loader against an engine whose scenes do little more than note that they were
 * built. An accepted LoadScene records the scene being left and sets isLoadingInProgress at once;
 * the switch comes with the next frame, and the scene-loaded event clears the flag. Other tests
 * cover quitting in place of loading, the timed loading screen and the letter cycle of
 * LoadingManager. The quit request and the analytics flag are global, so they are put back after
 * use.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Log.h"
#include "platform/services/system/SystemActions.h"
#include "services/AnalyticsManager.h"
#include "support/UiFixture.h"
#include "ui/LoadingManager.h"
#include "ui/UISceneLoader.h"
#include "ui/UiTemplates.h"

namespace {

using lumora::Node;
using lumora::test::UiBench;

// Starts each test in MainMenu, with four scenes registered and the shared loader at hand. Store
// is registered with the engine but is not in the loader's own table, which one test depends on.
class SceneLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::Log::SetEnabled(true);
    lumora::system::ResetQuitRequest();
    for (const char* name : {"Splash", "Video", "MainMenu", "Store"}) {
      bench_.engine().RegisterScene(name, [this, name](lumora::Scene&) { built_ += name; });
    }
    EnsureUiTemplates(bench_.engine());
    ASSERT_TRUE(bench_.engine().LoadScene("MainMenu"));
    // Drops the "MainMenu" that the load above appended, so built_ holds only what a test's own
    // loads build.
    built_.clear();
    loader_ = UISceneLoader::Instance();
    ASSERT_NE(loader_, nullptr);
  }
  // The request outlives the bench; left set, it would make a later check for quitting pass
  // without cause.
  void TearDown() override { lumora::system::ResetQuitRequest(); }
  const std::string& Active() { return bench_.engine().ActiveScene().Name(); }
  float Alpha() { return loader_->GetCanvasGroup()->alpha; }

  lumora::ScopedLogCapture logs_;
  UiBench bench_;
  UISceneLoader* loader_ = nullptr;
  std::string built_;
};

TEST_F(SceneLoaderTest, LoadsInTheBackgroundOnceAtATimeAndRemembersTheSceneLeft) {
  EXPECT_EQ(loader_->GetNode()->Parent()->Name(), "UISceneLoaderContainer");
  EXPECT_TRUE(loader_->GetNode()->Parent()->IsPersistent());

  loader_->LoadScene("Video", UISceneLoader::ESceneLoad::Load);
  // Refused because the first load is still pending. It must not touch PreviousSceneName or
  // replace the scheduled scene.
  loader_->LoadScene("MainMenu", UISceneLoader::ESceneLoad::Load);
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "Scene Loading is In Progress"));
  EXPECT_EQ(loader_->PreviousSceneName, "MainMenu");
  EXPECT_TRUE(loader_->isLoadingInProgress);
  EXPECT_EQ(Active(), "MainMenu") << "in the background: not at once";
  bench_.Frame();
  EXPECT_EQ(Active(), "Video");
  EXPECT_EQ(built_, "Video") << "the refused second load never happens";
  EXPECT_FALSE(loader_->isLoadingInProgress) << "cleared by the scene-loaded event";
  EXPECT_EQ(UISceneLoader::Instance(), loader_) << "kept across the load";

  // Back from the video scene: its previous scene is the main menu, so the app quits.
  loader_->LoadPreviousScene();
  // The word before the name tells whether PreviousSceneName was empty: False here, True when
  // there is none.
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "LOADING PREVIOUS SCENEFalseMainMenu"));
  EXPECT_TRUE(lumora::system::QuitRequested());
  bench_.Frame();
  EXPECT_EQ(Active(), "Video");
  // Any other previous scene is loaded.
  loader_->PreviousSceneName = "Splash";
  loader_->LoadPreviousScene();
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "LOADING PREVIOUS SCENEFalseSplash"));
  bench_.Frame();
  EXPECT_EQ(Active(), "Splash");
  // Going back is an ordinary load, so the scene just left becomes the previous one.
  EXPECT_EQ(loader_->PreviousSceneName, "Video");
}

TEST_F(SceneLoaderTest, ScenesOutsideTheTableOrDeliveredSeparatelyAreNotLoaded) {
  loader_->LoadScene("Store",
                     UISceneLoader::ESceneLoad::Load);  // registered, but not in the app's table
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "Store"));
  EXPECT_FALSE(loader_->isLoadingInProgress) << "a missing entry must not block later loads";
  bench_.Frame();
  EXPECT_EQ(Active(), "MainMenu");
  loader_->LoadScene("Video", UISceneLoader::ESceneLoad::Load);
  bench_.Frame();
  EXPECT_EQ(Active(), "Video");

  // The table entry with a bundle label and true stands for a scene delivered separately:
  // LoadScene logs the label and records the scene left, but no switch follows.
  loader_->uISceneLoaderData.sceneDetails.push_back({"Store", {"Store", "store_bundle", true}});
  loader_->LoadScene("Store", UISceneLoader::ESceneLoad::Load);
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "label **************** :: store_bundle"));
  bench_.Frame();
  EXPECT_EQ(Active(), "Video");
  EXPECT_EQ(loader_->PreviousSceneName, "Video");
  EXPECT_TRUE(loader_->isLoadingInProgress) << "held until some scene-loaded event";
  // Gets through although the flag is still set, and does not wait for a frame. The event of the
  // scene it loads is what clears the flag.
  loader_->LoadStoreToMain();
  EXPECT_EQ(Active(), "MainMenu") << "at once";
  EXPECT_FALSE(loader_->isLoadingInProgress);
}

TEST_F(SceneLoaderTest, ATableSceneThatIsNotRegisteredLogsNoViewAndSchedulesNothing) {
  // Views are logged only with this set; otherwise the missing screen_view below would prove
  // nothing. It is static, so the test sets it back before it ends.
  Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized = true;
  // The opposite of Store: the loader's table knows the name, but the engine has no such scene.
  // The load fails after the table lookup, so the view, the delayed stop, the flag and the
  // previous name must all be left as they were.
  loader_->uISceneLoaderData.sceneDetails.push_back({"Lost", {"Lost", "", false}});
  loader_->LoadScene("Lost", UISceneLoader::ESceneLoad::Load);
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "Scene not registered: Lost"));
  EXPECT_FALSE(logs_->Contains("screen_view"));
  EXPECT_FALSE(loader_->HasPendingCalls());
  EXPECT_FALSE(loader_->isLoadingInProgress);
  EXPECT_EQ(loader_->PreviousSceneName, "");
  // A registered scene still loads, and its view is logged.
  loader_->LoadScene("Video", UISceneLoader::ESceneLoad::Load);
  EXPECT_TRUE(logs_->Contains("screen_view<--->selected<--->video"));
  // The pending call is the delayed stop of the loading screen, which LoadScene asks for itself.
  EXPECT_TRUE(loader_->HasPendingCalls());
  Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized = false;
  bench_.Frame();
  EXPECT_EQ(Active(), "Video");
}

TEST_F(SceneLoaderTest, QuittingInsteadOfLoading) {
  struct Case {
    const char* what;
    std::function<void(UISceneLoader*)> act;
  };
  const Case cases[] = {
      {"gotoMainMenu",
       [](UISceneLoader* l) { l->LoadScene("Video", UISceneLoader::ESceneLoad::QuitApp); }},
      {"interrupt", [](UISceneLoader* l) { l->InterruptToMain(); }},
      {"no previous scene", [](UISceneLoader* l) { l->LoadPreviousScene(); }},
      {"previous is the main menu",
       [](UISceneLoader* l) {
         l->PreviousSceneName = "MainMenu";
         l->LoadPreviousScene();
       }},
  };
  // Both the request and the previous name are reset for each case, so no case can pass on what
  // the one before it left.
  for (const Case& c : cases) {
    lumora::system::ResetQuitRequest();
    loader_->PreviousSceneName.clear();
    c.act(loader_);
    EXPECT_TRUE(lumora::system::QuitRequested()) << c.what;
    bench_.Frame();
    // The frame before this check would have carried out a scheduled load, so staying in MainMenu
    // shows that quitting replaced it.
    EXPECT_EQ(Active(), "MainMenu") << c.what;
  }
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "LOADING PREVIOUS SCENETrueMainMenu"));
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "LOADING PREVIOUS SCENEFalseMainMenu"));
}

TEST_F(SceneLoaderTest, LoadingScreenShowsFadedAndHidesAtOnceASecondAfterTheDelayedStop) {
  Node* artwork = loader_->Loader->GetNode();
  const float startX = artwork->LocalPosition().x;
  EXPECT_EQ(Alpha(), 0.f);
  loader_->NewStartLoader();
  EXPECT_TRUE(loader_->isActive);
  bench_.engine().Advance(0.1);
  EXPECT_GT(Alpha(), 0.f);
  EXPECT_LT(Alpha(), 1.f) << "fades in";
  bench_.engine().Advance(1);
  EXPECT_EQ(Alpha(), 1.f);
  EXPECT_GT(artwork->LocalPosition().x, startX) << "the loader motion runs while shown";

  loader_->DelayStopLoader();
  // Together with the 0.1 s step below, this brackets the one-second delay: still opaque at 0.95
  // s, gone at 1.05 s. A fade would leave a value in between.
  bench_.engine().Advance(0.95);
  EXPECT_EQ(Alpha(), 1.f);
  EXPECT_TRUE(loader_->isActive);
  bench_.engine().Advance(0.1);
  EXPECT_EQ(Alpha(), 0.f) << "hidden without a fade";
  EXPECT_FALSE(loader_->isActive);
  const float pausedX = artwork->LocalPosition().x;
  bench_.engine().Advance(0.5);
  EXPECT_EQ(artwork->LocalPosition().x, pausedX) << "the motion pauses";

  loader_->NewStartLoader();
  // One frame after the restart the artwork is back at startX and not at pausedX, so the motion
  // begins anew and does not resume.
  bench_.Frame();
  // Within rounding: a fused multiply-add (arm64) may leave the last bit of the start.
  EXPECT_FLOAT_EQ(artwork->LocalPosition().x, startX) << "and restarts from its beginning";
  bench_.engine().Advance(1.1);
  EXPECT_GT(artwork->LocalPosition().x, startX);

  // LoadScene asks for the delayed stop itself.
  loader_->LoadScene("Video", UISceneLoader::ESceneLoad::Load);
  bench_.engine().Advance(1.05);
  EXPECT_EQ(Alpha(), 0.f);
}

TEST_F(SceneLoaderTest, SafetyTimerMakesAStuckScreenTransparentAfterSevenSeconds) {
  loader_->NewStartLoader();
  bench_.engine().Advance(0.5);
  // Would fire 7.5 s after the start. The second call comes at 5.5 s and moves that to 12.5 s, so
  // the checks at 12.0 s and 12.6 s fall on either side, and the first shows that the old timer is
  // gone.
  loader_->Safestop();
  bench_.engine().Advance(5);
  loader_->Safestop();  // restarted: seven seconds from now
  bench_.engine().Advance(6.5);
  EXPECT_EQ(Alpha(), 1.f);
  bench_.engine().Advance(0.6);
  EXPECT_EQ(Alpha(), 0.f);
  EXPECT_FALSE(loader_->GetCanvasGroup()->blocksRaycasts) << "input passes again";
}

// Both names count, and in their roles: TracingMain and TracingGame lead back to each other, while
// ColoringActivity after TracingMain does not qualify, nor does Video after ActivitySelection.
TEST_F(SceneLoaderTest, ComingBackBetweenRelatedActivities) {
  struct Case {
    const char* active;
    const char* previous;
    bool expected;
  };
  const Case cases[] = {
      {"PuzzleActivity", "ActivitySelection", true}, {"TracingGame", "ActivitySelection", true},
      {"TracingMain", "TracingGame", true},          {"TracingGame", "TracingMain", true},
      {"PuzzleActivity", "MainMenu", false},         {"Video", "ActivitySelection", false},
      {"ColoringActivity", "TracingMain", false},
  };
  for (const Case& c : cases) {
    bench_.engine().RegisterScene(c.active, [](lumora::Scene&) {});
    ASSERT_TRUE(bench_.engine().LoadScene(c.active));
    // The engine's own LoadScene goes past the loader, so the scene left has to be written by
    // hand.
    loader_->PreviousSceneName = c.previous;
    EXPECT_EQ(loader_->IsComingBackToActivity(), c.expected) << c.active << " from " << c.previous;
  }
}

// A pass takes one second and ends by showing the letter at index and moving index on, so index is
// one ahead of the letter shown: after pass 1 it is 1 with letter_A on screen, after pass 26 it
// has wrapped to 0 with letter_Z.
TEST_F(SceneLoaderTest, LetterCycleWrapsAfterTheLastLetter) {
  LoadingManager* manager = LoadingManager::Instance();
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager->alphabetSprite.size(), 26u);
  EXPECT_EQ(manager->bgAlphaImage.Get(), manager->GetNode()->GetComponent<lumora::ui::Image>());
  lumora::Node* badge = manager->loadingImage->GetNode();
  bench_.engine().Advance(0.5);
  EXPECT_EQ(manager->index, 0);
  // Half a turn may be reported as 180 or -180, hence the absolute value.
  EXPECT_NEAR(std::fabs(badge->LocalEulerAngles().z), 180.f, 0.5f) << "the flash ease jumps";
  bench_.engine().Advance(1);  // 1.5 s: one pass done, rocking back
  EXPECT_EQ(manager->index, 1);
  EXPECT_EQ(manager->alphabetImage->sprite->name, "letter_A");
  EXPECT_NEAR(badge->LocalEulerAngles().z, 0.f, 0.5f);
  bench_.engine().Advance(25);  // 26.5 s: 26 passes
  EXPECT_EQ(manager->index, 0);
  EXPECT_EQ(manager->alphabetImage->sprite->name, "letter_Z");
  bench_.engine().Advance(1);
  EXPECT_EQ(manager->alphabetImage->sprite->name, "letter_A") << "letter 0 again";
  EXPECT_EQ(manager->index, 1);
}

}  // namespace

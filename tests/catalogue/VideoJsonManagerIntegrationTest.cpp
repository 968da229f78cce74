// The catalogue loader on its own: a virtual-clock engine with the message strip, the
// scene "Video" and the loader, over a fresh app data directory.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "catalogue/VideoJsonManager.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"
#include "platform/services/EngineServices.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "services/NewRemoteServices.h"
#include "support/AppStorage.h"
#include "support/LoopbackServer.h"
#include "ui/TriggerToastPopup.h"
#include "ui/UISceneLoader.h"
#include "ui/UiTemplates.h"

namespace {

using lumora::PreferenceStore;
namespace files = lumora::files;

class CatalogueLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::Log::SetEnabled(true);
    engine_.RegisterScene("Video", [this](lumora::Scene&) { ++videoLoads_; });
    EnsureUiTemplates(engine_);
    // Both outlive the loads of "Video", as the app's do.
    engine_.Instantiate("ToastPopup")->MarkPersistent();
    lumora::Node* node = lumora::Node::Create("Catalogue");
    node->MarkPersistent();
    manager_ = node->AddComponent<VideoJsonManager>();
    engine_.RunFrame();
    // Offline unless a test says otherwise: nothing listens on port 1.
    NewRemoteServices::INTERNET_CHECK_URL = "http://127.0.0.1:1/";
    NewRemoteServices::REMOTE_VERSION = 2;
  }
  void TearDown() override { NewRemoteServices::ResetToBuiltInDefaults(); }

  std::string Data(const std::string& name) const { return storage_.DataDir() + "/" + name; }
  void Write(const std::string& name, const std::string& text) {
    ASSERT_TRUE(files::CreateDirectories(Data(name).substr(0, Data(name).rfind('/'))));
    ASSERT_TRUE(files::WriteFileAtomic(Data(name), text));
  }
  // Runs frames until `done` holds, for at most `seconds` of real time.
  bool RunUntil(const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine_.RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  bool InfoPanelShown() const { return TriggerToastPopup::Instance->InfoPanel->ActiveSelf(); }
  float JsonVersion() const { return PreferenceStore::Shared().GetFloat("JsonVersion", -1); }

  lumora::test::AppStorage storage_;
  lumora::Engine engine_;
  lumora::ScopedLogCapture log_;
  VideoJsonManager* manager_ = nullptr;
  int videoLoads_ = 0;
};

TEST_F(CatalogueLoader, AnEmptyCatalogueStillHandsOverToVideo) {
  ASSERT_TRUE(PreferenceStore::Shared().SetFloat("JsonVersion", 2));
  Write("videoData.json", R"({"Rhymes":[]})");
  manager_->GroupIconsUrl = {std::string("stale")};
  manager_->FetchVideoData();
  EXPECT_TRUE(manager_->GroupIconsUrl.empty());
  EXPECT_TRUE(UISceneLoader::Instance()->isActive);
  engine_.RunFrame();
  EXPECT_EQ(videoLoads_, 1);
  EXPECT_EQ(engine_.ActiveScene().Name(), "Video");
}

TEST_F(CatalogueLoader, TheVersionRuleWipesOnlyWhenTheStoredVersionIsLower) {
  struct Case {
    float stored;
    bool wipes;
  };
  for (const Case& c : {Case{2.0f, false}, Case{3.0f, false}, Case{1.5f, true}}) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(PreferenceStore::Shared().SetFloat("JsonVersion", c.stored));
    Write("videoData.json", R"({"Rhymes":[{"GroupName":"A"}]})");
    Write("Save/Video/clip.mp4", "video");
    manager_->FetchVideoData();
    EXPECT_EQ(files::Exists(Data("Save/Video/clip.mp4")), !c.wipes);
    EXPECT_FLOAT_EQ(JsonVersion(), c.wipes ? 2.0f : c.stored);
    // Without a network and with the cache file gone, only the information panel is left.
    EXPECT_EQ(InfoPanelShown(), c.wipes);
    EXPECT_EQ(log_->Contains("Persistent data deleted successfully."), c.wipes);
    EXPECT_TRUE(files::IsDirectory(storage_.DataDir()));
    TriggerToastPopup::Instance->InfoPanel->SetActive(false);
    engine_.Advance(1.5);  // let any scene load and the loading screen settle
  }
}

// A data directory pointed at a folder that holds other files (a home directory) keeps them.
TEST_F(CatalogueLoader, AVersionWipeRemovesOnlyWhatTheAppKeeps) {
  ASSERT_TRUE(PreferenceStore::Shared().SetFloat("JsonVersion", 1));
  Write("videoData.json", R"({"Rhymes":[]})");
  Write(".videoData.json.0a1b2c3d.tmp", "partial");
  Write("Save/Lumora.lumora", "record");
  Write("Save/Video/clip.mp4", "video");
  Write("MoreAppsData/MoreAppData.json", "{}");
  Write("notes.txt", "mine");
  Write("Documents/letter.txt", "mine too");
  Write(".profile", "hidden");
  manager_->FetchVideoData();
  for (const char* gone :
       {"videoData.json", ".videoData.json.0a1b2c3d.tmp", "Save", "MoreAppsData"})
    EXPECT_FALSE(files::Exists(Data(gone))) << gone;
  for (const char* kept : {"notes.txt", "Documents/letter.txt", ".profile"})
    EXPECT_TRUE(files::Exists(Data(kept))) << kept;
  EXPECT_FLOAT_EQ(JsonVersion(), 2.0f);
  EXPECT_TRUE(log_->Contains("Persistent data deleted successfully."));
}

TEST_F(CatalogueLoader, EraseContentDeletesOnlyTheVideosAndReloadsTheVideoScene) {
  ASSERT_TRUE(PreferenceStore::Shared().SetFloat("JsonVersion", 2));
  Write("videoData.json", R"({"Rhymes":[]})");
  Write("Save/Video/clip.mp4", "video");
  Write("Save/Image/picture.png", "image");
  manager_->EraseContentData();
  EXPECT_FALSE(files::Exists(Data("Save/Video")));
  EXPECT_TRUE(files::Exists(Data("Save/Image/picture.png")));
  EXPECT_TRUE(files::Exists(Data("videoData.json")));
  EXPECT_FLOAT_EQ(JsonVersion(), 2.0f);
  EXPECT_TRUE(log_->Contains("Persistent data deleted successfully."));
  engine_.RunFrame();
  EXPECT_EQ(videoLoads_, 1);
}

// A download stopped while it waits (the loader's node deactivated) must not leave the
// loader believing it is still downloading: the next fetch downloads again.
TEST_F(CatalogueLoader, ADownloadStoppedWhileWaitingDoesNotBlockTheNextOne) {
  lumora::EngineServices services(engine_);
  lumora::test::LoopbackServer server;
  ASSERT_TRUE(server.Start());
  server.SetBody("/online.txt", "ok");
  server.SetBody("/videoData.json", R"({"Rhymes":[{"GroupName":"A"}]})");
  server.SetFaults("/videoData.json", lumora::test::RouteFaults{.neverAnswer = true});
  NewRemoteServices::INTERNET_CHECK_URL = server.Url("/online.txt");
  NewRemoteServices::VIDEO_JSON_URL = server.Url("/videoData.json");
  ASSERT_TRUE(PreferenceStore::Shared().SetFloat("JsonVersion", 2));

  manager_->FetchVideoData();
  ASSERT_TRUE(RunUntil([&] { return server.RequestCount("/videoData.json") == 1; }, 10));
  manager_->GetNode()->SetActive(false);  // stops the waiting task
  manager_->GetNode()->SetActive(true);
  server.ClearAllFaults();
  manager_->FetchVideoData();
  ASSERT_TRUE(RunUntil([&] { return videoLoads_ == 1; }, 10));
  EXPECT_EQ(server.RequestCount("/videoData.json"), 2);
  EXPECT_TRUE(files::Exists(Data("videoData.json")));
}

}  // namespace

// The promotion document, its pictures, the more-apps icon and the cross-promotion panel
// against the loopback server, with real files in a fresh app data directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ComponentExtensions.h"
#include "platform/core/Log.h"
#include "platform/services/EngineServices.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/image/Image.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "promotion/CrossPromoManager.h"
#include "promotion/JsonManager.h"
#include "promotion/LinkOpener.h"
#include "promotion/OtherAppsPromoUIManger.h"
#include "promotion/PromoIconManger.h"
#include "services/NewRemoteServices.h"
#include "support/AppStorage.h"
#include "support/LoopbackServer.h"
#include "support/PromotionHosts.h"
#include "support/UiFixture.h"

namespace {

namespace files = lumora::files;
using lumora::Node;
using lumora::test::RouteFaults;
namespace ui = lumora::ui;

// A PNG whose top-left pixel has the red value `tag`, so a test can tell pictures apart.
std::string Png(int tag) {
  // The tag has to lie in 0 to 255: the cast to uint8_t would turn 256 into 0. PNG is lossless, so
  // the red value comes back unchanged.
  lumora::render::Image image(4, 4);
  image.Set(0, 0, lumora::render::Rgb8(static_cast<uint8_t>(tag), 0, 0));
  auto png = lumora::EncodePng(image);
  EXPECT_TRUE(png);
  return png ? *png : std::string();
}

// Gives -1 when there is no picture. That lies outside the 0 to 255 of real tags, so "nothing
// loaded" cannot pass for a tag.
int TagOf(const PromoTexture& texture) {
  return texture ? texture->At(0, 0)[0] : -1;
}

// Builds one entry of the document as text. Nothing is escaped, so a name must not contain quotes,
// and the paths need their leading slash because they are appended straight to the base address.
// The name also ends the Google store link, which lets a test tell whose link it got.
std::string App(const std::string& base, const std::string& name, const std::string& image,
                const std::string& thumb) {
  return R"({"Name":")" + name + R"(","ThumbnailLink":")" + base + thumb + R"(","ImageLink":")" +
         base + image + R"(","StoreLink":{"Google":"https://store.example.test/)" + name +
         R"(","Apple":"a","Amazon":"b"}})";
}

// A server, a data directory and a canvas for one load from start to end. It is a plain class
// rather than a fixture so that the table test can build a new one for every row; Promotion turns
// the same bench into a fixture.
class PromotionBench {
 public:
  PromotionBench() {
    lumora::Log::SetEnabled(true);
    EXPECT_TRUE(server_.Start());
    NewRemoteServices::PROMO_URL = server_.Url("/promo/MoreAppData.json");
    base_ = server_.BaseUrl();
    // Tags 11 and 22 are the large pictures, 33 and 44 the thumbnails, so a single red value tells
    // both the app and the kind of picture.
    server_.SetBody("/img/one.png", Png(11));
    server_.SetBody("/img/two.png", Png(22));
    server_.SetBody("/thumb/one.png", Png(33));
    server_.SetBody("/thumb/two.png", Png(44));
    // Registered under the name MakeButton puts in ItemPrefab. The entry's RawImage starts without
    // a picture, so an entry whose download failed still reads as -1.
    bench_.engine().RegisterTemplate("PromoItem", [](Node* parent) {
      Node* item = Node::Create("PromoItem", parent);
      ui::RectTransform::Of(item);
      auto* entry = item->AddComponent<OtherAppsPromoUIManger>();
      entry->PromoImage = item->AddComponent<ui::RawImage>();
      entry->Button = item->AddComponent<ui::Button>();
      return item;
    });
  }
  // Puts a comma before every entry but the first; with no entries the array is empty but the
  // document still parses.
  std::string Document(const std::vector<std::string>& apps) const {
    std::string out = R"({"AppsData":[)";
    for (size_t i = 0; i < apps.size(); ++i)
      out += (i ? "," : "") + apps[i];
    return out + "]}";
  }
  std::string TwoApps() const {
    return Document({App(base_, "one", "/img/one.png", "/thumb/one.png"),
                     App(base_, "two", "/img/two.png", "/thumb/two.png")});
  }
  std::string CachePath() const { return JsonManager::FolderPath() + JsonManager::JsonFileName; }

  // The more-apps button as the scene makes it; starts when the next frame runs.
  void MakeButton() {
    button_ = bench_.Box("MoreAppsButton", nullptr, {800, 450}, {200, 200});
    Node* iconHolder = bench_.Box("PromoIcon", button_, {0, 0}, {200, 200});
    // The icon hangs below the button, so hiding the button disables the icon's component as well.
    icon_ = iconHolder->AddComponent<PromoIconManger>();
    Node* iconImage = bench_.Box("Icon", iconHolder, {0, 0}, {180, 180});
    icon_->Thumbnail = iconImage->AddComponent<ui::RawImage>();
    // Recognised later by comparing pointers, not pixels.
    icon_->DefaultIcon = std::make_shared<const lumora::render::Image>(2, 2);
    iconImage->SetActive(false);
    list_ = bench_.Box("Items", nullptr, {0, -300}, {1500, 300});
    // The manager gets the same connectivity object the test keeps, so a test can go offline or
    // online after the button is made.
    manager_ = button_->AddComponent<JsonManager>(online_);
    // Filling these fields after AddComponent works only because the load waits for the next
    // frame.
    manager_->PromoIconManger_ = icon_;
    manager_->ItemPrefab = "PromoItem";
    manager_->ItemParent = list_;
  }
  // Runs frames until `done` holds and gives false on a timeout. The limit is measured in real
  // time because the server's answers and delays are real, not simulated. The condition is tested
  // first, so one that already holds costs no frame.
  bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      bench_.Frame();
      lumora::HttpClient::Shared().Wait(2);
    }
    return true;
  }
  // All three group settings must agree, since a visible button that ignores touches is not
  // usable. MakeButton adds no CanvasGroup itself, and a missing one counts as not shown.
  bool ButtonShown() const {
    auto* group = button_->GetComponent<ui::CanvasGroup>();
    return group && group->alpha == 1 && group->interactable && group->blocksRaycasts;
  }
  // Before its first frame the manager is not busy either, so the frame count keeps "not started"
  // from passing for "finished".
  bool Settled() { return manager_ && !manager_->IsBusy() && bench_.engine().FrameCount() > 1; }

  lumora::ScopedLogCapture logs_;
  lumora::test::AppStorage storage_;
  lumora::test::LoopbackServer server_;
  lumora::test::UiBench bench_;
  // Takes the engine from bench_, so it has to be declared after it; it is then also destroyed
  // before it.
  lumora::EngineServices services_{bench_.engine()};
  std::string base_;
  Node* button_ = nullptr;
  Node* list_ = nullptr;
  PromoIconManger* icon_ = nullptr;
  JsonManager* manager_ = nullptr;
  std::shared_ptr<lumora::test::SwitchedConnectivity> online_ =
      std::make_shared<lumora::test::SwitchedConnectivity>();
};

// gtest builds a new fixture for each TEST_F, so every test starts with its own server and an
// empty cache.
class Promotion : public ::testing::Test, public PromotionBench {};

// Each row prepares the server or the cache, runs one whole load, then compares the manager, the
// list, the file and the number of requests.
TEST(PromotionDocument, IsCachedOnlyWhenItArrivedWholeAndParses) {
  struct Case {
    const char* name;
    std::function<void(PromotionBench&)> arrange;
    bool loads;        // DataIsLoaded and the list built
    bool cachedAfter;  // the document file exists afterwards
    // Tells where the data came from: 0 means the cached file was enough, 1 that the server was
    // asked once and, after a failure, not again.
    int documentFetches;
  };
  const Case cases[] = {
      {"no cached copy: fetched and cached",
       [](PromotionBench& t) { t.server_.SetBody("/promo/MoreAppData.json", t.TwoApps()); }, true,
       true, 1},
      {"a cached copy: read from the file, no request",
       [](PromotionBench& t) {
         // The data directory is fresh, so the folder has to be made before a file can be put in
         // it.
         ASSERT_TRUE(files::CreateDirectories(JsonManager::FolderPath()));
         ASSERT_TRUE(files::WriteFileAtomic(t.CachePath(), t.TwoApps()));
       },
       true, true, 0},
      {"an error status with a document-like body is not cached",
       [](PromotionBench& t) {
         t.server_.SetBody("/promo/MoreAppData.json", t.TwoApps());
         RouteFaults fail;
         // The body would parse, so only the status can make this load fail.
         fail.status = 503;
         t.server_.SetFaults("/promo/MoreAppData.json", fail);
       },
       false, false, 1},
      {"text that is not a document is not cached",
       [](PromotionBench& t) { t.server_.SetBody("/promo/MoreAppData.json", "<html>oops</html>"); },
       false, false, 1},
      {"a damaged cached copy is deleted and fetched again",
       [](PromotionBench& t) {
         ASSERT_TRUE(files::CreateDirectories(JsonManager::FolderPath()));
         // Cut off after the opening bracket, so the file exists but cannot be parsed.
         ASSERT_TRUE(files::WriteFileAtomic(t.CachePath(), R"({"AppsData":[)"));
         t.server_.SetBody("/promo/MoreAppData.json", t.TwoApps());
       },
       true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PromotionBench t;
    // The row's files and server answers must be in place before the button exists, because the
    // next frame starts the load.
    c.arrange(t);
    t.MakeButton();
    ASSERT_TRUE(t.RunUntil([&] { return t.Settled(); }));
    EXPECT_EQ(t.manager_->DataIsLoaded, c.loads);
    EXPECT_EQ(t.list_->ChildCount(), c.loads ? 2u : 0u);
    EXPECT_EQ(t.ButtonShown(), c.loads) << "shown once both picture passes ended";
    EXPECT_EQ(files::Exists(t.CachePath()), c.cachedAfter);
    EXPECT_EQ(t.server_.RequestCount("/promo/MoreAppData.json"), c.documentFetches);
    if (c.cachedAfter) {
      // An existing file is not enough: it must also parse, or the next start could not use it.
      auto cached = files::ReadFile(t.CachePath());
      ASSERT_TRUE(cached);
      EXPECT_TRUE(AllAppsData::Parse(*cached));
    }
    if (!c.loads) {
      EXPECT_TRUE(t.logs_->Contains(lumora::LogLevel::Error, "Link :"));
    }
  }
}

// The middle app's pictures are not on the server. Its failure must not stop the ones after it,
// nor shift them to another entry.
TEST_F(Promotion, PicturesLoadOneAtATimeIntoTheListTheIconAndTheFolder) {
  server_.SetBody("/promo/MoreAppData.json",
                  Document({App(base_, "one", "/img/one.png", "/thumb/one.png"),
                            App(base_, "broken", "/img/missing.png", "/thumb/missing.png"),
                            App(base_, "two", "/img/two.png", "/thumb/two.png")}));
  MakeButton();
  ASSERT_TRUE(RunUntil([&] { return Settled() && ButtonShown(); }));
  ASSERT_EQ(list_->ChildCount(), 3u);
  auto entryTag = [&](size_t i) {
    auto* entry = list_->Child(i)->GetComponent<OtherAppsPromoUIManger>();
    return TagOf(entry->PromoImage->Pixels());
  };
  EXPECT_EQ(entryTag(0), 11);
  EXPECT_EQ(entryTag(1), -1) << "a failed picture leaves the template's";
  EXPECT_EQ(entryTag(2), 22);
  EXPECT_EQ(list_->Child(2)->GetComponent<OtherAppsPromoUIManger>()->storeLink,
            "https://store.example.test/two");
  // The failure is logged with the full link, so the broken entry can be found from the log.
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "Link :" + base_ + "/img/missing.png"));
  // The copies in the folder, under the links' file names.
  for (const char* name : {"one.png", "two.png"})
    EXPECT_TRUE(files::Exists(JsonManager::FolderPath() + name)) << name;

  // The icon: a thumbnail every 2 s, the default icon for the broken one, round again.
  ASSERT_TRUE(icon_->Thumbnail->GetNode()->ActiveInHierarchy());
  std::vector<int> shown;
  // Each pass reads first and then advances one step, so the readings belong to indexes 0, 1, 2
  // and 0 again: 33, the default icon noted as 0, 44, and 33 after the wrap.
  for (int i = 0; i < 4; ++i) {
    const auto& pixels = icon_->Thumbnail->Pixels();
    shown.push_back(pixels == icon_->DefaultIcon ? 0 : TagOf(pixels));
    bench_.engine().Advance(PromoIconManger::kCycleSeconds);
  }
  EXPECT_EQ(shown, (std::vector<int>{33, 0, 44, 33}));
  // Enabled again, it starts over at the first thumbnail.
  bench_.engine().Advance(PromoIconManger::kCycleSeconds);
  // Five steps over three apps leave the index at 2, so a return to 0 can only come from the icon
  // being enabled again.
  icon_->GetNode()->SetActive(false);
  icon_->GetNode()->SetActive(true);
  EXPECT_EQ(icon_->CurrentIndex(), 0u);
  EXPECT_EQ(TagOf(icon_->Thumbnail->Pixels()), 33);

  // A second build of the list in the same scene adds nothing.
  manager_->ShowPromoItems({});
  EXPECT_EQ(list_->ChildCount(), 3u);
}

TEST_F(Promotion, AnEmptyListShowsTheButtonAndLeavesTheRandomPickAlone) {
  server_.SetBody("/promo/MoreAppData.json", R"({"AppsData":[]})");
  MakeButton();
  // An empty list has nothing to pick from, so the value set here must still be there after the
  // load.
  manager_->RandomImgLink = "kept";
  ASSERT_TRUE(RunUntil([&] { return Settled() && ButtonShown(); }));
  EXPECT_TRUE(manager_->DataIsLoaded);
  EXPECT_EQ(list_->ChildCount(), 0u);
  EXPECT_EQ(manager_->RandomImgLink, "kept");
  EXPECT_EQ(icon_->Thumbnail->Pixels(), nullptr) << "no cycle";
}

TEST_F(Promotion, ASecondInItWhileLoadingDoesNothing) {
  server_.SetBody("/promo/MoreAppData.json", TwoApps());
  RouteFaults slow;
  // Holds the first picture back for 0.3 s, so the two calls below surely arrive while the load is
  // running.
  slow.latencySeconds = 0.3;
  server_.SetFaults("/img/one.png", slow);
  MakeButton();
  bench_.Frame();
  ASSERT_TRUE(manager_->IsBusy());
  manager_->InIt();
  manager_->openmoreApps();
  ASSERT_TRUE(RunUntil([&] { return !manager_->IsBusy(); }));
  // A second load would raise these counts to 2, or put four entries in the list instead of two.
  EXPECT_EQ(server_.RequestCount("/promo/MoreAppData.json"), 1);
  EXPECT_EQ(server_.RequestCount("/img/one.png"), 1);
  EXPECT_EQ(list_->ChildCount(), 2u);
}

TEST_F(Promotion, AnOfflineStartHidesTheIconAndARetryOnlineBringsItBack) {
  server_.SetBody("/promo/MoreAppData.json", TwoApps());
  // Set before the button exists, so the very first load attempt already finds no connection.
  online_->online = false;
  MakeButton();
  bench_.Frame();
  EXPECT_FALSE(icon_->GetNode()->ActiveSelf());
  // Not even the document is asked for while offline.
  EXPECT_EQ(server_.TotalRequests(), 0);
  online_->online = true;
  manager_->InIt();  // the return from a video, online, data not loaded
  ASSERT_TRUE(RunUntil([&] { return Settled() && ButtonShown(); }));
  // The first attempt switched this node off, so the retry has to switch it on again before its
  // thumbnails can be seen.
  EXPECT_TRUE(icon_->GetNode()->ActiveSelf());
  EXPECT_TRUE(icon_->Thumbnail->GetNode()->ActiveInHierarchy());
  EXPECT_EQ(TagOf(icon_->Thumbnail->Pixels()), 33);
}

TEST_F(Promotion, HidingTheButtonMidLoadDoesNotLeaveItInvisible) {
  server_.SetBody("/promo/MoreAppData.json", TwoApps());
  RouteFaults slow;
  slow.latencySeconds = 0.3;
  server_.SetFaults("/img/two.png", slow);
  MakeButton();
  // Waits until the second picture has been asked for. The list is built by then and the 0.3 s
  // delay keeps the load unfinished, so the button is hidden in the middle of it.
  ASSERT_TRUE(RunUntil([&] { return server_.RequestCount("/img/two.png") > 0; }));
  button_->SetActive(false);  // a video starts
  bench_.Frame();
  // Deactivating the node stops the load, and the busy mark must go with it, or the load could not
  // start again.
  EXPECT_FALSE(manager_->IsBusy());
  button_->SetActive(true);  // back from the video
  ASSERT_TRUE(RunUntil([&] { return Settled() && ButtonShown(); }));
  // The entries made before the interruption are not made a second time; otherwise there would be
  // four.
  EXPECT_EQ(list_->ChildCount(), 2u);
}

TEST(PromotionPictureNames, ASafeSingleNameFromTheLink) {
  struct Case {
    const char* link;
    const char* name;
  };
  // The query and fragment are cut and the part after the last slash is kept. An empty name or a
  // single dot becomes "_" and two dots become "__". The document's own file name gets the prefix
  // "image-", and percent escapes stay as they are, since decoding them would bring slashes back.
  const Case cases[] = {
      {"http://h/promo/images/colours.jpg", "colours.jpg"},
      {"http://h/promo/images/colours.jpg?v=2#top", "colours.jpg"},
      {"http://h/promo/images/", "_"},
      {"http://h/promo/..", "__"},
      {"http://h/promo/.", "_"},
      {"http://h/promo/MoreAppData.json", "image-MoreAppData.json"},
      {"http://h/a%2F..%2Fb.png", "a%2F..%2Fb.png"},
      {"no-slashes.png", "no-slashes.png"},
      {"", "_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string name = JsonManager::ImageFileName(c.link);
    EXPECT_EQ(name, c.name);
    // The name is appended to the folder path, so a slash in it would point to a different
    // directory.
    EXPECT_EQ(name.find('/'), std::string::npos);
  }
}

TEST_F(Promotion, PicturesNeverOverwriteTheDocumentAndTheLaterOfTwoNamesWins) {
  server_.SetBody("/a/same.png", Png(1));
  server_.SetBody("/b/same.png", Png(2));
  server_.SetBody("/evil/MoreAppData.json", Png(3));
  // Two apps whose pictures share the file name same.png, and a thumbnail that has the document's
  // file name.
  server_.SetBody("/promo/MoreAppData.json",
                  Document({App(base_, "a", "/a/same.png", "/evil/MoreAppData.json"),
                            App(base_, "b", "/b/same.png", "/b/same.png")}));
  MakeButton();
  ASSERT_TRUE(RunUntil([&] { return Settled() && ButtonShown(); }));
  auto document = files::ReadFile(CachePath());
  ASSERT_TRUE(document);
  EXPECT_TRUE(AllAppsData::Parse(*document)) << "the document is still the document";
  auto same = lumora::DecodeImageFile(JsonManager::FolderPath() + "same.png");
  ASSERT_TRUE(same);
  // Tag 1 is written for the first app and tag 2 for the second. The second app's thumbnail is the
  // same picture, so the later file has tag 2 in both picture passes.
  EXPECT_EQ(same->At(0, 0)[0], 2);
  EXPECT_TRUE(files::Exists(JsonManager::FolderPath() + "image-MoreAppData.json"));
}

TEST_F(Promotion, TheCrossPromotionFadesInOnlyOnceItsPictureIsIn) {
  // With a single app the random pick has one possible result, so the picture and the store link
  // below are certain.
  server_.SetBody("/promo/MoreAppData.json",
                  Document({App(base_, "one", "/img/one.png", "/thumb/one.png")}));
  MakeButton();
  ASSERT_TRUE(RunUntil([&] { return Settled() && ButtonShown(); }));

  Node* panel = bench_.Box("CrossPromoPanel", nullptr, {0, 0}, {800, 500});
  // Inactive before the component is added, so that activating the panel later starts the
  // download, with all fields filled in.
  panel->SetActive(false);
  Node* container = bench_.Box("Container", panel, {0, 0}, {800, 500});
  auto* group = container->AddComponent<ui::CanvasGroup>();
  group->alpha = 0;
  auto* cross = panel->AddComponent<CrossPromoManager>(online_);
  cross->Container = container;
  cross->CrossPromoImage =
      bench_.Box("Picture", container, {0, 0}, {600, 340})->AddComponent<ui::Image>();
  cross->openLink = promotion::OpenLink;
  RouteFaults slow;
  // Long enough for the next frame to run before the picture arrives, so the invisible state can
  // be seen.
  slow.latencySeconds = 0.2;
  server_.SetFaults("/img/one.png", slow);

  panel->SetActive(true);
  bench_.Frame();
  EXPECT_EQ(group->alpha, 0) << "invisible while the picture loads";
  ASSERT_TRUE(RunUntil([&] { return group->alpha == 1; }));
  ASSERT_NE(cross->CrossPromoImage->sprite, nullptr);
  // Tag 11 is the large picture; the thumbnail would give 33.
  EXPECT_EQ(TagOf(cross->CrossPromoImage->sprite->pixels), 11);
  EXPECT_EQ(cross->CrossPromoImage->sprite->pivot.x, 0);

  testing::internal::CaptureStdout();
  lumora::system::SetHeadless(true);
  cross->OnClickYes();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "open-url https://store.example.test/one\n");

  // Offline, or a picture that fails: the panel content goes away.
  panel->SetActive(false);
  online_->online = false;
  panel->SetActive(true);
  // Checked without a frame in between: offline, the panel switches itself off while it is being
  // activated.
  EXPECT_FALSE(panel->ActiveSelf());
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "Internet Is Not Available"));
  online_->online = true;
  // Removes the earlier delay before the 404 is set on the same path.
  server_.ClearAllFaults();
  RouteFaults missing;
  // The list load has already saved a copy of this picture, yet the panel still fails, because it
  // asks the server again at each opening.
  missing.status = 404;
  server_.SetFaults("/img/one.png", missing);
  panel->SetActive(true);
  ASSERT_TRUE(RunUntil([&] { return !panel->ActiveSelf(); }));
  EXPECT_TRUE(logs_->Contains(lumora::LogLevel::Error, "Download failed. Error: "));
}

TEST_F(Promotion, TheIconsNotificationsShowAndHideItsIconOnlyWhileItIsEnabled) {
  Node* holder = bench_.Box("Holder", nullptr, {0, 0}, {200, 200});
  auto* icon = holder->AddComponent<PromoIconManger>();
  // No field points the icon to this node; it is found as the holder's child.
  Node* face = bench_.Box("Face", holder, {0, 0}, {180, 180});
  face->SetActive(false);
  bench_.Frame();
  icon->showMoreApps.Invoke();
  EXPECT_TRUE(face->ActiveSelf());
  icon->hideMoreApps.Invoke();
  EXPECT_FALSE(face->ActiveSelf());
  holder->SetActive(false);
  // ActiveSelf reads the node's own flag, not its parent's, so a listener left connected would
  // show here even though the holder is hidden.
  icon->showMoreApps.Invoke();
  EXPECT_FALSE(face->ActiveSelf()) << "a disabled icon does not listen";
}

}  // namespace

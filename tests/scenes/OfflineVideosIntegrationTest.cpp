// The parents' offline page in the video scene: a whole group downloaded as one batch from
// the loopback server, its progress, its items' badges, the storage line, a download that
// breaks off and resumes, and the group's videos playing once the server has stopped. On
// the virtual clock; every wait is on a condition with a generous wall budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "cache/FileManager.h"
#include "contentserver/ContentServer.h"
#include "parents/OfflineVideosPage.h"
#include "parents/ParentGateView.h"
#include "platform/render/Image.h"
#include "platform/runtime/Engine.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"
#include "platform/ui/ScrollView.h"
#include "playback/OfflineGroups.h"
#include "playback/ThumbnailHelper.h"
#include "playback/VideoPlayerDataManager.h"
#include "promotion/Popup.h"
#include "promotion/SettingsButtonHandler.h"
#include "storage/Utilities.h"
#include "support/CoordinatorSpy.h"
#include "support/Pixels.h"
#include "support/TempDir.h"
#include "support/VideoSceneBench.h"
#include "ui/NodePaths.h"

namespace {

using lumora::Node;
using lumora::test::RouteFaults;
using lumora::test::VideoSceneBench;
namespace files = lumora::files;

const std::string kRows = std::string(node_paths::kOfflineCardPath) + "/List/Content/Row_";
constexpr double kBudget = 60;

// The page's view, found also while the page is closed.
scenes::OfflineVideosView* PageView(lumora::Engine& engine) {
  Node* canvas = engine.FindNode(node_paths::kParentCanvas);
  Node* page = canvas ? canvas->Find(node_paths::kOfflinePage) : nullptr;
  return page ? page->GetComponent<scenes::OfflineVideosView>() : nullptr;
}

// As a parent gets there: the settings popup, its "Offline videos" button and the right
// answer at the parent gate, whose pass then serves the page's buttons.
void OpenPageAsAParent(VideoSceneBench& bench) {
  auto* settings = bench.engine().FindComponent<SettingsButtonHandler>();
  ASSERT_NE(settings, nullptr);
  settings->ActivateSettingsPanel();
  bench.engine().RunFrame();
  bench.TapPath((std::string(node_paths::kSettingsCardPath) + "/") + scenes::kOfflineButtonName);
  auto* gate = bench.engine().FindComponent<scenes::ParentGateView>();
  ASSERT_TRUE(gate && gate->IsShown());
  scenes::OfflineVideosView* view = PageView(bench.engine());
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->GetNode()->ActiveInHierarchy()) << "not before the gate";
  bench.TapPath(std::string(node_paths::kParentGateCardPath) + "/Task/Answers/Answer_" +
                std::to_string(gate->Gate().Current().correctIndex));
  ASSERT_TRUE(view->GetNode()->ActiveInHierarchy());
}

class OfflineVideos : public ::testing::Test {
 protected:
  void Load(const std::vector<int>& videos) {
    bench_.SetCatalogue(bench_.MakeCatalogue(videos));
    ASSERT_TRUE(bench_.LoadVideoScene(kBudget));
    view_ = PageView(bench_.engine());
    ASSERT_NE(view_, nullptr);
    groups_ = view_->groups.Get();
    ASSERT_NE(groups_, nullptr);
  }
  void OpenPage() { OpenPageAsAParent(bench_); }
  Node* Row(int g, const std::string& part = "") {
    return bench_.ui().ResolvePath(kRows + std::to_string(g) + (part.empty() ? "" : "/" + part));
  }
  void TapDownload(int g) {
    Node* button = Row(g, "DownloadButton");
    ASSERT_NE(button, nullptr);
    bench_.Tap(button);
  }
  ThumbnailHelper* Item(int g, int v) {
    Node* node = bench_.ui().ResolvePath(std::string(node_paths::kGalleryContentPath) + "/Group_" +
                                         std::to_string(g) + "/Videos/Video_" + std::to_string(v));
    return node ? node->GetComponent<ThumbnailHelper>() : nullptr;
  }
  const OfflineGroup& Group(int g) { return groups_->Groups()[static_cast<size_t>(g)]; }
  bool WaitForState(int g, EOfflineGroupState state) {
    return bench_.RunUntil([&] { return Group(g).State == state; }, kBudget);
  }
  std::string Text(Node* node) {
    auto* text = node ? node->GetComponent<lumora::ui::Text>() : nullptr;
    return text ? text->GetText() : std::string("<none>");
  }
  // GET requests the server saw for `path`, with their Range headers.
  std::vector<std::string> Gets(const std::string& path) {
    std::vector<std::string> ranges;
    for (const auto& request : bench_.server().Requests()) {
      if (request.method == "GET" && request.path == path)
        ranges.push_back(request.Header("Range"));
    }
    return ranges;
  }
  static bool Shown(const lumora::Ref<Node>& node) { return node && node->ActiveInHierarchy(); }

  VideoSceneBench bench_;
  scenes::OfflineVideosView* view_ = nullptr;
  OfflineGroups* groups_ = nullptr;
};

TEST_F(OfflineVideos, AGroupDownloadedForOfflinePlaysWithTheServerStopped) {
  Load({3, 2});
  // Slow enough that the progress shows on the page and on the items.
  bench_.server().SetFaults("/g0/v*", RouteFaults{.bytesPerSecond = 48 * 1024});
  OpenPage();
  // The size comes from the server's lengths: three videos of 64 KiB.
  ASSERT_TRUE(bench_.RunUntil([&] { return Group(0).Bytes.has_value(); }, kBudget));
  EXPECT_EQ(*Group(0).Bytes, 3u * 64 * 1024);
  EXPECT_EQ(Text(Row(0, "Info")), "0.2 MB \xC2\xB7 3 videos");
  EXPECT_FALSE(Shown(Row(0, "OnDevice")));

  std::vector<int> figures;
  groups_->OnProgress.Add([&](size_t index, int percent) {
    if (index == 0) figures.push_back(percent);
  });
  std::vector<float> fills;
  ThumbnailHelper* first = Item(0, 0);
  ASSERT_NE(first, nullptr);
  TapDownload(0);
  EXPECT_EQ(Group(0).State, EOfflineGroupState::Downloading);
  EXPECT_TRUE(Shown(Row(0, "Progress")));
  EXPECT_FALSE(Shown(Row(0, "DownloadButton")));
  ASSERT_TRUE(bench_.RunUntil(
      [&] {
        if (first->LoaderImage->GetNode()->ActiveSelf())
          fills.push_back(first->LoaderImage->fillAmount);
        return Group(0).State != EOfflineGroupState::Downloading;
      },
      kBudget));
  ASSERT_EQ(Group(0).State, EOfflineGroupState::OnDevice);

  // The figure rose to 100 and never went back; the item followed its own video.
  ASSERT_FALSE(figures.empty());
  EXPECT_TRUE(std::is_sorted(figures.begin(), figures.end()));
  EXPECT_EQ(figures.back(), 100);
  EXPECT_GT(std::count_if(figures.begin(), figures.end(), [](int f) { return f > 0 && f < 100; }),
            0)
      << "progress between the ends";
  ASSERT_FALSE(fills.empty()) << "the item showed the group's download";
  EXPECT_TRUE(std::is_sorted(fills.begin(), fills.end()));

  // At once on the page, and the items' badges after their short delay.
  EXPECT_TRUE(Shown(Row(0, "OnDevice")));
  EXPECT_FALSE(Shown(Row(0, "Progress")));
  EXPECT_FALSE(Shown(Row(0, "DownloadButton")));
  EXPECT_TRUE(Shown(Row(1, "DownloadButton"))) << "the other group is untouched";
  bench_.Run(0.6);
  for (int v = 0; v < 3; ++v) {
    SCOPED_TRACE(v);
    ThumbnailHelper* item = Item(0, v);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsDownloaded());
    EXPECT_TRUE(Shown(item->PlayPanel));
    EXPECT_FALSE(Shown(item->DownloadIcon));
    EXPECT_FALSE(item->LoaderImage->GetNode()->ActiveSelf());
  }
  EXPECT_FALSE(Item(1, 0)->IsDownloaded());
  EXPECT_TRUE(Shown(Item(1, 0)->DownloadIcon));

  // The storage the videos take, on the page and under "Erase downloads".
  EXPECT_EQ(FileManager::FolderBytes(EFileType::Video), 3u * 64 * 1024);
  EXPECT_EQ(Text(view_->GetNode()->Find("Card/Storage")), "Downloads: 0.2 MB");
  EXPECT_EQ(view_->cardStorage->GetText(), "Downloads: 0.2 MB");

  // The server goes away; a tap plays the stored copy.
  std::vector<std::string> opened;
  VideoPlayerDataManager* coordinator = VideoPlayerDataManager::Instance();
  lumora::test::CoordinatorSpy::On(*coordinator).SetVideoPathWith = [&](const std::string& path) {
    opened.push_back(path);
  };
  bench_.server().Stop();
  lumora::ScopedSettingOverride offline{"NETWORK_REACHABILITY", std::string("unreachable")};
  view_->Hide();
  bench_.engine().FindComponent<SettingsButtonHandler>()->CloseSettingPanel();
  bench_.Run(1.5);
  bench_.Tap(Item(0, 1)->GetNode());
  ASSERT_TRUE(bench_.RunUntil([&] { return !opened.empty(); }, kBudget));
  const std::string url = Item(0, 1)->GetVideoData().VideoUrl;
  EXPECT_TRUE(FileManager::IsCacheFile(opened[0], EFileType::Video)) << opened[0];
  EXPECT_EQ(files::PathFromFileUrl(opened[0]), FileManager::GetFilePath(url));
}

TEST_F(OfflineVideos, ALengthIsAskedOnceAndAgainOnlyWhenItWasNotLearnt) {
  Load({2});
  auto heads = [&](const std::string& path) {
    int n = 0;
    for (const auto& request : bench_.server().Requests())
      n += request.method == "HEAD" && request.path == path;
    return n;
  };
  bench_.server().SetFaults("/g0/v1.mp4", RouteFaults{.status = 503});
  OpenPage();
  ASSERT_TRUE(bench_.RunUntil([&] { return Group(0).SizeUnknown; }, kBudget));
  EXPECT_FALSE(Group(0).Bytes.has_value());
  EXPECT_EQ(Text(Row(0, "Info")), "2 videos") << "no size rather than a wrong one";

  // Opened again, the page asks only for the length it does not have.
  bench_.server().ClearFaults("/g0/v1.mp4");
  view_->Hide();
  view_->Show();
  ASSERT_TRUE(bench_.RunUntil([&] { return Group(0).Bytes.has_value(); }, kBudget));
  EXPECT_EQ(*Group(0).Bytes, 2u * 64 * 1024);
  EXPECT_EQ(heads("/g0/v0.mp4"), 1);
  EXPECT_EQ(heads("/g0/v1.mp4"), 2);
}

TEST_F(OfflineVideos, ABrokenOffDownloadResumesWhereItStopped) {
  constexpr size_t kBig = 600 * 1024;  // large enough to be resumed
  lumora::test::TempDir root;
  std::string big(kBig, '\0');
  for (size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>((i * 131 + i / 509) & 0xff);
  ASSERT_TRUE(files::CreateDirectories(root.File("v")));
  ASSERT_TRUE(files::WriteFileAtomic(root.File("v/big.mp4"), big));
  ASSERT_TRUE(files::WriteFileAtomic(root.File("v/small.mp4"), std::string(64 * 1024, 's')));
  struct Case {
    const char* name;
    std::int64_t retries;
    bool parentTriesAgain;
  } cases[] = {
      {"retried inside the batch", 5, false},
      {"tried again by the parent", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumora::ScopedSettingOverride retries{"DOWNLOAD_RETRY_COUNT", c.retries};
    // The content server, which tells what identifies its copy, so a download can resume.
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> gets;
    lumora::ContentServerOptions options;
    options.root = root.Path();
    // The big video's connection breaks once, well after the small one has arrived.
    for (auto [kind, text] : {std::pair{lumora::FaultKind::Throttle, "/v/big.mp4=1000000"},
                              std::pair{lumora::FaultKind::DropAfterBytes, "/v/big.mp4=300000"}})
      options.faults.Add(*lumora::FaultRules::Parse(kind, text));
    auto started = lumora::ContentServer::Start(std::move(options));
    ASSERT_TRUE(started) << started.message();
    std::unique_ptr<lumora::ContentServer> server = std::move(*started);
    server->SetRequestObserver([&](const lumora::ServedRequest& served) {
      std::lock_guard lock(mutex);
      if (served.method == "GET") gets.emplace_back(served.path, served.status);
    });
    auto served = [&](const std::string& path) {
      std::lock_guard lock(mutex);
      std::vector<int> statuses;
      for (const auto& [p, status] : gets) {
        if (p == path) statuses.push_back(status);
      }
      return statuses;
    };

    VideoSceneBench bench;
    VideoCollection catalogue = bench.MakeCatalogue({2});
    auto& videos = (*catalogue.Rhymes)[0].VideosList;
    videos[0].VideoUrl = server->baseUrl() + "/v/small.mp4";
    videos[1].VideoUrl = server->baseUrl() + "/v/big.mp4";
    bench.SetCatalogue(catalogue);
    ASSERT_TRUE(bench.LoadVideoScene(kBudget));
    auto* view = PageView(bench.engine());
    ASSERT_NE(view, nullptr);
    OfflineGroups* model = view->groups.Get();
    OpenPageAsAParent(bench);
    ASSERT_TRUE(model->Download(0));
    // Once the broken answer is over, the server answers whole again.
    ASSERT_TRUE(bench.RunUntil([&] { return !served("/v/big.mp4").empty(); }, kBudget));
    server->SetFaults(lumora::FaultRules{});
    if (c.parentTriesAgain) {
      ASSERT_TRUE(bench.RunUntil(
          [&] { return model->Groups()[0].State == EOfflineGroupState::Failed; }, kBudget));
      EXPECT_NE(scenes::OfflineRowInfo(model->Groups()[0]).find("stopped"), std::string::npos);
      Node* button = bench.ui().ResolvePath(std::string(kRows) + "0/DownloadButton");
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(Text(button->Find("Label")), "Try again");
      bench.Tap(button);
    }
    ASSERT_TRUE(bench.RunUntil(
        [&] { return model->Groups()[0].State == EOfflineGroupState::OnDevice; }, kBudget))
        << scenes::OfflineRowInfo(model->Groups()[0]);

    // The rest of the big video came as a range; the small one was not fetched again.
    EXPECT_EQ(served("/v/big.mp4"), (std::vector<int>{200, 206}));
    EXPECT_EQ(served("/v/small.mp4"), std::vector<int>{200});
    auto stored = files::ReadFile(FileManager::GetFilePath(videos[1].VideoUrl));
    ASSERT_TRUE(stored);
    EXPECT_TRUE(*stored == big) << "the resumed file holds the server's bytes";
  }
}

TEST_F(OfflineVideos, TheGroupTakesOverAChildsDownloadAndATapNeverStartsASecondOne) {
  Load({2});
  bench_.server().SetFaults("/g0/v*", RouteFaults{.bytesPerSecond = 32 * 1024});
  // The child taps the first video: its own download starts.
  ThumbnailHelper* first = Item(0, 0);
  const std::string url0 = first->GetVideoData().VideoUrl;
  bench_.Tap(first->GetNode());
  ASSERT_TRUE(FileManager::IsDownloadInitiated({url0}));
  OpenPage();
  TapDownload(0);
  EXPECT_FALSE(FileManager::IsDownloadInitiated({url0})) << "the child's download was cancelled";
  EXPECT_TRUE(FileManager::IsFetching(url0));
  // The second video's item is locked while the group fetches it; a tap that reaches the
  // coordinator all the same (an item made after the group began) starts nothing of its own.
  ThumbnailHelper* second = Item(0, 1);
  const std::string url1 = second->GetVideoData().VideoUrl;
  bench_.Run(0.2);
  EXPECT_TRUE(second->IsTapLocked());
  VideoPlayerDataManager::Instance()->VideoItemOnClick(nullptr, second, nullptr, nullptr, true,
                                                       false);
  EXPECT_FALSE(FileManager::IsDownloadInitiated({url1}));
  ASSERT_TRUE(WaitForState(0, EOfflineGroupState::OnDevice));
  EXPECT_EQ(Gets("/g0/v1.mp4").size(), 1u);
  for (const std::string& url : {url0, url1}) {
    auto stored = files::ReadFile(FileManager::GetFilePath(url));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, std::string(64 * 1024, 'v'));
  }
  bench_.Run(0.6);
  EXPECT_TRUE(first->IsDownloaded());
  EXPECT_TRUE(second->IsDownloaded());
}

TEST_F(OfflineVideos, GroupsAskedForMeanwhileWaitTheirTurn) {
  Load({1, 1, 1});
  bench_.server().SetFaults("/g0/v*", RouteFaults{.bytesPerSecond = 32 * 1024});
  OpenPage();
  TapDownload(0);
  TapDownload(2);
  EXPECT_EQ(Group(0).State, EOfflineGroupState::Downloading);
  EXPECT_EQ(Group(2).State, EOfflineGroupState::Waiting);
  EXPECT_EQ(Text(Row(2, "DownloadButton/Label")), "Waiting\xE2\x80\xA6");
  EXPECT_TRUE(Gets("/g2/v0.mp4").empty());
  ASSERT_TRUE(WaitForState(2, EOfflineGroupState::OnDevice));
  EXPECT_EQ(Group(0).State, EOfflineGroupState::OnDevice);
  EXPECT_EQ(Group(1).State, EOfflineGroupState::NotOnDevice);
}

TEST_F(OfflineVideos, ErasingTheDownloadsEmptiesTheStorageLine) {
  Load({2});
  OpenPage();
  TapDownload(0);
  ASSERT_TRUE(WaitForState(0, EOfflineGroupState::OnDevice));
  EXPECT_EQ(view_->cardStorage->GetText(), "Downloads: 0.1 MB");
  view_->Hide();
  auto* popup = bench_.engine().FindComponent<Popup>();
  ASSERT_NE(popup, nullptr);
  popup->OnClickEraseContent();
  // The scene loads again; its new line reads the emptied folder.
  ASSERT_TRUE(bench_.RunUntil(
      [&] {
        auto* fresh = PageView(bench_.engine());
        return fresh && fresh != view_ && fresh->cardStorage &&
               fresh->cardStorage->GetText() == "Downloads: 0 MB";
      },
      kBudget));
  EXPECT_EQ(FileManager::FolderBytes(EFileType::Video), 0u);
}

// The storage lines follow the folder while a download runs, without the card reopening.
TEST_F(OfflineVideos, TheStorageLinesGrowWhileDownloadsRun) {
  Load({1});
  // A download that crawls, so one is running throughout.
  bench_.server().SetFaults("/g0/v*", RouteFaults{.bytesPerSecond = 1});
  OpenPage();
  TapDownload(0);
  ASSERT_TRUE(bench_.RunUntil([] { return !FileManager::CurrentDownloads().empty(); }, kBudget));
  bench_.Run(0.6);
  EXPECT_EQ(view_->cardStorage->GetText(), "Downloads: 0 MB");
  // What another download has written meanwhile.
  ASSERT_TRUE(files::WriteFileAtomic(
      files::Join(files::Join(Utilities::SavePath(), "Video"), "other.mp4"),
      std::string(1'500'000, 'o')));
  bench_.Run(0.6);
  EXPECT_EQ(view_->cardStorage->GetText(), "Downloads: 1.5 MB");
  EXPECT_EQ(view_->storage->GetText(), "Downloads: 1.5 MB");
}

// Erasing stops the groups that wait as well as the one downloading: nothing comes back.
TEST_F(OfflineVideos, ErasingTheDownloadsCancelsTheWaitingGroupsToo) {
  Load({1, 1, 1});
  bench_.server().SetFaults("/g0/v*", RouteFaults{.bytesPerSecond = 32 * 1024});
  OpenPage();
  TapDownload(0);
  TapDownload(1);
  TapDownload(2);
  ASSERT_EQ(Group(2).State, EOfflineGroupState::Waiting);
  view_->Hide();
  auto* popup = bench_.engine().FindComponent<Popup>();
  ASSERT_NE(popup, nullptr);
  popup->OnClickEraseContent();
  bench_.Run(3);
  EXPECT_TRUE(Gets("/g1/v0.mp4").empty());
  EXPECT_TRUE(Gets("/g2/v0.mp4").empty());
  EXPECT_EQ(FileManager::FolderBytes(EFileType::Video), 0u);
  EXPECT_TRUE(FileManager::CurrentDownloads().empty());
}

// The page as a parent sees it, read back by its pixels.
TEST_F(OfflineVideos, TheListShowsTheMarkTheProgressAndTheButtons) {
  Load({2, 2, 1, 1, 1, 1});
  // Its videos crawl in, so it stays on its first figure.
  bench_.server().SetFaults("/g1/v*", RouteFaults{.bytesPerSecond = 1});
  OpenPage();
  TapDownload(0);
  ASSERT_TRUE(WaitForState(0, EOfflineGroupState::OnDevice));
  TapDownload(1);
  ASSERT_TRUE(bench_.RunUntil([&] { return Group(1).Bytes.has_value(); }, kBudget));
  bench_.Run(0.2);
  lumora::test::TempDir dir;
  const std::string path = dir.File("offline.png");
  ASSERT_TRUE(bench_.ui().Screenshot(path));
  if (const char* keep = std::getenv("LUMORA_KEEP_SHOTS")) {
    EXPECT_TRUE(bench_.ui().Screenshot(std::string(keep) + "/offline-list.png"));
  }
  auto shot = lumora::render::LoadImageFile(path);
  ASSERT_TRUE(shot) << shot.message();
  auto centre = [&](Node* node) {
    bench_.ui().ForceUpdateCanvases();
    return lumora::ui::RectTransform::Find(node)->WorldRect().Center();
  };
  auto at = [&](lumora::Vec2 p) {
    return lumora::test::PixelAt(*shot, static_cast<int>(p.x), static_cast<int>(p.y));
  };
  using lumora::render::Rgb8;
  // Group 0: the green badge with its white tick (the tick's lower stroke left of centre).
  const lumora::Vec2 badge = centre(Row(0, "OnDevice/Badge"));
  lumora::test::ExpectColor(at(badge + lumora::Vec2{40, 30}), Rgb8(67, 189, 92), "green badge",
                            0.05f);
  lumora::test::ExpectColor(at(badge + lumora::Vec2{-10, -28}), Rgb8(255, 255, 255), "white tick",
                            0.1f);
  // Group 1: its bar's empty track (nothing has arrived), the percent in blue beside it.
  const lumora::Vec2 bar = centre(Row(1, "Progress"));
  lumora::test::ExpectColor(at(bar + lumora::Vec2{150, 0}), Rgb8(226, 221, 242), "the track",
                            0.05f);
  // Group 2: a blue download button, off its label.
  const lumora::Vec2 button = centre(Row(2, "DownloadButton"));
  lumora::test::ExpectColor(at(button + lumora::Vec2{-130, 0}), Rgb8(41, 151, 255), "the button",
                            0.05f);
  // The rows sit on the card, white on cream.
  lumora::test::ExpectColor(at(centre(Row(2)) + lumora::Vec2{-300, 55}), Rgb8(255, 255, 255),
                            "a row", 0.03f);
  // Six rows do not fit: the last is below the list's clipped bottom until scrolled.
  Node* list = view_->GetNode()->Find("Card/List");
  const float listBottom = lumora::ui::RectTransform::Find(list)->WorldRect().Min().y;
  EXPECT_LT(centre(Row(5)).y, listBottom);
  auto* scroll = list->GetComponent<lumora::ui::ScrollView>();
  ASSERT_NE(scroll, nullptr);
  scroll->SetVerticalNormalizedPosition(0);
  bench_.Run(0.1);
  EXPECT_GT(centre(Row(5)).y, listBottom);
}

}  // namespace

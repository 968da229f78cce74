/*
 * Drives a VideoPanel through opening, stepping, filmstrip taps, keys and back, and checks what it
 * asks of its surroundings. Its host and player are recorders that append a line of text to one
 * shared list, so the order of calls across both can be compared. A test usually opens a group as
 * the gallery would, empties the list, acts, then reads what was added. Time passes through the
 * bench's frames and advances, which lets a test look at the panel halfway through a delay.
 * Downloaded videos are files in the test's storage, while the download switch lives in a shared
 * singleton.
 */
#include "playback/VideoPanel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cache/FileManager.h"
#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScrollView.h"
#include "storage/LocalDataManager.h"
#include "support/AppStorage.h"
#include "support/UiFixture.h"
#include "ui/HardwareInputManager.h"
#include "ui/UIViewController.h"

namespace {

using lumora::Node;
using lumora::Ref;
using lumora::Vec2;
using lumora::test::UiBench;
namespace ui = lumora::ui;

// The tag goes into the names and the addresses, so two calls with one tag give equal videos,
// while different tags share no address and hence no cached copy. Group("a", 4) is Group("a", 3)
// with one more video at the end.
std::vector<VideoData> Group(const std::string& tag, int count) {
  std::vector<VideoData> videos;
  for (int i = 0; i < count; ++i) {
    VideoData v;
    v.VideoName = tag + " song " + std::to_string(i);
    v.VideoUrl = "http://127.0.0.1:9/" + tag + "/clip" + std::to_string(i) + ".mp4";
    v.ThumbnailUrl = "http://127.0.0.1:9/" + tag + "/thumb" + std::to_string(i) + ".jpg";
    videos.push_back(v);
  }
  return videos;
}

// Plain text will do as the content, since the recording player decodes nothing and the panel's
// download list asks whether a copy is there. The helper returns void because ASSERT needs that.
void PutInCache(const VideoData& video) {
  const std::string path = FileManager::GetFilePath(video.VideoUrl);
  ASSERT_TRUE(lumora::files::CreateDirectories(std::filesystem::path(path).parent_path().string()));
  ASSERT_TRUE(lumora::files::WriteFileAtomic(path, "not really a clip"));
}

// The panel in a view stack over a gallery, with a filmstrip of 300-wide items and every
// call to its host and player recorded.
class VideoPanelTest : public ::testing::Test {
 protected:
  // Answers as the test sets; records the rest.
  struct RecordingHost final : VideoPanel::Host {
    explicit RecordingHost(VideoPanelTest& t) : test(t) {}
    void PlayVideo(const std::string& p) override { test.Record("play " + p); }
    void PlayOfflineVideo(const VideoData& v, const std::vector<VideoData>&) override {
      test.Record("offline " + v.VideoUrl);
    }
    bool IsFavorite(const VideoData& v) override { return test.isFavorite && test.isFavorite(v); }
    void SetFavorite(const VideoData& v, bool on) override {
      if (test.setFavorite) test.setFavorite(v, on);
    }
    // The whole binding is kept, so a test can call its callbacks later as if the child had tapped
    // that item.
    void BindItem(Node*, const FilmstripItemBinding& b) override {
      test.bound_.push_back(b);
      test.Record("bind " + b.video.VideoUrl);
    }
    void SetItemState(Node* item, bool on) override {
      if (test.setItemState) test.setItemState(item, on);
    }
    // With no function set, an item counts as ready, whereas IsFavorite above answers false. A
    // test therefore sets just the answers it is about.
    bool IsItemReady(Node* item) override { return !test.isItemReady || test.isItemReady(item); }
    void StopMusic() override { test.Record("stop music"); }
    void ResumeMusic() override { test.Record("resume music"); }
    void PlaySound(const std::string& tag) override { test.Record("sound " + tag); }
    void OfferTimedPanel() override { test.Record("timed panel"); }
    void EnableUi() override { test.Record("enable ui"); }
    void CancelPendingOpen() override { test.Record("cancel open"); }
    void HideBanner() override { test.Record("hide banner"); }
    void SwitchOnGroupBar() override { test.Record("group bar"); }
    void ShowMoreAppsWhenOnline() override { test.Record("more apps"); }
    void RefreshItem(Node*) override { test.Record("refresh item"); }
    void TellUnplayable() override { test.Record("tell unplayable"); }
    VideoPanelTest& test;
  };
  struct RecordingPlayer final : VideoPanel::Player {
    explicit RecordingPlayer(VideoPanelTest& t) : test(t) {}
    void Stop() override { test.Record("stop player"); }
    void TogglePause() override { test.Record("toggle pause"); }
    void Hold() override { test.Record("hold"); }
    void Release() override { test.Record("release"); }
    VideoPanelTest& test;
  };

  void SetUp() override {
    lumora::Log::SetEnabled(true);
    attachment_ = lumora::MainThreadQueue::Shared().AttachTo(bench_.engine());
    // The save data outlives a single test and several tests turn downloads on, so each one starts
    // with them off.
    LocalDataManager::Instance()->SaveData.AllowDownload = false;
    // The order of the children matters: Frame is the second, and FrameColour reads it by index 1.
    // Title is looked up by name.
    bench_.engine().RegisterTemplate("Strip item", [this](Node* parent) {
      Node* item = bench_.Box("Item", parent, {0, 0}, {300, 200});
      item->AddComponent<ui::Image>();
      bench_.Box("Thumbnail", item, {0, 0}, {280, 160})->AddComponent<ui::Image>();
      bench_.Box("Frame", item, {0, 0}, {300, 200})->AddComponent<ui::Image>();
      bench_.Box("Title", item, {0, -80}, {300, 40})->AddComponent<ui::Text>();
      return item;
    });
    controller_ = bench_.canvas()->AddComponent<UIViewController>();
    gallery_ = bench_.Rect("Gallery", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
                   ->AddComponent<UIPanel>();
    // The gallery is the bottom of the view stack. Closing the panel must bring the stack back to
    // this one entry.
    controller_->Activate(gallery_, UIType::BaseView);

    Node* node = bench_.Rect("VideoPanel", nullptr, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Node* strip = bench_.Rect("Strip", node, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 240});
    auto* scroll = strip->AddComponent<ui::ScrollView>();
    scroll->inertia = false;
    Node* content = bench_.Rect("Content", strip, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {0, 0});
    content->AddComponent<ui::HorizontalLayoutGroup>()->spacing = 20;
    scroll->SetContent(ui::RectTransform::Find(content));
    scroll->SetViewport(ui::RectTransform::Find(strip));
    auto* list = strip->AddComponent<UIScrollable>();
    content_ = content;

    panel_ = node->AddComponent<VideoPanel>();
    panel_->FilmStripScrollable = list;
    panel_->filmstripTemplate = "Strip item";
    // Both recorders pass into the panel's ownership but write into this fixture through a
    // reference.
    panel_->Connect(std::make_unique<RecordingHost>(*this));
    panel_->Connect(std::make_unique<RecordingPlayer>(*this));
    // The signal is recorded in the same list as the host's calls, so a test can tell that it
    // comes a frame after them.
    panel_->OnSwitchOnThumbnailsBtns.Add([this] { Record("switch on items"); });
    bench_.Frame();
  }

  void Record(std::string what) { calls_.push_back(std::move(what)); }
  // Hands over the calls so far and leaves the list empty, so the next take holds just what
  // happened in between.
  std::vector<std::string> TakeCalls() { return std::exchange(calls_, {}); }

  // Opens `group[index]` the way the gallery does: the filmstrip at the end of this frame,
  // the panel half a second later.
  void OpenFromGallery(const std::vector<VideoData>& group, int index, const std::string& name) {
    // The cache is read again first, so copies a test has just written count as downloaded by the
    // time the filmstrip is filled.
    panel_->RefreshDownloadCache();
    panel_->StartTask(panel_->FillFilmstrip(group[index].VideoUrl, group, group[index], name));
    bench_.Frame();
    bench_.engine().Advance(0.5);
    controller_->Activate(panel_, UIType::NormalView);
    // The show needs this time to finish; without it a test would start with the panel still on
    // its way in.
    bench_.engine().Advance(0.3);
  }
  std::vector<Node*> Items() const {
    std::vector<Node*> items;
    // A destroyed node can remain among the children for a while, so items on their way out after
    // a rebuild are left out of the count and the order.
    for (const auto& child : content_->Children())
      if (!child->IsDestroying()) items.push_back(child.get());
    return items;
  }
  static lumora::Color FrameColour(Node* item) {
    return item->Child(1)->GetComponent<ui::Image>()->color;
  }

  lumora::test::AppStorage storage_;
  UiBench bench_;
  lumora::MainThreadQueue::Attachment attachment_;
  UIViewController* controller_ = nullptr;
  UIPanel* gallery_ = nullptr;
  VideoPanel* panel_ = nullptr;
  Node* content_ = nullptr;
  std::vector<std::string> calls_;
  // What the host answers and where it passes favourites and item states.
  std::function<bool(const VideoData&)> isFavorite;
  std::function<void(const VideoData&, bool)> setFavorite;
  std::function<void(Node*, bool)> setItemState;
  std::function<bool(Node*)> isItemReady;
  std::vector<FilmstripItemBinding> bound_;
};

// --- Stepping ---

TEST_F(VideoPanelTest, StepsWrapOnceThroughTheGroupOrItsDownloadedVideos) {
  struct Case {
    const char* name;
    bool allowDownload;
    std::vector<int> cached;
    int current;
    std::vector<int> steps;
    std::vector<std::string> plays;  // "offline N", "stream N", "local N" per step, "" for none
  };
  // With downloads off, steps walk the whole group: 4 plus 1 wraps to 0 among five videos. With
  // them on, steps walk the downloaded ones: from 3 in {1, 3, 4}, next is 4, next wraps to 1, and
  // previous wraps back to 4.
  const std::vector<Case> cases = {
      {"from the last, next is the first", false, {}, 4, {+1}, {"stream 0"}},
      {"from the first, previous is the last", false, {}, 0, {-1}, {"stream 4"}},
      {"a cached video plays from its file", false, {2}, 1, {+1}, {"local 2"}},
      {"downloaded at 1, 3 and 4",
       true,
       {1, 3, 4},
       3,
       {+1, +1, -1},
       {"offline 4", "offline 1", "offline 4"}},
      {"a single downloaded video replays", true, {2}, 2, {+1, -1}, {"offline 2", "offline 2"}},
      {"nothing downloaded plays nothing", true, {}, 2, {+1, -1}, {"", ""}},
      // The current video's copy failed and went: the steps lead on, never to a dead end.
      {"a current video not downloaded steps to the first downloaded",
       true,
       {0, 1},
       3,
       {+1},
       {"offline 0"}},
      {"and backwards to the last downloaded", true, {0, 1}, 3, {-1}, {"offline 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's position in the table becomes its tag, g0, g1 and so on. The copies cached for
    // one case thus have other addresses than the next case's videos and can't be taken for
    // theirs.
    const std::string tag = std::string("g") + std::to_string(&c - cases.data());
    const auto group = Group(tag, 5);
    for (int i : c.cached)
      PutInCache(group[i]);
    LocalDataManager::Instance()->SaveData.AllowDownload = c.allowDownload;
    OpenFromGallery(group, c.current, tag);
    TakeCalls();
    for (size_t s = 0; s < c.steps.size(); ++s) {
      panel_->JumpToVideoBy(c.steps[s]);
      std::vector<std::string> plays;
      // Turns recorded calls into the table's words and passes over sounds and the rest. A stream
      // and a local copy both arrive as "play", and are told apart by the address or the cache
      // path that follows.
      for (const std::string& call : TakeCalls()) {
        for (int i = 0; i < 5; ++i) {
          const auto& v = group[i];
          const std::string n = std::to_string(i);
          if (call == "offline " + v.VideoUrl) plays.push_back("offline " + n);
          if (call == "play " + v.VideoUrl) plays.push_back("stream " + n);
          if (call == "play " + FileManager::GetFilePath(v.VideoUrl)) plays.push_back("local " + n);
        }
      }
      // A step with nowhere to go must also leave the current video alone, not just stay silent.
      if (c.plays[s].empty()) {
        EXPECT_TRUE(plays.empty()) << "step " << s;
        EXPECT_EQ(panel_->_currentVideoData.VideoUrl, group[c.current].VideoUrl);
      } else {
        EXPECT_EQ(plays, std::vector<std::string>{c.plays[s]}) << "step " << s;
        // The number after the space is the expected index in the whole group: "offline 4" gives
        // 4, even where that video is third in the downloaded list.
        const int expected = std::stoi(c.plays[s].substr(c.plays[s].find(' ') + 1));
        EXPECT_EQ(panel_->_currentVideoIndex, expected) << "step " << s;
      }
    }
    // Closing and waiting out the hide gives the next case the gallery to open from.
    panel_->PressBack();
    bench_.engine().Advance(1);
  }
}

TEST_F(VideoPanelTest, AFailedCopyIsToldRefreshedAndStepsLeadOn) {
  const auto group = Group("failed", 3);
  for (const auto& v : group)
    PutInCache(v);
  LocalDataManager::Instance()->SaveData.AllowDownload = true;
  OpenFromGallery(group, 1, "failed");
  TakeCalls();
  // The player removes the copy that failed, then reports the failure.
  ASSERT_TRUE(std::filesystem::remove(FileManager::GetFilePath(group[1].VideoUrl)));
  panel_->OnPlayFailed();
  const auto told = TakeCalls();
  EXPECT_EQ(std::count(told.begin(), told.end(), "refresh item"), 3) << "every card, at once";
  EXPECT_EQ(std::count(told.begin(), told.end(), "tell unplayable"), 1);
  // The current video has left the downloaded list, so it has no position there. Clips 0 and 2
  // remain, and a step forward from -1 takes the first of them, clip 0, although clip 2 follows
  // clip 1 in the group.
  EXPECT_EQ(panel_->_downloadVideoIndex, -1);
  panel_->JumpToVideoBy(+1);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"offline " + group[0].VideoUrl});
  panel_->PressBack();
  bench_.engine().Advance(1);
  TakeCalls();
  // The same report after closing must stay silent: no refresh and no message over the gallery.
  panel_->OnPlayFailed();
  EXPECT_TRUE(TakeCalls().empty()) << "no cue once the video is closed";
}

// With four equal names, a search by name would find the first video each time and the steps would
// stick. Going 1, 2, 3 and back to 0 shows that the address decides.
TEST_F(VideoPanelTest, VideosOfOneNameStepByTheirAddress) {
  auto group = Group("same", 4);
  for (auto& v : group)
    v.VideoName = "Twinkle";
  LocalDataManager::Instance()->SaveData.AllowDownload = true;
  for (const auto& v : group)
    PutInCache(v);
  OpenFromGallery(group, 0, "same");
  TakeCalls();
  for (int expected : {1, 2, 3, 0}) {
    panel_->JumpToVideoBy(+1);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"offline " + group[expected].VideoUrl});
    EXPECT_EQ(panel_->_downloadVideoIndex, expected);
  }
}

TEST_F(VideoPanelTest, TheDownloadedListFollowsTheGroupOrderAndTheCache) {
  const auto group = Group("dl", 5);
  PutInCache(group[3]);
  PutInCache(group[1]);
  OpenFromGallery(group, 3, "dl");
  panel_->RefreshDownloadCache();
  ASSERT_EQ(panel_->_downloadedVideos.size(), 2u);
  // The copies were written as 3, then 1, yet the list runs 1, 3. GlobalIndex is the place in the
  // group, while _downloadVideoIndex is the place in this list, so current clip 3 sits at 1.
  EXPECT_EQ(panel_->_downloadedVideos[0].GlobalIndex, 1);
  EXPECT_EQ(panel_->_downloadedVideos[1].GlobalIndex, 3);
  EXPECT_EQ(panel_->_downloadVideoIndex, 1);

  // A filmstrip download appends out of order; the list is sorted again at once.
  ASSERT_EQ(bound_.size(), 5u);
  bound_[0].onDownload();
  ASSERT_EQ(panel_->_downloadedVideos.size(), 3u);
  EXPECT_EQ(panel_->_downloadedVideos[0].GlobalIndex, 0);
  // With clip 0 sorted in front, the list is 0, 1, 3 and the current clip 3 moves from place 1 to
  // place 2. An index left at 1 would make the next step start from clip 1.
  EXPECT_EQ(panel_->_downloadVideoIndex, 2);
  // The coordinator's refresh after the download brings the list back to the cache.
  panel_->RefreshDownloadCache();
  // The callback wrote no file for clip 0, so reading the cache again drops it.
  EXPECT_EQ(panel_->_downloadedVideos.size(), 2u);
}

// --- The filmstrip ---

TEST_F(VideoPanelTest, TheFilmstripIsKeptOnlyForTheSameGroupAndVideos) {
  // Reuse needs both the name and the videos to match. Another group's videos under the name
  // "Animals", or the same group grown from three to four, must rebuild the strip.
  struct Case {
    const char* name;
    std::vector<VideoData> second;
    std::string secondName;
    bool kept;
  };
  const auto first = Group("a", 3);
  auto renamedCopy = Group("b", 3);
  const std::vector<Case> cases = {
      {"the same group", first, "Animals", true},
      {"another group", Group("b", 3), "Colours", false},
      {"another group of the same name", renamedCopy, "Animals", false},
      {"the same name with one more video", Group("a", 4), "Animals", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgetting the group makes the first open of each case build its strip anew, whatever the
    // case before left behind.
    panel_->FilmStripGroup.clear();
    OpenFromGallery(first, 0, "Animals");
    // Items are held as Ref<Node> rather than as raw pointers, because the second open may destroy
    // them before they are compared.
    std::vector<Ref<Node>> before;
    for (Node* item : Items())
      before.push_back(item);
    ASSERT_EQ(before.size(), 3u);
    panel_->PressBack();
    bench_.engine().Advance(1);
    // Emptied between the two opens, so any binding found afterwards comes from a rebuild; a kept
    // strip binds nothing.
    bound_.clear();

    OpenFromGallery(c.second, 1, c.secondName);
    const auto after = Items();
    ASSERT_EQ(after.size(), c.second.size());
    EXPECT_EQ(bound_.empty(), c.kept);
    EXPECT_EQ(before[0] == after[0], c.kept);
    EXPECT_EQ(panel_->FilmStripGroup, std::vector<std::string>{c.secondName});
    EXPECT_EQ(panel_->_currentVideoIndex, 1);
    // The video now playing is the one marked, rebuilt or not.
    EXPECT_EQ(FrameColour(after[1]), lumora::render::Rgb8(6, 164, 238));
    EXPECT_EQ(FrameColour(after[0]), lumora::Color::White());
    panel_->PressBack();
    bench_.engine().Advance(1);
  }
}

TEST_F(VideoPanelTest, ItemsAreBoundWithTheirStateAndStyledAsCurrentOrNot) {
  const auto group = Group("style", 3);
  PutInCache(group[2]);
  isFavorite = [&](const VideoData& v) { return v.VideoUrl == group[1].VideoUrl; };
  std::vector<std::string> favourites;
  setFavorite = [&](const VideoData& v, bool on) {
    favourites.push_back((on ? "+" : "-") + v.VideoName);
  };
  std::vector<std::pair<Node*, bool>> states;
  setItemState = [&](Node* item, bool on) { states.emplace_back(item, on); };
  OpenFromGallery(group, 0, "style");
  ASSERT_EQ(bound_.size(), 3u);
  EXPECT_FALSE(bound_[0].isDownloaded);
  EXPECT_TRUE(bound_[2].isDownloaded);
  EXPECT_TRUE(bound_[1].isFavorite);
  EXPECT_FALSE(bound_[0].isFavorite);
  // Each callback must carry its own video: turning on the third item and turning off the second
  // give "+style song 2" and "-style song 1".
  bound_[2].onFavoriteToggle(true);
  bound_[1].onFavoriteToggle(false);
  EXPECT_EQ(favourites, (std::vector<std::string>{"+style song 2", "-style song 1"}));

  const auto items = Items();
  ASSERT_EQ(items.size(), 3u);
  // The current item stands at full size and the others at nine tenths; the tap below has to swap
  // the two scales.
  EXPECT_NEAR(items[0]->LocalScale().x, 1.f, 1e-4);
  EXPECT_NEAR(items[1]->LocalScale().x, 0.9f, 1e-4);
  EXPECT_EQ(items[0]->Find("Title")->GetComponent<ui::Text>()->color,
            lumora::render::Rgb8(44, 184, 250));

  // A filmstrip tap plays in place: the tapped item becomes the current one.
  states.clear();
  bound_[2].onPlay();
  // The scales change over time, so they are read after a pause, by which the old item has shrunk
  // and the tapped one has grown.
  bench_.engine().Advance(0.4);
  EXPECT_EQ(panel_->_currentVideoIndex, 2);
  EXPECT_NEAR(items[2]->LocalScale().x, 1.f, 1e-4);
  EXPECT_NEAR(items[0]->LocalScale().x, 0.9f, 1e-4);
  // One highlight tells every item its state in strip order, including those that don't change,
  // and just the tapped one gets true.
  EXPECT_EQ(states, (std::vector<std::pair<Node*, bool>>{
                        {items[0], false}, {items[1], false}, {items[2], true}}));
}

TEST_F(VideoPanelTest, AnItemThatCannotPlayIsNotMarkedCurrent) {
  const auto group = Group("offline", 3);
  OpenFromGallery(group, 0, "offline");
  // Set after opening, so the first item was already marked. The highlight must take that mark
  // away even though the new item can't have it, and the current index still moves to 1.
  isItemReady = [](Node*) { return false; };
  panel_->Highlight(group, group[1]);
  const auto items = Items();
  for (Node* item : items)
    EXPECT_EQ(FrameColour(item), lumora::Color::White());
  EXPECT_EQ(panel_->_currentVideoIndex, 1);
}

// --- Opening, showing and hiding ---

TEST_F(VideoPanelTest, TheVideoWaitsAtItsFirstFrameUntilThePanelShows) {
  const auto group = Group("hold", 2);
  panel_->StartTask(panel_->FillFilmstrip(group[0].VideoUrl, group, group[0], "hold"));
  EXPECT_TRUE(TakeCalls().empty()) << "the filmstrip fills at the end of the frame";
  bench_.Frame();
  auto calls = TakeCalls();
  // The filmstrip's bindings are recorded too, so the list may be longer; what counts is that play
  // comes first and hold right after it.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0], "play " + group[0].VideoUrl);
  EXPECT_EQ(calls[1], "hold");
  bench_.engine().Advance(0.5);
  EXPECT_TRUE(TakeCalls().empty());
  controller_->Activate(panel_, UIType::NormalView);
  // Activating the panel lets the player go exactly once, at the start of the show and not at its
  // end.
  calls = TakeCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "release"), 1);
  bench_.engine().Advance(0.3);
  EXPECT_TRUE(panel_->IsVisible);
  EXPECT_FALSE(gallery_->IsVisible);
  EXPECT_EQ(ui::RectTransform::Find(panel_->GetNode())->AnchoredPosition().y, 0.f);
}

TEST_F(VideoPanelTest, HiddenThePanelSlidesTwoCanvasHeightsDownAfterItsFade) {
  const auto group = Group("hide", 2);
  OpenFromGallery(group, 0, "hide");
  auto* rect = ui::RectTransform::Find(panel_->GetNode());
  panel_->PressBack();
  EXPECT_EQ(panel_->GetCanvasGroup()->alpha, 0.f) << "the panel vanishes at once";
  // At 0.45 s the invisible panel is still in place; by 0.85 s it has moved. On the bench's
  // canvas, 1080 high, two heights down is -2160.
  bench_.engine().Advance(0.45);
  EXPECT_EQ(rect->AnchoredPosition().y, 0.f);
  bench_.engine().Advance(0.4);
  EXPECT_NEAR(rect->AnchoredPosition().y, -2 * 1080.f, 1e-3);
  EXPECT_FALSE(panel_->IsVisible);
  EXPECT_TRUE(gallery_->IsVisible);
}

// --- Back ---

TEST_F(VideoPanelTest, BackLeavesTheVideoInOrderAndTheItemsHearOfItAFrameLater) {
  const auto group = Group("back", 2);
  OpenFromGallery(group, 1, "back");
  TakeCalls();
  // Raised by hand, so the check after back shows that back itself lowers it.
  panel_->SetVideoPanelOpened(true);
  panel_->PressBack();
  EXPECT_FALSE(panel_->IsVideoPanelOpened());
  // The whole list is compared in order, so an extra, missing or swapped call fails the test.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"timed panel", "stop player", "enable ui",
                                                   "hide banner", "group bar", "more apps"}));
  EXPECT_EQ(controller_->mPanelStack.size(), 1u);
  EXPECT_EQ(controller_->mPanelStack.back().mPanel.Get(), gallery_);
  bench_.Frame();
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"switch on items"});
  // The hide ends 0.8 s after back: then the player stops for good and the music returns.
  bench_.engine().Advance(1);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"stop player", "resume music"}));
}

TEST_F(VideoPanelTest, OnePressOnBothRoutesClosesTheVideoOnce) {
  const auto group = Group("twice", 2);
  OpenFromGallery(group, 0, "twice");
  TakeCalls();
  bench_.ui().Queue(ui::InputEvent::KeyEvent(ui::InputEvent::Type::KeyDown, ui::Key::Escape));
  // The result is unused; the call is here so that the manager exists before the frame that
  // delivers the Escape key.
  HardwareInputManager::Instance();
  bench_.Frame();
  // The mark lasts for the rest of this frame and makes the second press do nothing, so one key
  // press can't close two views. The next frame clears it, as the last check shows.
  EXPECT_TRUE(panel_->ClosedThisFrame());
  panel_->PressBack();  // the scene's own key check in the same frame
  const auto calls = TakeCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop player"), 1);
  EXPECT_EQ(controller_->mPanelStack.size(), 1u) << "the gallery stays open";
  bench_.Frame();
  EXPECT_FALSE(panel_->ClosedThisFrame());
}

TEST_F(VideoPanelTest, BackBeforeThePanelOpensCancelsTheOpenAndKeepsTheGallery) {
  const auto group = Group("early", 2);
  panel_->StartTask(panel_->FillFilmstrip(group[0].VideoUrl, group, group[0], "early"));
  bench_.Frame();
  // Just 0.2 s of the half second before opening has passed. The video has begun but the panel
  // isn't on the stack, so back has to cancel the opening and stop the player without removing the
  // gallery.
  bench_.engine().Advance(0.2);
  TakeCalls();
  panel_->PressBack();
  const auto calls = TakeCalls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "cancel open"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "stop player"), calls.end());
  EXPECT_EQ(controller_->mPanelStack.size(), 1u);
  bench_.engine().Advance(0.5);
  EXPECT_TRUE(gallery_->IsVisible);
}

TEST_F(VideoPanelTest, AVideoOpenedAgainWhileThePanelHidesKeepsPlaying) {
  const auto group = Group("again", 3);
  OpenFromGallery(group, 0, "again");
  panel_->PressBack();
  bench_.engine().Advance(0.3);
  // Drops the stop that back itself asked for, so a stop counted later can only come from the hide
  // that was overtaken.
  TakeCalls();
  // The child taps another video 0.3 s after back, before the hide has ended.
  OpenFromGallery(group, 2, "again");
  // Well past the 0.8 s at which the first hide would have ended. Its closing steps would stop the
  // new video and bring the music back over it.
  bench_.engine().Advance(1);
  const auto calls = TakeCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "stop player"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "resume music"), 0);
  EXPECT_TRUE(panel_->IsVisible);
  EXPECT_EQ(panel_->_currentVideoIndex, 2);
}

// --- Next, previous, keys ---

TEST_F(VideoPanelTest, NextHidesBothBarsAndShowsThemHalfASecondLater) {
  Node* controlsNode =
      bench_.Rect("Controls", panel_->GetNode(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  Node* bar = bench_.Rect("Bar", controlsNode, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* controls = controlsNode->AddComponent<VideoControls>();
  auto* strip =
      bench_.Rect("FilmStrip", panel_->GetNode(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0})
          ->AddComponent<FilmStripController>();
  panel_->_controls = controls;
  panel_->filmStripController = strip;
  const auto group = Group("bars", 3);
  OpenFromGallery(group, 0, "bars");
  // The control bar appears 0.2 s after its controls are shown, so this extra wait makes sure it
  // is up before the step hides it.
  bench_.engine().Advance(0.2);
  ASSERT_TRUE(bar->ActiveSelf());
  TakeCalls();

  panel_->NextVideo();
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"sound OnArrow", "play " + group[1].VideoUrl}));
  EXPECT_FALSE(bar->ActiveSelf());
  EXPECT_EQ(controls->_canvasGroup->alpha, 0.f);
  // Measured from the step: at 0.45 s nothing is due yet, at 0.55 s the controls are shown or
  // pending but the bar is still off, and at 0.75 s it is on, as 0.5 plus 0.2 is 0.7.
  bench_.engine().Advance(0.45);
  EXPECT_FALSE(controls->IsShownOrPending());
  bench_.engine().Advance(0.1);
  EXPECT_TRUE(controls->IsShownOrPending());
  EXPECT_FALSE(bar->ActiveSelf()) << "the control bar waits its own 0.2 s";
  bench_.engine().Advance(0.2);
  EXPECT_TRUE(bar->ActiveSelf());
  EXPECT_GT(strip->_canvasGroup->alpha, 0.f);
}

TEST_F(VideoPanelTest, KeysPlayPauseAndStepWhileThePanelIsUp) {
  const auto group = Group("keys", 3);
  OpenFromGallery(group, 0, "keys");
  TakeCalls();
  // Key down and key up are queued together and handled in one frame, so each press is complete
  // and no key stays held for the next one.
  auto press = [&](ui::Key key) {
    bench_.ui().Queue(ui::InputEvent::KeyEvent(ui::InputEvent::Type::KeyDown, key));
    bench_.ui().Queue(ui::InputEvent::KeyEvent(ui::InputEvent::Type::KeyUp, key));
    bench_.Frame();
  };
  press(ui::Key::Space);
  EXPECT_EQ(TakeCalls(), std::vector<std::string>{"toggle pause"});
  press(ui::Key::Right);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"sound OnArrow", "play " + group[1].VideoUrl}));
  press(ui::Key::Left);
  EXPECT_TRUE(TakeCalls().empty()) << "stepping waits for the bars to come back";
  // The ignored Left isn't stored: after the wait a new press is needed, and it steps back once,
  // from 1 to 0.
  bench_.engine().Advance(0.5);
  press(ui::Key::Left);
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"sound OnArrow", "play " + group[0].VideoUrl}));

  panel_->PressBack();
  bench_.engine().Advance(1);
  TakeCalls();
  press(ui::Key::Space);
  press(ui::Key::Right);
  EXPECT_TRUE(TakeCalls().empty()) << "keys do nothing once the panel is gone";
}

}  // namespace

// The file cache and its download batches against the loopback server, on a virtual-clock
// engine with real files, a real preference store and real HTTP.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>

#include "cache/FileManager.h"
#include "platform/runtime/Node.h"
#include "platform/services/audio/Audio.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/image/Image.h"
#include "platform/services/settings/Settings.h"
#include "storage/DataFileNaming.h"
#include "storage/Utilities.h"
#include "support/AppStorage.h"
#include "support/ServiceHarness.h"
#include "support/SmallTmpfs.h"

namespace {

namespace files = lumora::files;
using lumora::test::RouteFaults;

// A failed encoding is recorded as a non-fatal failure and gives an empty string, so the calling
// test runs on and fails where it uses the bytes.
std::string Png(int width, int height) {
  auto png = lumora::EncodePng(lumora::Image(width, height));
  EXPECT_TRUE(png);
  return png ? *png : std::string();
}

// One call of a failure handler. Keeping each call as an entry lets a test check both that a
// failure came and that it came once.
struct Failure {
  EFailureReason reason;
  std::string message;
};

// What one requester saw.
struct Seen {
  std::vector<float> progress;
  std::vector<Failure> failures;
  // Counted rather than flagged, so that a batch completing twice shows up as 2.
  int completions = 0;
  // These lists stay empty both before a completion and after one that delivered nothing;
  // completions tells the two apart.
  std::optional<PathList> paths;
  std::optional<ImageList> images;
  std::optional<TextList> texts;
  std::optional<ClipList> clips;

  // The handlers made here and below capture this, so a Seen must stay at its address and outlive
  // every batch that can still call it.
  FailureHandler OnFail() {
    return [this](EFailureReason reason, const std::string& message) {
      failures.push_back({reason, message});
    };
  }
  ProgressHandler OnProgress() {
    return [this](float percent) { progress.push_back(percent); };
  }
  // The four completion handlers differ only in the list they keep. Each raises the same counter,
  // so Over() works for any kind of request.
  OnVideoComplete OnVideo() {
    return [this](const std::optional<PathList>& list) {
      ++completions;
      paths = list;
    };
  }
  OnImageComplete OnImage() {
    return [this](const std::optional<ImageList>& list) {
      ++completions;
      images = list;
    };
  }
  OnDataComplete OnData() {
    return [this](const std::optional<TextList>& list) {
      ++completions;
      texts = list;
    };
  }
  OnAudioComplete OnAudio() {
    return [this](const std::optional<ClipList>& list) {
      ++completions;
      clips = list;
    };
  }
  // Either outcome ends the wait. Progress alone does not count, and a test waiting on this must
  // still check which outcome it got.
  bool Over() const { return completions > 0 || !failures.empty(); }
};

// Each test gets its own server, engine and storage, while FileManager is reached through static
// calls. The tests therefore check the static maps of running batches and owner references as well
// as what the handlers heard.
class FileCache : public ::testing::Test {
 protected:
  // The body runs after all the members below are built, so the harness, the storage and the
  // reachability setting are in place before the manager is first asked for.
  FileCache() {
    FileManager::SetHttpClient(&harness_.Client());
    manager_ = FileManager::Instance();
    owner_ = lumora::Node::Create("Owner");
  }

  lumora::test::LoopbackServer& Server() { return harness_.Server(); }
  std::string Url(const std::string& path) { return Server().Url(path); }
  bool RunUntil(const std::function<bool()>& done, double seconds = 10) {
    return harness_.RunUntil(done, seconds);
  }
  // Writes the bytes where FileManager looks for this URL, so a later request finds them without
  // the server. The folder is everything before the last slash and has to exist first. A failing
  // ASSERT leaves only this helper, not the test that called it.
  void Cache(const std::string& url, const std::string& bytes) {
    const std::string path = FileManager::GetFilePath(url);
    ASSERT_TRUE(files::CreateDirectories(path.substr(0, path.rfind('/'))));
    ASSERT_TRUE(files::WriteFileAtomic(path, bytes));
  }
  // The names in a kind's folder, temporary files included.
  std::vector<std::string> FolderEntries(const char* kind) {
    auto names = files::ListDirectory(files::Join(Utilities::SavePath(), kind));
    return names ? *names : std::vector<std::string>();
  }

  // Members are destroyed in reverse order, so the harness, being first, outlives the storage and
  // the setting override.
  lumora::test::ServiceHarness harness_;
  lumora::test::AppStorage storage_;
  // The default for every test here. A test that needs to be offline places another override on
  // top in a narrower scope.
  lumora::ScopedSettingOverride reachable_{"NETWORK_REACHABILITY", std::string("reachable")};
  FileManager* manager_ = nullptr;
  lumora::Node* owner_ = nullptr;
};

TEST_F(FileCache, CachedVideoIsDeliveredInsideTheCallWithoutABatch) {
  const std::string url = Url("/v/clip.mp4");
  Cache(url, "video bytes");
  Seen seen;
  // True means that the request was answered during the call. The checks below run without a
  // single engine frame in between, which is what proves it.
  EXPECT_TRUE(
      manager_->GetVideo(seen.OnVideo(), owner_, seen.OnFail(), seen.OnProgress(), true, {url}));
  EXPECT_EQ(seen.progress, std::vector<float>{100});
  ASSERT_TRUE(seen.paths);
  EXPECT_EQ(*seen.paths, PathList{FileManager::GetFilePath(url)});
  EXPECT_TRUE(FileManager::CurrentDownloads().empty());
  EXPECT_TRUE(FileManager::DownloadReferences().empty());
  EXPECT_EQ(Server().TotalRequests(), 0);

  // Without data wanted the handler gets absent.
  Seen quiet;
  // The failure and progress handlers may be null. The completion still comes once, so a caller
  // can use it as a plain "it is there" signal.
  EXPECT_TRUE(manager_->GetVideo(quiet.OnVideo(), owner_, nullptr, nullptr, false, {url}));
  EXPECT_EQ(quiet.completions, 1);
  EXPECT_FALSE(quiet.paths);
}

TEST_F(FileCache, RequestsThatCannotStartFailAtOnce) {
  Cache(Url("/v/cached.mp4"), "x");
  struct Case {
    const char* what;
    std::vector<std::string> urls;
    bool offline;
  };
  // Different causes end in the same reason and message. One URL that cannot be served refuses the
  // whole list, so no batch is started for the others.
  const Case cases[] = {
      {"no urls", {}, false},
      {"upper-case extension", {Url("/v/clip.MP4")}, false},
      {"one invalid among several", {Url("/a.png"), Url("/notes.txt")}, false},
      {"offline with the file missing", {Url("/v/missing.mp4")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case and undone at the end of the iteration, which brings back the
    // fixture's "reachable".
    lumora::ScopedSettingOverride network("NETWORK_REACHABILITY",
                                          std::string(c.offline ? "unreachable" : "reachable"));
    Seen seen;
    EXPECT_FALSE(
        manager_->GetVideo(seen.OnVideo(), owner_, seen.OnFail(), seen.OnProgress(), true, c.urls));
    // Checked without running the engine, so the failure must have arrived inside GetVideo. With a
    // false return alone a caller could not tell a refusal from a started download.
    ASSERT_EQ(seen.failures.size(), 1u);
    EXPECT_EQ(seen.failures[0].reason, EFailureReason::INTERNETCONNECTION);
    EXPECT_EQ(seen.failures[0].message, "no internet connection");
    EXPECT_EQ(seen.completions, 0);
    EXPECT_TRUE(FileManager::CurrentDownloads().empty());
  }
  // A cached file needs no network.
  lumora::ScopedSettingOverride offline("NETWORK_REACHABILITY", std::string("unreachable"));
  Seen cached;
  EXPECT_TRUE(manager_->GetVideo(cached.OnVideo(), owner_, cached.OnFail(), nullptr, true,
                                 {Url("/v/cached.mp4")}));
  EXPECT_EQ(cached.completions, 1);
  EXPECT_EQ(Server().TotalRequests(), 0);
}

TEST_F(FileCache, DownloadedVideoIsStoredWithoutTheCacheBreakingSuffix) {
  Server().SetBody("/v/clip.mp4", "the video");
  const std::string url = Url("/v/clip.mp4");
  Seen seen;
  // False here means that a download was started and the handlers will be called later, from the
  // engine's frames.
  EXPECT_FALSE(
      manager_->GetVideo(seen.OnVideo(), owner_, seen.OnFail(), seen.OnProgress(), true, {url}));
  EXPECT_TRUE(FileManager::IsDownloadInitiated({url}));
  ASSERT_TRUE(RunUntil([&] { return seen.Over(); }));

  ASSERT_TRUE(seen.failures.empty());
  ASSERT_TRUE(seen.paths);
  EXPECT_EQ(*seen.paths, PathList{"file://" + FileManager::GetFilePath(url)});
  auto stored = files::ReadFile(FileManager::GetFilePath(url));
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, "the video");
  // One hexadecimal digit on the wire, none on disk.
  auto requests = Server().Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/v/clip.mp4");
  // The query is "p=" and one digit, for example "p=a", hence three characters.
  ASSERT_EQ(requests[0].query.size(), 3u) << requests[0].query;
  EXPECT_EQ(requests[0].query.substr(0, 2), "p=");
  // The cast matters because isxdigit is undefined for negative values, which a plain char can
  // hold.
  EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(requests[0].query[2])));
  // The expected name is what follows the last slash of the file path. Comparing the whole listing
  // also shows that no temporary file was left beside it.
  EXPECT_EQ(FolderEntries("Video"), std::vector<std::string>{FileManager::GetFilePath(url).substr(
                                        FileManager::GetFilePath(url).rfind('/') + 1)});
  // Whole numbers, 100 once and last.
  ASSERT_FALSE(seen.progress.empty());
  // A handler may take 100 as the sign of the end, so it has to be last and must not be repeated.
  EXPECT_EQ(seen.progress.back(), 100);
  EXPECT_EQ(std::count(seen.progress.begin(), seen.progress.end(), 100.0f), 1);
  // Casting to int and back changes anything with a fraction: 37.5 would become 37 and fail the
  // comparison.
  for (float p : seen.progress)
    EXPECT_EQ(p, static_cast<float>(static_cast<int>(p)));
  EXPECT_TRUE(FileManager::CurrentDownloads().empty());
  EXPECT_FALSE(FileManager::IsDownloadInitiated({url}));
}

// What a server sends that is not the whole video is never stored as one: a piece of the
// file that was not asked for, or nothing at all; a 404 says that the file is not there.
TEST_F(FileCache, OnlyAWholeVideoIsStored) {
  const std::string whole(300000, 'v');
  struct Case {
    const char* what;
    int status;
    std::string contentRange;
    std::string body;
    bool stored;
    // Read only when stored is false; the case that succeeds leaves it empty.
    const char* message;
  };
  // Content-Range counts both ends, so 0-149999 is the 150000 bytes of the first half and 0-299999
  // is the whole file. The status alone does not decide: a 206 is accepted when its range covers
  // everything.
  const Case cases[] = {
      {"the first half as a 206", 206, "bytes 0-149999/300000", whole.substr(0, 150000), false,
       "Internet Failed"},
      {"a 206 without a range", 206, "", whole.substr(0, 150000), false, "Internet Failed"},
      {"a 206 of the whole file", 206, "bytes 0-299999/300000", whole, true, ""},
      {"an empty 200", 200, "", "", false, "Internet Failed"},
      {"a 404", 404, "", "not here", false, "no such file on the server"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A path of its own for each case (piece1, piece2 and so on), so that the file stored by the
    // third case cannot answer a later one.
    const std::string path = "/v/piece" + std::to_string(++round) + ".mp4";
    // The case is captured by value because the handler stays registered with the fixture's
    // server, which outlives the array in this test.
    Server().SetHandler(path, [c](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      if (!c.contentRange.empty()) res.set_header("Content-Range", c.contentRange);
      res.set_content(c.body, "video/mp4");
    });
    Seen seen;
    manager_->GetVideo(seen.OnVideo(), owner_, seen.OnFail(), seen.OnProgress(), true, {Url(path)});
    ASSERT_TRUE(RunUntil([&] { return seen.Over(); }));
    EXPECT_EQ(FileManager::IsFileDownloaded(Url(path)), c.stored);
    EXPECT_EQ(seen.completions, c.stored ? 1 : 0);
    if (c.stored) {
      // A missing file counts as size 0, so it fails the comparison instead of stopping the test.
      EXPECT_EQ(lumora::files::FileSize(FileManager::GetFilePath(Url(path))).value_or(0),
                whole.size());
    } else {
      ASSERT_EQ(seen.failures.size(), 1u);
      EXPECT_EQ(seen.failures[0].message, c.message);
      // Looks at the disk directly, in addition to what FileManager reports above.
      EXPECT_FALSE(lumora::files::Exists(FileManager::GetFilePath(Url(path))));
    }
  }
}

TEST_F(FileCache, TwoRequestersShareOneBatch) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "failing" : "succeeding");
    const std::string path = fails ? "/v/broken.mp4" : "/v/shared.mp4";
    Server().SetBody(path, std::string(200000, 'v'));
    RouteFaults faults;
    // 200000 bytes at 400000 a second take about half a second, which keeps the batch running
    // while the second requester joins.
    faults.bytesPerSecond = 400000;
    if (fails) faults.status = 404;  // not worth a retry
    Server().SetFaults(path, faults);
    // A second node gives the two requests different owners, so the batch has to serve both.
    auto other = lumora::Node::Create("Other");
    Seen first, second;
    manager_->GetVideo(first.OnVideo(), owner_, first.OnFail(), first.OnProgress(), true,
                       {Url(path)});
    manager_->GetVideo(second.OnVideo(), other, second.OnFail(), second.OnProgress(), true,
                       {Url(path)});
    // The same URL asked for twice leads to one batch, not two.
    EXPECT_EQ(FileManager::CurrentDownloads().size(), 1u);
    // Waits for the batch to leave the map rather than for one requester, because both must have
    // been told before they are compared.
    ASSERT_TRUE(RunUntil([&] { return FileManager::CurrentDownloads().empty(); }, 15));

    // One request on the wire shows that the download was shared and, in the failing round, that
    // the 404 was not tried again.
    EXPECT_EQ(Server().RequestCount(path), 1);
    // No frame runs between the two calls, so the joiner has missed nothing and must hear the same
    // values in the same order.
    EXPECT_EQ(first.progress, second.progress);
    if (fails) {
      // Each requester keeps its own failure handler.
      for (const Seen* seen : {&first, &second}) {
        ASSERT_EQ(seen->failures.size(), 1u);
        EXPECT_EQ(seen->failures[0].reason, EFailureReason::TECHNICAL);
        EXPECT_EQ(seen->failures[0].message, "no such file on the server");
      }
      EXPECT_EQ(first.completions + second.completions, 0);
    } else {
      EXPECT_EQ(first.completions, 1);
      EXPECT_EQ(second.completions, 1);
      EXPECT_EQ(first.paths, second.paths);
    }
    EXPECT_TRUE(FileManager::CurrentDownloads().empty());
  }
}

TEST_F(FileCache, DataIsFetchedOnEveryRequestWhileOnline) {
  Server().SetBody("/catalogue/videoData.json", R"({"version":3})", "application/json");
  const std::string url = Url("/catalogue/videoData.json");
  for (int round = 1; round <= 2; ++round) {
    Seen seen;
    // Still false in the second round, although the first has stored the file: being online, data
    // is fetched again instead of served from disk.
    EXPECT_FALSE(manager_->GetData(seen.OnData(), owner_, seen.OnFail(), nullptr, true, {url}));
    ASSERT_TRUE(RunUntil([&] { return seen.Over(); }));
    ASSERT_TRUE(seen.texts);
    ASSERT_EQ(seen.texts->size(), 1u);
    EXPECT_EQ((*seen.texts)[0], R"({"version":3})");
    // The server's count has to match the round number, 1 and then 2, which a cached answer would
    // break.
    EXPECT_EQ(Server().RequestCount("/catalogue/videoData.json"), round);
  }
  // Stored in the wrapped form where the shared data-file naming finds it.
  auto location = CachedDataFileOf(url);
  ASSERT_TRUE(location);
  EXPECT_EQ(Utilities::LoadJsonData(location->key, ESaveTypes::Unreadable, location->directory,
                                    location->extension),
            R"({"version":3})");
  auto raw = files::ReadFile(
      Utilities::FilePathOf(location->key, location->directory, location->extension));
  ASSERT_TRUE(raw);
  // The stored bytes do not contain the plain key, so the file can be read only through the
  // matching load call above.
  EXPECT_EQ(raw->find("version"), std::string::npos);
}

TEST_F(FileCache, ImagesOfWhichSomeAreCachedComeBackInRequestOrder) {
  const std::vector<std::string> urls = {Url("/img/a.png"), Url("/img/b.png"), Url("/img/c.png")};
  // Only the middle image is cached, and the server is given no body for it. The batch has to
  // fetch the first and the third and put the cached one between them.
  Cache(urls[1], Png(2, 2));
  Server().SetBody("/img/a.png", Png(1, 1));
  // The zero bytes after the PNG only make the transfer longer: at 600000 bytes a second they take
  // about half a second, enough for progress to be seen midway. The image must still decode to 30
  // by 30.
  Server().SetBody("/img/c.png", Png(30, 30) + std::string(300000, '\0'));
  RouteFaults slow;
  slow.bytesPerSecond = 600000;
  Server().SetFaults("/img/c.png", slow);

  Seen seen;
  // The progress handler cannot end the test itself, so it gathers its verdict here. The number of
  // values checked shows that the verdict does not rest on no checks at all.
  bool averaged = true;
  float last = 0;
  int checked = 0;
  ProgressHandler progress = [&](float percent) {
    seen.progress.push_back(percent);
    auto& current = FileManager::CurrentDownloads();
    // The closing 100 is left out because it marks the end of the batch rather than an average of
    // running transfers.
    if (percent == 100 || current.size() != 1) return;
    const auto& requests = current.begin()->second->Requests;
    // Two requests for three URLs: the cached image has none.
    if (requests.size() != 2) return;
    // With one transfer done and the other half way, the mean is (1.0 + 0.5) / 2 = 0.75, so the
    // batch may report at most 75. Two finished transfers give 100, which is capped at 99 because
    // 100 belongs to the completion.
    const double mean = (requests[0].http->Progress() + requests[1].http->Progress()) / 2;
    // The transfers run on the network thread and may have moved on since the batch read
    // them, by how much depends on the machine's load: the batch is never ahead of them,
    // and never goes back.
    const int now = std::min(99, static_cast<int>(mean * 100));
    averaged = averaged && percent <= now && percent >= last;
    last = percent;
    ++checked;
  };
  manager_->GetImage(seen.OnImage(), owner_, seen.OnFail(), progress, true, urls);
  ASSERT_TRUE(RunUntil([&] { return seen.Over(); }));

  EXPECT_EQ(Server().RequestCount("/img/a.png"), 1);
  EXPECT_EQ(Server().RequestCount("/img/b.png"), 0);
  EXPECT_EQ(Server().RequestCount("/img/c.png"), 1);
  EXPECT_TRUE(averaged);
  // Without this the test would pass even if the handler had returned early every time.
  EXPECT_GT(checked, 0);
  ASSERT_TRUE(seen.images);
  ASSERT_EQ(seen.images->size(), 3u);
  // Each image has a different width, so a swapped order is caught even if the names were right.
  // The names are the file names without folder and extension.
  const int widths[] = {1, 2, 30};
  const char* names[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE((*seen.images)[i]) << i;
    EXPECT_EQ((*seen.images)[i]->pixels.width, widths[i]);
    EXPECT_EQ((*seen.images)[i]->name, names[i]);
  }
}

TEST_F(FileCache, BatchesEndingInTheSameFileNameStayApart) {
  Server().SetBody("/g1/thumb.png", Png(3, 3));
  Server().SetBody("/g1/icon.png", Png(5, 5));
  Server().SetBody("/g2/pic.png", Png(7, 7));
  Seen thumbs, icons;
  // Both lists end in the same URL and differ only in the first. A batch known by its last file
  // alone would merge them and hand one requester the other's images.
  manager_->GetImage(thumbs.OnImage(), owner_, thumbs.OnFail(), nullptr, true,
                     {Url("/g1/thumb.png"), Url("/g2/pic.png")});
  manager_->GetImage(icons.OnImage(), owner_, icons.OnFail(), nullptr, true,
                     {Url("/g1/icon.png"), Url("/g2/pic.png")});
  EXPECT_EQ(FileManager::CurrentDownloads().size(), 2u);
  ASSERT_TRUE(RunUntil([&] { return thumbs.Over() && icons.Over(); }));
  ASSERT_TRUE(thumbs.images && icons.images);
  ASSERT_EQ(thumbs.images->size(), 2u);
  ASSERT_EQ(icons.images->size(), 2u);
  // The first image is where the lists differ: 3 pixels wide for one requester, 5 for the other.
  EXPECT_EQ((*thumbs.images)[0]->pixels.width, 3);
  EXPECT_EQ((*icons.images)[0]->pixels.width, 5);
}

TEST_F(FileCache, RemovedReferenceSilencesTheOwnerButTheFileIsStored) {
  Server().SetBody("/v/long.mp4", std::string(150000, 'x'));
  RouteFaults slow;
  // About half a second for the whole file, so the batch is still running when the reference is
  // removed.
  slow.bytesPerSecond = 300000;
  Server().SetFaults("/v/long.mp4", slow);
  const std::string url = Url("/v/long.mp4");
  Seen seen;
  manager_->GetVideo(seen.OnVideo(), owner_, seen.OnFail(), seen.OnProgress(), true, {url});
  // Two URLs never find the running batch, one does.
  EXPECT_FALSE(FileManager::IsDownloadInitiated({url, url}));
  EXPECT_TRUE(FileManager::IsDownloadInitiated({url}));
  EXPECT_EQ(FileManager::DownloadReferences().count(FileManager::OwnerKey(owner_)), 1u);

  // Removing the reference drops the owner's handlers but does not cancel the batch. No frame has
  // run yet, so the owner must end up having heard nothing at all.
  FileManager::RemoveReference(owner_);
  EXPECT_TRUE(FileManager::DownloadReferences().empty());
  ASSERT_TRUE(RunUntil([&] { return FileManager::CurrentDownloads().empty(); }));
  EXPECT_TRUE(FileManager::IsFileDownloaded(url));
  EXPECT_EQ(seen.completions, 0);
  EXPECT_TRUE(seen.failures.empty());
  // The progress handler goes with the others.
  EXPECT_TRUE(seen.progress.empty());
}

// What a requester heard, counted at one moment so that later calls show up.
struct Heard {
  size_t progress = 0, failures = 0;
  int completions = 0;
  explicit Heard(const Seen& seen)
      : progress(seen.progress.size()),
        failures(seen.failures.size()),
        completions(seen.completions) {}
  bool operator==(const Heard&) const = default;
};

TEST_F(FileCache, OwnersAreReleasedForReal) {
  // What happens to the owners while the batches are held at the gate. A asks for one, two and
  // three; B joins one.
  enum class Then { Nothing, ReleaseA, ReleaseAFromOne, ReleaseB, DestroyA, ReleaseThenDestroyA };
  struct Case {
    const char* what;
    Then then;
    // Who must still be told once the gate opens. Releasing A from one batch, for example,
    // silences it for "one" but not for "three", and B is untouched.
    bool aHearsOne, aHearsThree, bHearsOne;
  };
  const Case cases[] = {
      {"nothing released", Then::Nothing, true, true, true},
      {"owner released from every batch", Then::ReleaseA, false, false, true},
      {"owner released from one batch", Then::ReleaseAFromOne, false, true, true},
      {"joiner released", Then::ReleaseB, true, true, false},
      {"owner destroyed", Then::DestroyA, false, false, true},
      {"owner released, then destroyed", Then::ReleaseThenDestroyA, false, false, true},
  };
  Server().SetBody("/v/two.mp4", "quick");
  // "one" and "three" answer only once the gate opens, after the case's action.
  struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
  };
  // Shared with the handlers, which stay registered after this test's locals are gone.
  auto gate = std::make_shared<Gate>();
  for (const char* path : {"/v/one.mp4", "/v/three.mp4"}) {
    Server().SetHandler(path, [gate](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(gate->mutex);
      // The wait has a limit, so a test that stops before opening the gate does not leave the
      // server's handler waiting for ever.
      gate->opened.wait_for(lock, std::chrono::seconds(20), [&] { return gate->open; });
      res.set_content(std::string(240000, 'o'), "video/mp4");
    });
  }
  // The flag changes under the lock, so a handler between its check and its sleep cannot miss the
  // change. Waiters are woken after the lock is released and can take it at once.
  auto setGate = [gate](bool open) {
    {
      std::lock_guard lock(gate->mutex);
      gate->open = open;
    }
    gate->opened.notify_all();
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh URLs every round: a stored file would answer at once.
    const std::string query = "?round=" + std::to_string(++round);
    const std::string one = Url("/v/one.mp4" + query), two = Url("/v/two.mp4" + query),
                      three = Url("/v/three.mp4" + query);
    // New nodes for every round, since some cases destroy A.
    lumora::Node* a = lumora::Node::Create("A");
    lumora::Node* b = lumora::Node::Create("B");
    Seen aOne, aTwo, aThree, bOne, nobodyOne;
    // Five requests make three batches: the last two join the one that A started for "one".
    manager_->GetVideo(aOne.OnVideo(), a, aOne.OnFail(), aOne.OnProgress(), true, {one});
    manager_->GetVideo(aTwo.OnVideo(), a, aTwo.OnFail(), aTwo.OnProgress(), true, {two});
    manager_->GetVideo(aThree.OnVideo(), a, aThree.OnFail(), aThree.OnProgress(), true, {three});
    manager_->GetVideo(bOne.OnVideo(), b, bOne.OnFail(), bOne.OnProgress(), true, {one});
    manager_->GetVideo(nobodyOne.OnVideo(), nullptr, nobodyOne.OnFail(), nobodyOne.OnProgress(),
                       true, {one});
    EXPECT_EQ(FileManager::CurrentDownloads().size(), 3u);
    // The quick batch ends first; the owner's two others must still be its own.
    ASSERT_TRUE(RunUntil([&] { return aTwo.Over(); }));
    ASSERT_FALSE(aOne.Over());
    // A began with three references and loses the one to the finished batch. Had the end of "two"
    // cleared the owner's whole entry, the release cases below would have nothing left to test.
    EXPECT_EQ(FileManager::DownloadReferences().at(FileManager::OwnerKey(a)).size(), 2u);

    switch (c.then) {
      case Then::Nothing:
        break;
      case Then::ReleaseA:
        FileManager::RemoveReference(a);
        break;
      case Then::ReleaseAFromOne:
        // The batch is looked up by its ID, and its address picks out the one reference to drop;
        // the one to "three" has to remain.
        FileManager::RemoveReference(
            a, FileManager::CurrentDownloads().at(*FileManager::BatchId({one})).get());
        EXPECT_EQ(FileManager::DownloadReferences().at(FileManager::OwnerKey(a)).size(), 1u);
        break;
      case Then::ReleaseB:
        FileManager::RemoveReference(b);
        break;
      case Then::DestroyA:
        a->Destroy();
        // A frame runs after Destroy(), before the counts are taken, so that the effects of the
        // node's end are in place by then.
        harness_.GetEngine().RunFrames(1);
        break;
      case Then::ReleaseThenDestroyA:
        FileManager::RemoveReference(a);
        a->Destroy();
        harness_.GetEngine().RunFrames(1);
        break;
    }
    // Requests without an owner share no key that one call could silence.
    FileManager::RemoveReference(nullptr);
    // Taken after the case's action and before the gate opens, so any later call to a released
    // requester changes a count.
    const Heard aOneThen(aOne), aThreeThen(aThree), bOneThen(bOne);
    setGate(true);
    ASSERT_TRUE(RunUntil([&] { return FileManager::CurrentDownloads().empty(); }));
    // Closed again before the next round; otherwise its "one" and "three" would answer before the
    // action.
    setGate(false);

    // A heard of "two" before the action, and the request without an owner belongs to nobody who
    // can be released, so both complete in every case.
    EXPECT_EQ(aTwo.completions, 1);
    EXPECT_EQ(nobodyOne.completions, 1);
    const struct {
      const char* who;
      const Seen& seen;
      const Heard& then;
      bool hears;
    } checks[] = {{"a one", aOne, aOneThen, c.aHearsOne},
                  {"a three", aThree, aThreeThen, c.aHearsThree},
                  {"b one", bOne, bOneThen, c.bHearsOne}};
    for (const auto& check : checks) {
      SCOPED_TRACE(check.who);
      if (check.hears) {
        EXPECT_EQ(check.seen.completions, 1);
        EXPECT_EQ(check.seen.progress.back(), 100);
      } else {
        // Compared with the snapshot and not with zero, because progress may have been reported
        // before the release.
        EXPECT_EQ(Heard(check.seen), check.then) << "called after its owner went";
      }
      EXPECT_TRUE(check.seen.failures.empty());
    }
    // The files are stored whoever is left listening: silencing a requester does not stop the
    // transfer.
    EXPECT_TRUE(FileManager::IsFileDownloaded(one));
    EXPECT_TRUE(FileManager::IsFileDownloaded(three));
    EXPECT_TRUE(FileManager::DownloadReferences().empty());
    // In the two excluded cases A is already destroyed and must not be touched again.
    if (c.then != Then::DestroyA && c.then != Then::ReleaseThenDestroyA) a->Destroy();
    b->Destroy();
    harness_.GetEngine().RunFrames(1);
  }
}

TEST_F(FileCache, AUrlWithAQueryIsStoredAndFoundUnderTheSameName) {
  Server().SetBody("/v/clip.mp4", "the video");
  const std::string url = Url("/v/clip.mp4?x=1");
  Seen first;
  EXPECT_FALSE(manager_->GetVideo(first.OnVideo(), owner_, first.OnFail(), nullptr, true, {url}));
  ASSERT_TRUE(RunUntil([&] { return first.Over(); }));
  ASSERT_TRUE(first.paths) << (first.failures.empty() ? "" : first.failures[0].message);
  EXPECT_EQ(*first.paths, PathList{"file://" + FileManager::GetFilePath(url)});
  EXPECT_EQ(files::ReadFile(FileManager::GetFilePath(url)).value_or(""), "the video");

  // The second request finds the file: no batch, no request.
  Seen second;
  EXPECT_TRUE(manager_->GetVideo(second.OnVideo(), owner_, second.OnFail(), nullptr, true, {url}));
  EXPECT_EQ(second.completions, 1);
  auto requests = Server().Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The cache-breaking parameter joins the query instead of starting a second one.
  ASSERT_EQ(requests[0].query.size(), 7u) << requests[0].query;
  EXPECT_EQ(requests[0].query.substr(0, 6), "x=1&p=");
}

TEST_F(FileCache, StorageFailuresFailTheBatchWithALocalReason) {
  Server().SetBody("/d/config.json", "{}", "application/json");
  Server().SetBody("/v/clip.mp4", "video");
  struct Case {
    const char* what;
    // Puts an obstacle in the way of storing, after which the request is made as usual. An ASSERT
    // inside it leaves only the lambda.
    std::function<void()> block;
    std::function<bool(Seen&)> request;
  };
  const std::string save = Utilities::SavePath();
  // Asks the shared naming where the data file will go, so the obstacle lands on the very path
  // that the cache will write to.
  auto dataFile = [&] {
    auto location = CachedDataFileOf(Url("/d/config.json"));
    return Utilities::FilePathOf(location->key, location->directory, location->extension);
  };
  const Case cases[] = {
      {"a folder where the data file goes",
       [&] { ASSERT_TRUE(files::CreateDirectories(dataFile())); },
       [&](Seen& seen) {
         return manager_->GetData(seen.OnData(), owner_, seen.OnFail(), nullptr, true,
                                  {Url("/d/config.json")});
       }},
      {"a file where the kind's folder goes",
       [&] {
         ASSERT_TRUE(files::CreateDirectories(save));
         // A plain file named like the folder keeps the folder from being made, so the video has
         // nowhere to go.
         ASSERT_TRUE(files::WriteFileAtomic(files::Join(save, "Video"), "in the way"));
       },
       [&](Seen& seen) {
         return manager_->GetVideo(seen.OnVideo(), owner_, seen.OnFail(), nullptr, true,
                                   {Url("/v/clip.mp4")});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from an empty save folder; the obstacle of the previous case would
    // otherwise still be there.
    ASSERT_TRUE(files::DeleteDirectory(save));
    c.block();
    Seen seen;
    c.request(seen);
    ASSERT_TRUE(RunUntil([&] { return seen.Over(); }));
    EXPECT_EQ(seen.completions, 0);
    ASSERT_EQ(seen.failures.size(), 1u);
    EXPECT_EQ(seen.failures[0].reason, EFailureReason::TECHNICAL);
    // Only the beginning is fixed; what follows may differ between the cases and is printed when
    // the check fails.
    EXPECT_TRUE(seen.failures[0].message.starts_with("Storage Failed: "))
        << seen.failures[0].message;
    EXPECT_TRUE(FileManager::CurrentDownloads().empty());
  }
  ASSERT_TRUE(files::DeleteDirectory(save));
}

// Every descriptor taken until the process has none left, then given back.
class NoFreeDescriptors {
 public:
  // Lowers the soft limit to 512 at most, so that the loop stays short, then opens /dev/null until
  // open fails. The hard limit is left alone, which is what allows the old soft limit to be
  // restored later.
  NoFreeDescriptors() {
    getrlimit(RLIMIT_NOFILE, &old_);
    rlimit low = old_;
    low.rlim_cur = std::min<rlim_t>(old_.rlim_cur, 512);
    setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
      taken_.push_back(fd);
  }
  // Gives back the descriptors and the limit even when a test leaves the scope early.
  ~NoFreeDescriptors() {
    for (int fd : taken_)
      ::close(fd);
    setrlimit(RLIMIT_NOFILE, &old_);
  }

 private:
  rlimit old_{};
  std::vector<int> taken_;
};

TEST_F(FileCache, ADescriptorShortageIsNeverTheInternet) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' runtimes need descriptors of their own to check calls";
#endif
  Server().SetBody("/v/clip.mp4", "video");
  Seen seen;
  {
    // Lives only in this block, so the descriptors are free again before the results are checked.
    NoFreeDescriptors none;
    manager_->GetVideo(seen.OnVideo(), owner_, seen.OnFail(), nullptr, true, {Url("/v/clip.mp4")});
    // The result is not checked here: if nothing arrived in time, the count of failures below is 0
    // and stops the test.
    RunUntil([&] { return seen.Over(); }, 5);
  }
  ASSERT_EQ(seen.failures.size(), 1u);
  // The failure must blame the machine and not the connection, and its message must carry the
  // system's own text for running out of descriptors.
  EXPECT_EQ(seen.failures[0].reason, EFailureReason::TECHNICAL);
  EXPECT_NE(seen.failures[0].message.find("Too many open files"), std::string::npos)
      << seen.failures[0].message;
}

TEST_F(FileCache, ABatchOfMoreFilesThanDescriptorsCompletes) {
  rlimit old{};
  getrlimit(RLIMIT_NOFILE, &old);
  rlimit usual = old;
  // With 1200 files and at most 1024 descriptors, a batch that held one open for each file could
  // not finish.
  usual.rlim_cur = std::min<rlim_t>(old.rlim_cur, 1024);
  setrlimit(RLIMIT_NOFILE, &usual);
  Server().SetBody("/many/*", Png(2, 2), "image/png");
  std::vector<std::string> urls;
  for (int i = 0; i < 1200; ++i)
    urls.push_back(Url("/many/" + std::to_string(i) + ".png"));
  Seen seen;
  // No images are wanted back, so this concerns downloading and storing, not the decoded results.
  manager_->GetImage(seen.OnImage(), owner_, seen.OnFail(), nullptr, false, urls);
  // Kept in a variable so that the old limit is restored before any ASSERT can leave the test; the
  // limit belongs to the whole process.
  const bool over = RunUntil([&] { return seen.Over(); }, 60);
  setrlimit(RLIMIT_NOFILE, &old);
  ASSERT_TRUE(over);
  // The message is evaluated only when the check fails, and then there is a first failure to read.
  EXPECT_TRUE(seen.failures.empty()) << seen.failures[0].message;
  EXPECT_EQ(seen.completions, 1);
  // The listing includes temporary files, so exactly 1200 entries also means that none was left
  // over.
  EXPECT_EQ(FolderEntries("Image").size(), 1200u);
}

TEST_F(FileCache, CancellingAKindCancelsEveryRunningBatchOfIt) {
  for (const char* path : {"/v/a.mp4", "/v/b.mp4"}) {
    Server().SetBody(path, std::string(200000, 'v'));
    RouteFaults slow;
    // 200000 bytes at 100000 a second take about two seconds, so both video batches are running
    // when they are cancelled.
    slow.bytesPerSecond = 100000;
    Server().SetFaults(path, slow);
  }
  Server().SetBody("/i/a.png", Png(1, 1));
  Seen a, b, image;
  manager_->GetVideo(a.OnVideo(), owner_, a.OnFail(), nullptr, true, {Url("/v/a.mp4")});
  // Shares a URL with the first request but is a different list, hence a second batch.
  manager_->GetVideo(b.OnVideo(), owner_, b.OnFail(), nullptr, true,
                     {Url("/v/a.mp4"), Url("/v/b.mp4")});
  manager_->GetImage(image.OnImage(), owner_, image.OnFail(), nullptr, true, {Url("/i/a.png")});
  // The result counts batches, not files: two, although three transfers were asked for. The image
  // batch is of another kind and has to finish normally.
  EXPECT_EQ(FileManager::CancelDownloads(EFileType::Video), 2);
  // Checked before any frame runs, so the cancellation must be reported inside the call.
  for (const Seen* seen : {&a, &b}) {
    ASSERT_EQ(seen->failures.size(), 1u);
    EXPECT_EQ(seen->failures[0].reason, EFailureReason::SELF);
  }
  EXPECT_EQ(FileManager::CancelDownloads(EFileType::Video), 0);
  ASSERT_TRUE(RunUntil([&] { return image.Over(); }));
  EXPECT_EQ(image.completions, 1);
  // A few more frames, so that a late write by a cancelled transfer would show in the checks
  // below.
  harness_.GetEngine().RunFrames(3);
  EXPECT_FALSE(FileManager::IsFileDownloaded(Url("/v/a.mp4")));
  EXPECT_TRUE(FileManager::CurrentDownloads().empty());
}

TEST_F(FileCache, SecondRequestFailingAfterTheFirstSucceededFailsTheBatchOnce) {
  Server().SetBody("/img/ok.png", Png(1, 1));
  Server().SetBody("/img/bad.png", Png(1, 1));
  RouteFaults failing;
  failing.status = 404;
  // Holds the 404 back for 0.3 seconds, giving the good image time to be stored first.
  failing.latencySeconds = 0.3;
  Server().SetFaults("/img/bad.png", failing);
  Seen seen;
  manager_->GetImage(seen.OnImage(), owner_, seen.OnFail(), seen.OnProgress(), true,
                     {Url("/img/ok.png"), Url("/img/bad.png")});
  ASSERT_TRUE(RunUntil([&] { return seen.Over(); }));
  // Extra frames after the failure, in which a second report or a late completion would appear.
  harness_.GetEngine().RunFrames(5);

  // A file that arrived whole stays in the cache even though its batch failed, so a later request
  // need not fetch it again.
  EXPECT_TRUE(FileManager::IsFileDownloaded(Url("/img/ok.png")));
  EXPECT_FALSE(FileManager::IsFileDownloaded(Url("/img/bad.png")));
  ASSERT_EQ(seen.failures.size(), 1u);
  EXPECT_EQ(seen.failures[0].reason, EFailureReason::TECHNICAL);
  EXPECT_EQ(seen.failures[0].message, "no such file on the server");
  EXPECT_EQ(seen.completions, 0);
  EXPECT_EQ(std::count(seen.progress.begin(), seen.progress.end(), 100.0f), 0);
  EXPECT_TRUE(FileManager::CurrentDownloads().empty());
}

TEST_F(FileCache, CancellationAbortsEveryRequest) {
  for (const char* path : {"/v/one.mp4", "/v/two.mp4", "/v/three.mp4"}) {
    Server().SetBody(path, std::string(400000, 'c'));
    RouteFaults slow;
    // 400000 bytes at 100000 a second take about four seconds, so nothing finishes by itself
    // during the test.
    slow.bytesPerSecond = 100000;
    Server().SetFaults(path, slow);
  }
  const std::string url = Url("/v/one.mp4");
  Seen single;
  manager_->GetVideo(single.OnVideo(), owner_, single.OnFail(), nullptr, true, {url});
  Seen pair;
  manager_->GetVideo(pair.OnVideo(), owner_, pair.OnFail(), nullptr, true,
                     {Url("/v/two.mp4"), Url("/v/three.mp4")});
  // Lets the transfers get under way, so that the cancellation meets running requests.
  harness_.GetEngine().RunFrames(3);

  // A copy of the shared pointer keeps the batch alive after it has left the map; its requests are
  // examined below.
  std::shared_ptr<FMDownloadObject> batch =
      FileManager::CurrentDownloads().at(*FileManager::BatchId({url}));
  // A list of two never finds a batch.
  EXPECT_FALSE(FileManager::CancelDownload({Url("/v/two.mp4"), Url("/v/three.mp4")}));
  EXPECT_TRUE(FileManager::CancelDownload({url}));
  // The batch is no longer running, so a second cancellation finds nothing and must not report
  // another failure.
  EXPECT_FALSE(FileManager::CancelDownload({url}));
  ASSERT_EQ(single.failures.size(), 1u);
  EXPECT_EQ(single.failures[0].reason, EFailureReason::SELF);
  EXPECT_EQ(single.failures[0].message, "cancelled by user");
  for (const FMRequest& request : batch->Requests)
    EXPECT_TRUE(request.http->WasAborted());
  EXPECT_EQ(harness_.Client().RunningCount(), 2);  // the pair's batch goes on
  EXPECT_EQ(FileManager::CurrentDownloads().size(), 1u);
  // More frames to show that a cancelled batch neither completes nor fails a second time.
  harness_.GetEngine().RunFrames(3);
  EXPECT_EQ(single.completions, 0);
  EXPECT_EQ(single.failures.size(), 1u);
  // Neither a file nor a temporary file of the cancelled download; the pair's two are there.
  const std::string cancelledId = *FileManager::BatchId({url});
  const auto entries = FolderEntries("Video");
  EXPECT_EQ(entries.size(), 2u);
  for (const std::string& name : entries)
    EXPECT_EQ(name.find(cancelledId), std::string::npos);
}

TEST_F(FileCache, FullDiskFailsTheBatchAndLeavesNoTemporaryFile) {
  // 64 KiB of room for a body of 1 MiB, so the disk fills during the transfer.
  lumora::test::SmallTmpfs disk(64 * 1024);
  // Where such a file system cannot be mounted, the test is skipped with the reason instead of
  // failing.
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  // Moves only the first of the two directories to the small disk; the configuration stays where
  // the fixture put it.
  ASSERT_TRUE(files::SetAppDirectories({disk.Path(), storage_.ConfigDir()}));
  Server().SetBody("/v/big.mp4", std::string(1024 * 1024, 'b'));
  const std::string url = Url("/v/big.mp4");
  Seen seen;
  manager_->GetVideo(seen.OnVideo(), owner_, seen.OnFail(), nullptr, true, {url});
  ASSERT_TRUE(RunUntil([&] { return seen.Over(); }));
  ASSERT_EQ(seen.failures.size(), 1u);
  EXPECT_EQ(seen.failures[0].reason, EFailureReason::STORAGEFULL);
  EXPECT_EQ(seen.failures[0].message, "Disk full");
  EXPECT_FALSE(FileManager::IsFileDownloaded(url));
  // The part written before the disk filled up must be gone too, as it would go on taking the
  // little room there is.
  EXPECT_EQ(FolderEntries("Video"), std::vector<std::string>{});
  EXPECT_TRUE(FileManager::CurrentDownloads().empty());
}

TEST_F(FileCache, FullDiskWhileStoringDataFailsTheBatch) {
  lumora::test::SmallTmpfs disk(16 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  ASSERT_TRUE(files::SetAppDirectories({disk.Path(), storage_.ConfigDir()}));
  // The quotes make the 64 KiB of text a valid JSON string, four times what the disk holds, so the
  // failure comes from storing and not from the content.
  Server().SetBody("/d/big.json", "\"" + std::string(64 * 1024, 'j') + "\"", "application/json");
  Seen seen;
  manager_->GetData(seen.OnData(), owner_, seen.OnFail(), nullptr, true, {Url("/d/big.json")});
  ASSERT_TRUE(RunUntil([&] { return seen.Over(); }));
  ASSERT_EQ(seen.failures.size(), 1u);
  EXPECT_EQ(seen.failures[0].reason, EFailureReason::STORAGEFULL);
  EXPECT_EQ(seen.failures[0].message, "Disk full");
  EXPECT_EQ(FolderEntries("Data"), std::vector<std::string>{});
}

TEST_F(FileCache, AudioClipsAreLoadedFromTheCache) {
  // Without an Audio handed in, nothing can decode a sound: the batch fails instead.
  Server().SetBody("/a/early.mp3", "ID3", "audio/mpeg");
  Seen early;
  manager_->GetAudio(early.OnAudio(), owner_, early.OnFail(), nullptr, true, {Url("/a/early.mp3")});
  ASSERT_TRUE(RunUntil([&] { return early.Over(); }));
  ASSERT_EQ(early.failures.size(), 1u);
  EXPECT_EQ(early.failures[0].reason, EFailureReason::TECHNICAL);

  // The app hands its one Audio to the cache at start.
  auto audio = lumora::Audio::Create(lumora::AudioDevice::None);
  ASSERT_TRUE(audio.ok()) << audio.message();
  // The cache gets a plain pointer while the local variable keeps ownership, so audio has to live
  // through the requests below.
  FileManager::SetAudio(audio->get());
  const std::string fixture = std::string(LUMORA_MEDIA_FIXTURES) + "/tone_1s.mp3";
  auto bytes = files::ReadFile(fixture);
  ASSERT_TRUE(bytes) << bytes.message();
  Server().SetBody("/a/tone.mp3", *bytes, "audio/mpeg");
  Server().SetBody("/a/broken.mp3", "not a sound", "audio/mpeg");
  const std::string url = Url("/a/tone.mp3");

  Seen downloaded;
  manager_->GetAudio(downloaded.OnAudio(), owner_, downloaded.OnFail(), nullptr, true, {url});
  ASSERT_TRUE(RunUntil([&] { return downloaded.Over(); }));
  ASSERT_TRUE(downloaded.clips);
  ASSERT_EQ(downloaded.clips->size(), 1u);
  // A tenth of a second of tolerance: anything from about 0.9 to 1.1 seconds passes.
  EXPECT_NEAR((*downloaded.clips)[0]->Length(), 1.0, 0.1);

  Seen cached;
  EXPECT_TRUE(manager_->GetAudio(cached.OnAudio(), owner_, cached.OnFail(), nullptr, true, {url}));
  // Unlike the cached video, the clip is looked for only after two frames, although the call has
  // already returned true.
  harness_.GetEngine().RunFrames(2);
  ASSERT_TRUE(cached.clips);
  EXPECT_EQ(cached.clips->size(), 1u);

  // A file that is no sound ends its batch with a failure instead of waiting for ever.
  Seen broken;
  manager_->GetAudio(broken.OnAudio(), owner_, broken.OnFail(), nullptr, true,
                     {Url("/a/broken.mp3")});
  ASSERT_TRUE(RunUntil([&] { return broken.Over(); }));
  ASSERT_EQ(broken.failures.size(), 1u);
  EXPECT_EQ(broken.failures[0].reason, EFailureReason::TECHNICAL);
  EXPECT_TRUE(FileManager::CurrentDownloads().empty());
}

TEST_F(FileCache, LocalImagesComeFromTheBuiltInSet) {
  ImageList got;
  std::vector<EFailureReason> failures;
  // The handlers write to locals and the result is read on the next line, so the answer has to
  // come inside the call.
  FileManager::GetLocalImage([&](const ImageList& images) { got = images; },
                             [&](EFailureReason reason) { failures.push_back(reason); },
                             {"star", "circle"});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0]->name, "star");
  EXPECT_FALSE(got[1]->pixels.Empty());
  // One unknown name fails the whole list, even though "star" exists; the success handler must not
  // run with a partial result.
  FileManager::GetLocalImage([&](const ImageList&) { FAIL(); },
                             [&](EFailureReason reason) { failures.push_back(reason); },
                             {"star", "no-such-image"});
  // Both calls add to the same list, so a single entry also shows that the first one reported no
  // failure.
  EXPECT_EQ(failures, std::vector<EFailureReason>{EFailureReason::TECHNICAL});
}

}  // namespace

// Downloads that retry and resume, against the content server's fault modes: the stored
// file must hold the source's bytes, and a resume must not fetch again what it holds.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "cache/FileManager.h"
#include "contentserver/ContentServer.h"
#include "platform/runtime/Node.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"
#include "support/AppStorage.h"
#include "support/ServiceHarness.h"
#include "support/TempDir.h"

namespace {

namespace files = lumora::files;
using lumora::FaultKind;
using lumora::FaultRules;

// Each download test starts GetVideo on a local server, runs the harness loop until a callback
// reports the end, then compares the stored file with the source. The server's observer logs
// response statuses from another thread, so the tests read and clear that log under a mutex. The
// fault test swaps the server's rules between the first response and the retry. The wait test uses
// the harness's own plain server instead, where a handler can set a Retry-After header.
constexpr size_t kSize = 1024 * 1024;

// The i / 4093 term keeps the 253-byte pattern from lining up again, so bytes written at a wrong
// offset show. At offset 262144 the source holds 226, while a body begun again from its start
// would put 0 there.
std::string Source() {
  std::string bytes(kSize, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 131 + i / 4093) % 253);
  return bytes;
}

// A text that does not parse fails the test and is left out. An empty list gives empty rules,
// which lift the faults set before.
FaultRules Rules(const std::vector<std::pair<FaultKind, std::string>>& specs) {
  FaultRules rules;
  for (const auto& [kind, text] : specs) {
    auto rule = FaultRules::Parse(kind, text);
    EXPECT_TRUE(rule) << text;
    if (rule) rules.Add(*rule);
  }
  return rules;
}

// Members are destroyed in reverse order, so their order here is part of the design: the harness
// goes first, then the server, then the log and the served folder.
class DownloadResume : public ::testing::Test {
 protected:
  DownloadResume() {
    std::filesystem::create_directories(root_.File("v"));
    // The unnamed stream closes at the end of this statement, so the whole file is on disk before
    // the server starts.
    std::ofstream(root_.File("v/clip.mp4"), std::ios::binary) << source_;
    lumora::ContentServerOptions options;
    options.root = root_.Path();
    auto started = lumora::ContentServer::Start(std::move(options));
    EXPECT_TRUE(started) << started.message();
    server_ = std::move(*started);
    server_->SetRequestObserver([this](const lumora::ServedRequest& served) {
      std::lock_guard lock(mutex_);
      statuses_.push_back(served.status);
    });
    // Downloads go through the harness's client because the tests read its byte counter.
    FileManager::SetHttpClient(&harness_.Client());
    manager_ = FileManager::Instance();
    owner_ = lumora::Node::Create("Owner");
  }

  // Returns a copy made under the lock, so a caller can compare it while the server goes on
  // logging.
  std::vector<int> Statuses() {
    std::lock_guard lock(mutex_);
    return statuses_;
  }
  bool RunUntil(const std::function<bool()>& done, double seconds = 20) {
    return harness_.RunUntil(done, seconds);
  }
  // Call it right after GetVideo, before the loop runs, while the download is still listed. It
  // looks only at the first request of the first download, which is enough for tests that ask for
  // one URL at a time. Null means nothing was started.
  std::shared_ptr<lumora::HttpRequest> FirstHttp() {
    auto& current = FileManager::CurrentDownloads();
    if (current.empty() || current.begin()->second->Requests.empty()) return nullptr;
    return current.begin()->second->Requests[0].http;
  }

  // Declared first and so removed last: the server reads its files from this folder.
  lumora::test::TempDir root_;
  std::string source_ = Source();
  // Before the server, whose observer writes here until it stops.
  std::mutex mutex_;
  std::vector<int> statuses_;
  // Before the harness, so that the client closes its kept-alive connections before the
  // server waits for them.
  std::unique_ptr<lumora::ContentServer> server_;
  lumora::test::ServiceHarness harness_;
  lumora::test::AppStorage storage_;
  lumora::ScopedSettingOverride reachable_{"NETWORK_REACHABILITY", std::string("reachable")};
  // Short, so that the stall case reaches its retry before RunUntil's default limit of 20 seconds.
  lumora::ScopedSettingOverride stall_{"HTTP_STALL_TIMEOUT", 1.0};
  FileManager* manager_ = nullptr;
  lumora::Node* owner_ = nullptr;
};

TEST_F(DownloadResume, EveryFaultEndsWithTheSourceBytesAndNoBytesFetchedTwiceOnAResume) {
  using Specs = std::vector<std::pair<FaultKind, std::string>>;
  struct Case {
    const char* what;
    Specs first;  // from the start
    Specs then;   // once the first response is over
    std::vector<int> statuses;
    // Anything above kSize was fetched twice or belongs to an error. Starting over after 300000
    // bytes gives 1348576, and the 503 adds its 17 bytes of text.
    size_t transferred;  // body bytes the client received
  };
  // In the first case 1048576 bytes are four parts of 262144: one 200 and three 206 answers, with
  // a total of exactly kSize.
  const Case cases[] = {
      {"a connection dropped every 256 KB resumes each time",
       {{FaultKind::DropAfterBytes, "/v/*=262144"}},
       {{FaultKind::DropAfterBytes, "/v/*=262144"}},
       {200, 206, 206, 206},
       kSize},
      // The stalled answer is logged only when the server lets it go, after the test.
      {"a stall resumes", {{FaultKind::StallAfterBytes, "/v/*=600000"}}, {}, {206}, kSize},
      {"a changed copy starts over",
       {{FaultKind::DropAfterBytes, "/v/*=300000"}},
       {{FaultKind::ChangeEtag, "/v/*"}},
       {200, 200},
       300000 + kSize},
      {"200 for a range starts over",
       {{FaultKind::DropAfterBytes, "/v/*=300000"}},
       {{FaultKind::IgnoreRange, "/v/*"}},
       {200, 200},
       300000 + kSize},
      // The error's own short body counts too.
      {"a 503 is retried",
       {{FaultKind::Fail, "/v/*=503"}},
       {},
       {503, 200},
       kSize + std::string("injected failure\n").size()},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lock(mutex_);
      statuses_.clear();
    }
    server_->SetFaults(Rules(c.first));
    // The query changes each round, so that a file cached by an earlier round cannot answer
    // without a request.
    const std::string url = server_->baseUrl() + "/v/clip.mp4?round=" + std::to_string(++round);
    // The client's counter runs on across rounds, so only the difference belongs to this one.
    const std::uint64_t before = harness_.Client().TotalBytesReceived();
    std::vector<float> progress;
    std::optional<PathList> paths;
    std::vector<EFailureReason> failures;
    manager_->GetVideo(
        [&](const std::optional<PathList>& got) { paths = got; }, owner_,
        [&](EFailureReason reason, const std::string&) { failures.push_back(reason); },
        [&](float percent) { progress.push_back(percent); }, true, {url});
    // Taken before the loop runs, because the retry is a separate request and the faults must
    // change between the two.
    auto first = FirstHttp();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(RunUntil([&] { return first->IsDone(); }));
    // The retry waits a back-off of virtual seconds: time enough to change the server.
    server_->SetFaults(Rules(c.then));
    // Stops on failure as well, so that a broken case ends at once instead of running into the
    // time limit.
    ASSERT_TRUE(RunUntil([&] { return paths || !failures.empty(); }));

    ASSERT_TRUE(failures.empty());
    // Compared as a bool, so that a mismatch does not print a megabyte of binary data.
    EXPECT_EQ(files::ReadFile(FileManager::GetFilePath(url)).value_or("") == source_, true);
    EXPECT_EQ(Statuses(), c.statuses);
    EXPECT_EQ(harness_.Client().TotalBytesReceived() - before, c.transferred);
    // Equal neighbours pass, but a lower value does not, even in the cases that throw away 300000
    // bytes and start over.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << "progress went back";
    // Calling back() on an empty vector is undefined, so this has to stop the test first.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    // Nothing partial is left beside the finished file.
    auto names = files::ListDirectory(files::Join(Utilities::SavePath(), "Video"));
    ASSERT_TRUE(names);
    for (const std::string& name : *names)
      EXPECT_NE(name.front(), '.') << name;
  }
}

TEST_F(DownloadResume, RetriesStopAtTheSettingAndClientErrorsAreNotRetried) {
  // The setting counts retries, not requests: 2 allows three requests in all.
  lumora::ScopedSettingOverride retries("DOWNLOAD_RETRY_COUNT", std::int64_t{2});
  struct Case {
    const char* what;
    const char* fault;
    size_t requests;
    const char* message;
  };
  // The 503 uses up the retries and ends with a general message. The 404 ends after one request
  // and passes on the reason.
  const Case cases[] = {{"always 503", "/v/*=503", 3, "Internet Failed"},
                        {"404", "/v/*=404", 1, "no such file on the server"}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lock(mutex_);
      statuses_.clear();
    }
    server_->SetFaults(Rules({{FaultKind::Fail, c.fault}}));
    const std::string url = server_->baseUrl() + "/v/clip.mp4?fail=" + std::to_string(++round);
    std::vector<std::pair<EFailureReason, std::string>> failures;
    manager_->GetVideo(nullptr, owner_,
                       [&](EFailureReason reason, const std::string& message) {
                         failures.emplace_back(reason, message);
                       },
                       nullptr, true, {url});
    ASSERT_TRUE(RunUntil([&] { return !failures.empty(); }));
    // The failure callback must come once for the whole download, not once for each refused
    // attempt.
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, EFailureReason::TECHNICAL);
    EXPECT_EQ(failures[0].second, c.message);
    EXPECT_EQ(Statuses().size(), c.requests);
    // A failed download must also leave the list of current ones, or the next round's would not be
    // alone there.
    EXPECT_TRUE(FileManager::CurrentDownloads().empty());
  }
}

TEST_F(DownloadResume, ARetryWaitsAsLongAsRetryAfterAsks) {
  // A route of the plain loopback server: busy once, with a wait, then the file.
  auto answers = std::make_shared<std::atomic<int>>(0);
  harness_.Server().SetHandler("/busy.mp4",
                               [answers](const httplib::Request&, httplib::Response& res) {
                                 // fetch_add returns the value from before the addition, so the
                                 // first request sees 0 and is refused, and later ones get the
                                 // file. The counter is atomic because handlers run on the
                                 // server's threads.
                                 if (answers->fetch_add(1) == 0) {
                                   res.status = 429;
                                   res.set_header("Retry-After", "7");
                                   res.set_content("slow down", "text/plain");
                                   return;
                                 }
                                 res.set_content("the video", "video/mp4");
                               });
  const std::string url = harness_.Server().Url("/busy.mp4");
  std::optional<PathList> paths;
  manager_->GetVideo([&](const std::optional<PathList>& got) { paths = got; }, owner_, nullptr,
                     nullptr, true, {url});
  auto first = FirstHttp();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(RunUntil([&] { return first->IsDone(); }));
  // The wait is measured from the end of the refused answer, on the engine's clock, not the wall
  // clock.
  const double refused = harness_.GetEngine().UnscaledTime();
  // The count reaches 2 when the second request arrives, which is the moment the wait ended.
  ASSERT_TRUE(RunUntil([&] { return answers->load() == 2; }));
  // The 0.05 leaves room for the time being read between loop steps.
  EXPECT_GE(harness_.GetEngine().UnscaledTime() - refused, 7.0 - 0.05);
  // The second request has only arrived so far; the file is read after the callback reports it
  // stored.
  ASSERT_TRUE(RunUntil([&] { return paths.has_value(); }));
  EXPECT_EQ(files::ReadFile(FileManager::GetFilePath(url)).value_or(""), "the video");
}

}  // namespace

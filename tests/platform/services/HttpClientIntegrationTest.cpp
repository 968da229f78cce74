/*
 * Runs the HTTP client against a loopback server that can throttle, cut, stall or redirect, so
 * failures come from real sockets without outside traffic. A request is started on the client, and
 * its end is handed over while the test calls Poll, or RunUntilDone, which waits up to a time
 * limit. A finished request keeps its status, body and error flags until it is released. Loops
 * that poll by hand carry a deadline, so a broken transfer fails a test instead of hanging it. The
 * last tests cover the blocking check, which needs no client object.
 */
#include <httplib.h>

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/core/IoActivity.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/http/HttpClient.h"
#include "platform/services/image/Image.h"
#include "platform/services/settings/Settings.h"
#include "support/LoopbackServer.h"
#include "support/SmallTmpfs.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

using test::LoopbackServer;
using test::RouteFaults;

// The bytes follow a fixed formula, and the i / 7 term breaks the 256-byte period that i * 131
// alone would have. Byte 7 is (917 + 1) & 0xff = 150. A piece lost, doubled or moved therefore
// shows up in a comparison.
std::string Pattern(size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i)
    out[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return out;
}

// A label longer than 63 characters cannot be put into a DNS query, so the resolver fails
// locally: the name does not resolve and no packet leaves the machine.
const std::string kUnresolvable = "http://" + std::string(70, 'q') + ".invalid/x";

// A port that was just free: a server bound it and went away.
int ClosedPort() {
  LoopbackServer probe;
  EXPECT_TRUE(probe.Start());
  const int port = probe.Port();
  probe.Stop();
  return port;
}

// Each test gets its own server and client. The settings are process-wide, so they are put back to
// their defaults after each test.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Start()); }
  void TearDown() override { Settings::Global().ResetToDefaults(); }

  LoopbackServer server_;
  HttpClient client_;  // declared after the server: destroyed first, closing its connections
};

TEST_F(HttpClientTest, TextGetCarriesUserAgentAndHoldsIoActivityOnlyWhileRunning) {
  server_.SetBody("/catalogue.json", R"({"v":1})", "application/json");
  EXPECT_FALSE(IoActivity::Busy());
  auto request = client_.Get(server_.Url("/catalogue.json?x=3"));
  // The end of a transfer is handed over while polling, so right after Get the request still
  // counts as running, however quick the server is.
  EXPECT_FALSE(request->IsDone());
  EXPECT_TRUE(IoActivity::Busy());
  EXPECT_EQ(client_.RunningCount(), 1);
  ASSERT_TRUE(client_.RunUntilDone(*request));
  EXPECT_FALSE(IoActivity::Busy());
  EXPECT_EQ(client_.RunningCount(), 0);

  EXPECT_TRUE(request->Succeeded()) << request->Error();
  EXPECT_EQ(request->StatusCode(), 200);
  EXPECT_EQ(request->Text(), R"({"v":1})");
  EXPECT_FLOAT_EQ(request->Progress(), 1.0f);
  auto records = server_.Requests();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].path, "/catalogue.json");
  EXPECT_EQ(records[0].query, "x=3");
  EXPECT_EQ(records[0].Header("user-agent"), std::string("Lumora/") + LUMORA_VERSION);
}

// A loopback listener that never accepts and whose queue is already full: the kernel
// drops further connection attempts, so a connect waits until its time-out.
struct FullListener {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int filler = socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
  FullListener() {
    // The zeroed address has port 0, so the kernel picks a free port at bind; getsockname writes
    // it back into addr, which the filler then connects to. With a backlog of 0 that one
    // connection fills the queue.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(listener, 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  }
  ~FullListener() {
    close(filler);
    close(listener);
  }
};

TEST_F(HttpClientTest, ConnectTimeOutComesFromTheSetting) {
  FullListener full;
  ScopedSettingOverride connect("HTTP_CONNECT_TIMEOUT", 0.5);
  auto request = client_.Get("http://127.0.0.1:" + std::to_string(full.port) + "/");
  // The limit of 10 s is far above the 0.5 s set for connecting, so the request's own time-out is
  // what ends it.
  ASSERT_TRUE(client_.RunUntilDone(*request, 10));
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_NE(request->Error().find("timed out"), std::string::npos) << request->Error();
}

TEST_F(HttpClientTest, ProgressRisesWithAKnownLengthAndStaysZeroWithoutOne) {
  const std::string body = Pattern(60000);
  server_.SetBody("/known", body);
  // 60000 bytes at 200000 bytes per second take about 0.3 s, long enough for many samples at waits
  // of 5 ms.
  server_.SetFaults("/known", RouteFaults{.bytesPerSecond = 200000});
  server_.SetHandler("/unknown", [](const httplib::Request&, httplib::Response& res) {
    // The counter is shared because the provider is called again for each chunk and may be copied.
    // Twenty chunks of 10 bytes go out and call 21 ends the body; with no announced length there
    // is no total to measure progress against.
    auto sent = std::make_shared<int>(0);
    res.set_chunked_content_provider("text/plain", [sent](size_t, httplib::DataSink& sink) {
      if (++*sent > 20) {
        sink.done();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return sink.write("0123456789", 10);
    });
  });

  auto known = client_.Get(server_.Url("/known"), DownloadKind::Bytes);
  auto unknown = client_.Get(server_.Url("/unknown"));
  std::vector<float> seen;
  bool unknownStayedZero = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((!known->IsDone() || !unknown->IsDone()) && std::chrono::steady_clock::now() < deadline) {
    client_.Poll();
    // Sampled before the end: on success progress becomes 1 even for a body of unknown length,
    // which would spoil the check for zero.
    if (!known->IsDone()) seen.push_back(known->Progress());
    if (!unknown->IsDone() && unknown->Progress() != 0.0f) unknownStayedZero = false;
    client_.Wait(5);
  }
  ASSERT_TRUE(known->Succeeded()) << known->Error();
  ASSERT_TRUE(unknown->Succeeded()) << unknown->Error();
  EXPECT_EQ(known->Bytes(), std::vector<std::uint8_t>(body.begin(), body.end()));
  EXPECT_EQ(unknown->Text().size(), 200u);
  EXPECT_TRUE(unknownStayedZero);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0.05f && p < 0.95f; }))
      << "no intermediate progress among " << seen.size() << " samples";
  EXPECT_FLOAT_EQ(known->Progress(), 1.0f);
  EXPECT_FLOAT_EQ(unknown->Progress(), 1.0f);
}

TEST_F(HttpClientTest, FailuresSetTheRightFlagAndText) {
  // Shortens the wait for the /stall case to about 1 s, well inside the 15 s given to each
  // request.
  ScopedSettingOverride stall("HTTP_STALL_TIMEOUT", 1.0);
  server_.SetBody("/cut", Pattern(100000));
  server_.SetFaults("/cut", RouteFaults{.dropAfterBytes = 30000});
  server_.SetBody("/stall", "never sent");
  server_.SetFaults("/stall", RouteFaults{.neverAnswer = true});
  server_.SetFaults("/boom", RouteFaults{.status = 500});
  server_.SetRedirect("/loop-a", "/loop-b");
  server_.SetRedirect("/loop-b", "/loop-a");
  server_.SetRedirect("/to-file", "file:///etc/hostname");

  // The expected outcome for one address. A network error and an HTTP error exclude each other: an
  // answer of 404 or 500 is an HTTP error, while a cut body or a refused redirect is a network
  // error that keeps the last status seen, 200 or 302. errorMentions may be a fragment: "onnect"
  // matches with a capital or a small c.
  struct Case {
    std::string url;
    bool networkError;
    long status;
    std::string errorMentions;
  };
  // The order matters: the checks after the loop pick /boom as entry 3 and /cut as entry 4.
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", true, 0, "onnect"},
      {kUnresolvable, true, 0, "resolve"},
      {server_.Url("/missing"), false, 404, "HTTP 404"},
      {server_.Url("/boom"), false, 500, "HTTP 500"},
      {server_.Url("/cut"), true, 200, ""},
      {server_.Url("/stall"), true, 0, "timed out"},
      {server_.Url("/loop-a"), true, 302, "redirect"},
      {server_.Url("/to-file"), true, 302, ""},
      {"file:///etc/hostname", true, 0, "only http and https"},
      {"", true, 0, "only http and https"},
      {"ftp://127.0.0.1/x", true, 0, "only http and https"},
  };
  std::vector<std::shared_ptr<HttpRequest>> requests;
  for (const Case& c : cases)
    requests.push_back(client_.Get(c.url));
  for (size_t i = 0; i < requests.size(); ++i) {
    const Case& c = cases[i];
    HttpRequest& r = *requests[i];
    ASSERT_TRUE(client_.RunUntilDone(r, 15)) << c.url;
    EXPECT_FALSE(r.Succeeded()) << c.url;
    EXPECT_EQ(r.IsNetworkError(), c.networkError) << c.url << ": " << r.Error();
    EXPECT_EQ(r.IsHttpError(), !c.networkError) << c.url;
    EXPECT_EQ(r.StatusCode(), c.status) << c.url << ": " << r.Error();
    EXPECT_FALSE(r.Error().empty()) << c.url;
    EXPECT_NE(r.Error().find(c.errorMentions), std::string::npos) << c.url << ": " << r.Error();
  }
  // The cut-off body got part of the way.
  EXPECT_GT(requests[4]->Progress(), 0.0f);
  EXPECT_LT(requests[4]->Progress(), 1.0f);
  // An HTTP error keeps the server's body for the caller.
  EXPECT_EQ(requests[3]->Text(), "status 500");
  // The loop costs six requests: the first one and the five redirects that may be followed.
  EXPECT_EQ(server_.RequestCount("/loop-a") + server_.RequestCount("/loop-b"), 6);
}

TEST_F(HttpClientTest, FileDownloadAppearsOnlyWhenCompleteAndChecked) {
  test::TempDir dir;
  const std::string body = Pattern(3 * 1024 * 1024 + 17);
  server_.SetBody("/video.mp4", body);
  server_.SetBody("/cut.mp4", body);
  // The connection drops after 1 MiB of a little over 3 MiB, so the transfer fails when part of
  // the file has already arrived.
  server_.SetFaults("/cut.mp4", RouteFaults{.dropAfterBytes = 1024 * 1024});

  auto ok = client_.Download(server_.Url("/video.mp4"), dir.File("video.mp4"));
  auto cut = client_.Download(server_.Url("/cut.mp4"), dir.File("cut.mp4"));
  auto missing = client_.Download(server_.Url("/nothing.mp4"), dir.File("nothing.mp4"));
  for (auto* r : {ok.get(), cut.get(), missing.get()})
    ASSERT_TRUE(client_.RunUntilDone(*r, 15)) << r->Url();

  // The file opens when the transfer gets its turn; a failure there is this device's.
  auto noFolder = client_.Download(server_.Url("/video.mp4"), dir.File("no/such/folder/v.mp4"));
  ASSERT_TRUE(client_.RunUntilDone(*noFolder));
  // A failure on this device sets both flags; IsLocalError tells it from a failure of the
  // connection, such as the cut download.
  EXPECT_TRUE(noFolder->IsNetworkError());
  EXPECT_TRUE(noFolder->IsLocalError());
  EXPECT_FALSE(cut->IsLocalError());
  EXPECT_NE(noFolder->Error().find("no/such/folder"), std::string::npos) << noFolder->Error();

  ASSERT_TRUE(ok->Succeeded()) << ok->Error();
  EXPECT_EQ(files::ReadFile(dir.File("video.mp4")).value(), body);
  EXPECT_TRUE(ok->Text().empty()) << "a file download is never held in memory";
  EXPECT_TRUE(cut->IsNetworkError());
  EXPECT_TRUE(missing->IsHttpError());
  // The listing shows that no temporary file is left, that the cut file did not get its name, and
  // that the 404 answer's body was not saved as a video.
  EXPECT_EQ(files::ListDirectory(dir.Path()).value(), std::vector<std::string>{"video.mp4"});
}

TEST_F(HttpClientTest, AbortWhileDownloadingStopsAtOnceAndLeavesNothing) {
  test::TempDir dir;
  server_.SetBody("/slow.mp4", Pattern(400000));
  // At this rate the body takes about 4 s, so the abort after 20000 bytes falls in the middle.
  server_.SetFaults("/slow.mp4", RouteFaults{.bytesPerSecond = 100000});
  auto request = client_.Download(server_.Url("/slow.mp4"), dir.File("slow.mp4"));
  int callbacks = 0;
  request->OnDone([&callbacks](HttpRequest& r) {
    ++callbacks;
    EXPECT_TRUE(r.WasAborted());
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (request->BytesReceived() < 20000 && std::chrono::steady_clock::now() < deadline) {
    client_.Poll();
    client_.Wait(5);
  }
  ASSERT_GE(request->BytesReceived(), 20000u);
  // Abort finishes the request inside the call: the callback has run and the client's count has
  // dropped before any further Poll. A later Poll or a second Abort must not call back again.
  request->Abort();
  EXPECT_TRUE(request->IsDone());
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_EQ(request->Error(), "aborted");
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(client_.RunningCount(), 0);
  EXPECT_FALSE(IoActivity::Busy());
  client_.Poll();
  request->Abort();
  EXPECT_EQ(callbacks, 1);
  // The network thread removes the temporary file as it lets the transfer go.
  for (int i = 0; i < 200 && !files::ListDirectory(dir.Path())->empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(files::ListDirectory(dir.Path())->empty());
}

TEST_F(HttpClientTest, ReleaseAbortsWithoutCallingBackAndFreesTheBody) {
  server_.SetBody("/done", "payload");
  server_.SetBody("/slow", Pattern(100000));
  server_.SetFaults("/slow", RouteFaults{.bytesPerSecond = 10000});
  auto done = client_.Get(server_.Url("/done"));
  ASSERT_TRUE(client_.RunUntilDone(*done));
  ASSERT_EQ(done->Text(), "payload");
  // On a finished request Release gives up the body. On a running one, as below, it also aborts,
  // but unlike Abort it does not run the callback.
  done->Release();
  EXPECT_TRUE(done->Text().empty());

  auto slow = client_.Get(server_.Url("/slow"));
  bool called = false;
  slow->OnDone([&called](HttpRequest&) { called = true; });
  client_.Poll();
  slow->Release();
  EXPECT_TRUE(slow->IsDone());
  EXPECT_TRUE(slow->WasAborted());
  EXPECT_FALSE(called);
  EXPECT_EQ(client_.RunningCount(), 0);
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToFive) {
  server_.SetBody("/final", "here");
  std::string previous = "/final";
  // Built from the back: hop5 leads to /final, hop4 to hop5, and so on to hop1. Starting at hop1
  // thus takes five redirects, the most allowed, and starting at hop0 takes six.
  for (int i = 5; i >= 1; --i) {
    const std::string hop = "/hop" + std::to_string(i);
    server_.SetRedirect(hop, previous);
    previous = hop;
  }
  server_.SetRedirect("/hop0", "/hop1");
  auto five = client_.Get(server_.Url("/hop1"));
  auto six = client_.Get(server_.Url("/hop0"));
  ASSERT_TRUE(client_.RunUntilDone(*five));
  ASSERT_TRUE(client_.RunUntilDone(*six));
  EXPECT_TRUE(five->Succeeded()) << five->Error();
  EXPECT_EQ(five->Text(), "here");
  EXPECT_TRUE(six->IsNetworkError());
}

TEST_F(HttpClientTest, ImageDownloadsAreDecodedAndBadOnesReportADecodeError) {
  Image picture;
  picture.width = 3;
  picture.height = 2;
  // Three by two pixels of four bytes each. The second row has low alpha values, such as 1, 2, 3
  // with alpha 4; multiplying colour by alpha would round these to 0, so equality shows that the
  // stored colours come back unchanged.
  picture.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0,  255, 255,
                  1,   2, 3, 4,   5, 6,   7, 8,   9, 10, 11,  12};
  server_.SetBody("/icon.png", EncodePng(picture).value(), "image/png");
  server_.SetBody("/fake.png", "<html>not an image</html>", "image/png");

  auto good = client_.Get(server_.Url("/icon.png"), DownloadKind::Image);
  auto bad = client_.Get(server_.Url("/fake.png"), DownloadKind::Image);
  ASSERT_TRUE(client_.RunUntilDone(*good));
  ASSERT_TRUE(client_.RunUntilDone(*bad));
  ASSERT_TRUE(good->Succeeded()) << good->Error();
  ASSERT_NE(good->GetImage(), nullptr);
  EXPECT_EQ(good->GetImage()->width, 3);
  EXPECT_EQ(good->GetImage()->rgba, picture.rgba);
  // The transfer itself went well, so neither of the other flags is set; the body, though labelled
  // image/png, failed to decode.
  EXPECT_TRUE(bad->IsDecodeError());
  EXPECT_FALSE(bad->IsNetworkError() || bad->IsHttpError());
  EXPECT_EQ(bad->GetImage(), nullptr);
  EXPECT_NE(bad->Error().find("not a PNG or JPEG"), std::string::npos);
}

TEST_F(HttpClientTest, AtMostEightConnectionsPerHostTheRestWaitAsRunning) {
  std::mutex mutex;
  std::condition_variable changed;
  int inFlight = 0, maxInFlight = 0;
  bool release = false;
  // Each handler call counts itself in and then holds its connection until the test sets release.
  // wait_for gives up the mutex while it waits, so other calls can count themselves, and its 10 s
  // limit lets the handlers end even when the test fails early.
  server_.SetHandler("/held", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mutex);
    maxInFlight = std::max(maxInFlight, ++inFlight);
    changed.notify_all();
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
    --inFlight;
    res.set_content("ok", "text/plain");
  });
  std::vector<std::shared_ptr<HttpRequest>> requests;
  for (int i = 0; i < 12; ++i)
    requests.push_back(client_.Get(server_.Url("/held?n=" + std::to_string(i))));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    client_.Poll();
    std::unique_lock lock(mutex);
    if (inFlight >= 8 || std::chrono::steady_clock::now() > deadline) break;
    // The mutex must be free during Wait, or the handlers could not raise inFlight.
    lock.unlock();
    client_.Wait(5);
  }
  // Give curl a few more turns: a ninth connection would show up now.
  for (int i = 0; i < 20; ++i) {
    client_.Poll();
    client_.Wait(5);
  }
  EXPECT_EQ(client_.RunningCount(), 12);
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(inFlight, 8);
    release = true;
  }
  changed.notify_all();
  for (auto& r : requests) {
    ASSERT_TRUE(client_.RunUntilDone(*r));
    EXPECT_TRUE(r->Succeeded()) << r->Error();
  }
  // The maximum is taken over the whole run, so it also covers the four requests that started
  // after the release.
  EXPECT_EQ(maxInFlight, 8);
}

TEST_F(HttpClientTest, CallbacksRunInsidePollAndMayStartMoreRequests) {
  server_.SetBody("/one", "1");
  server_.SetBody("/two", "2");
  std::shared_ptr<HttpRequest> second;
  std::vector<std::string> order;
  auto first = client_.Get(server_.Url("/one"));
  // The callback starts a request on the very client that is calling it, so the client must cope
  // with a new request in the middle of Poll.
  first->OnDone([&](HttpRequest& r) {
    order.push_back("first:" + r.Text());
    second = client_.Get(server_.Url("/two"));
    second->OnDone([&](HttpRequest& r2) { order.push_back("second:" + r2.Text()); });
  });
  ASSERT_TRUE(client_.RunUntilDone(*first));
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(client_.RunUntilDone(*second));
  EXPECT_EQ(order, (std::vector<std::string>{"first:1", "second:2"}));
  // A callback set on a finished request runs at once.
  bool late = false;
  first->OnDone([&late](HttpRequest&) { late = true; });
  EXPECT_TRUE(late);
}

TEST_F(HttpClientTest, FireAndForgetCompletesAndDestroyingTheClientAbortsTheRest) {
  server_.SetBody("/quick", "q");
  server_.SetBody("/slow", Pattern(100000));
  server_.SetFaults("/slow", RouteFaults{.bytesPerSecond = 10000});
  std::string got;
  // The test drops its pointer here; the client must keep the request alive until its callback has
  // run.
  client_.Get(server_.Url("/quick"))->OnDone([&got](HttpRequest& r) { got = r.Text(); });
  std::shared_ptr<HttpRequest> slow;
  {
    // The request outlives its client: the client's destructor ends the transfer and marks it
    // aborted, while the test's pointer keeps the object valid.
    HttpClient local;
    slow = local.Get(server_.Url("/slow"));
    local.Poll();
  }
  EXPECT_TRUE(slow->IsDone());
  EXPECT_TRUE(slow->WasAborted());
  slow->Abort();  // harmless once the client is gone
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (got.empty() && std::chrono::steady_clock::now() < deadline) {
    client_.Poll();
    client_.Wait(5);
  }
  EXPECT_EQ(got, "q");
}

TEST_F(HttpClientTest, FileDownloadOntoAFullDiskFailsWithDiskFull) {
  test::SmallTmpfs disk(256 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  // 2 MiB cannot fit on 256 KiB, so a write fails in mid-transfer; the partial file must go too.
  server_.SetBody("/big.mp4", Pattern(2 * 1024 * 1024));
  auto request = client_.Download(server_.Url("/big.mp4"), disk.Path() + "/big.mp4");
  ASSERT_TRUE(client_.RunUntilDone(*request, 15));
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_NE(request->Error().find("disk full"), std::string::npos) << request->Error();
  EXPECT_TRUE(files::ListDirectory(disk.Path())->empty());
}

TEST_F(HttpClientTest, PostSendsTheBodyWithItsContentType) {
  server_.SetHandler("/analytics", [](const httplib::Request& req, httplib::Response& res) {
    res.status = 201;
    res.set_content("got " + std::to_string(req.body.size()), "text/plain");
  });
  const std::string events = std::string(200000, 'e');  // large enough to skip curl's Expect
  auto request = client_.Post(server_.Url("/analytics?v=1"), events, "application/x-ndjson");
  ASSERT_TRUE(client_.RunUntilDone(*request));
  ASSERT_TRUE(request->Succeeded()) << request->Error();
  EXPECT_EQ(request->StatusCode(), 201);
  EXPECT_EQ(request->Text(), "got 200000");
  auto records = server_.Requests();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].method, "POST");
  EXPECT_EQ(records[0].body.size(), events.size());
  // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 200000 characters.
  EXPECT_TRUE(records[0].body == events);
  EXPECT_EQ(records[0].Header("content-type"), "application/x-ndjson");
  // curl can send Expect: 100-continue with a large body and then wait for the server's consent.
  // An absent header reads as an empty text here.
  EXPECT_EQ(records[0].Header("expect"), "");
}

TEST_F(HttpClientTest, HeadTellsTheLengthWithoutTheBody) {
  // A length over the cap on text bodies is still told: no body comes.
  ScopedSettingOverride cap{"HTTP_MAX_TEXT_BYTES", std::int64_t{1000}};
  server_.SetBody("/v/clip.mp4", Pattern(300000), "video/mp4");
  auto head = client_.Head(server_.Url("/v/clip.mp4"));
  ASSERT_TRUE(client_.RunUntilDone(*head));
  ASSERT_TRUE(head->Succeeded()) << head->Error();
  EXPECT_EQ(head->StatusCode(), 200);
  EXPECT_EQ(head->ContentLength(), std::optional<std::uint64_t>(300000));
  EXPECT_EQ(head->BytesReceived(), 0u);
  EXPECT_TRUE(head->Text().empty());
  auto records = server_.Requests();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].method, "HEAD");

  // A missing file is an HTTP error; a chunked answer announces no length.
  auto missing = client_.Head(server_.Url("/v/none.mp4"));
  ASSERT_TRUE(client_.RunUntilDone(*missing));
  EXPECT_TRUE(missing->IsHttpError());
  // A chunked answer carries no Content-Length, so the result must be nullopt and not 0.
  server_.SetHandler("/v/chunked", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("video/mp4", [](size_t, httplib::DataSink& sink) {
      sink.done();
      return true;
    });
  });
  auto chunked = client_.Head(server_.Url("/v/chunked"));
  ASSERT_TRUE(client_.RunUntilDone(*chunked));
  EXPECT_TRUE(chunked->Succeeded()) << chunked->Error();
  EXPECT_EQ(chunked->ContentLength(), std::nullopt);
}

// A self-signed certificate for 127.0.0.1, made in memory: no client trusts it.
struct SelfSignedTlsServer {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  X509* cert = X509_new();
  std::unique_ptr<httplib::SSLServer> server;
  std::thread thread;
  int port = 0;

  SelfSignedTlsServer() {
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago for an hour, so the dates cannot be the reason for a refusal. Issuer
    // and subject are the same name, which makes the certificate self-signed.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    server = std::make_unique<httplib::SSLServer>(cert, key);
    server->Get("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("secret", "text/plain");
    });
    // The port is bound before the thread starts, so it is known here; the loop then waits until
    // the server is running, so no client comes too early.
    port = server->bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server->listen_after_bind(); });
    while (!server->is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The order matters: stop ends listen_after_bind, the join waits for the thread, and then the
  // server goes before the certificate and key it was built with.
  ~SelfSignedTlsServer() {
    server->stop();
    thread.join();
    server.reset();
    X509_free(cert);
    EVP_PKEY_free(key);
  }
  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port) + "/"; }
};

TEST_F(HttpClientTest, TlsCertificatesAreVerified) {
  SelfSignedTlsServer tls;
  ASSERT_GT(tls.port, 0);
  auto request = client_.Get(tls.Url());
  ASSERT_TRUE(client_.RunUntilDone(*request));
  EXPECT_TRUE(request->IsNetworkError());
  EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();
  EXPECT_TRUE(request->Text().empty());
  // The blocking check is a separate entry point and must refuse the certificate as well.
  EXPECT_FALSE(HttpClient::CheckSync(tls.Url(), 2.0));
}

// --- The blocking connectivity check ---

TEST_F(HttpClientTest, ConnectivityCheckNeedsOnlyTheHeaders) {
  // The body would take far longer than the time-out: only a check that stops after the
  // headers succeeds.
  server_.SetBody("/page", Pattern(200000));
  // 200000 bytes at 20000 per second take 10 s, against a time-out of 2 s.
  server_.SetFaults("/page", RouteFaults{.bytesPerSecond = 20000});
  server_.SetRedirect("/moved", "/page");
  server_.SetBody("/empty", "");
  // A redirect is followed, so /moved reports the 200 of /page, and an empty body is no failure.
  for (const char* path : {"/page", "/moved", "/empty"}) {
    auto result = HttpClient::CheckSync(server_.Url(path), 2.0);
    ASSERT_TRUE(result) << path << ": " << result.message();
    EXPECT_EQ(result->status, 200) << path;
  }
}

TEST_F(HttpClientTest, ConnectivityCheckFailsOnEveryKindOfFault) {
  server_.SetFaults("/stall", RouteFaults{.neverAnswer = true});
  server_.SetFaults("/gone", RouteFaults{.status = 404});
  server_.SetRedirect("/loop", "/loop");
  // Here a 404 counts as a failure, like a refused connection or a text that is no URL, and each
  // must come with a message.
  const std::string bad[] = {
      "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/",
      kUnresolvable,
      server_.Url("/stall"),
      server_.Url("/gone"),
      server_.Url("/loop"),
      "",
      "not a url",
      "file:///etc/hostname",
  };
  for (const std::string& url : bad) {
    auto result = HttpClient::CheckSync(url, 0.5);
    EXPECT_FALSE(result) << url;
    if (!result) {
      EXPECT_FALSE(result.message().empty());
    }
  }
  // The default time-out comes from the setting.
  ScopedSettingOverride timeout("CONNECTIVITY_TIMEOUT", 0.3);
  // Called without a time-out, so the 0.3 s just set applies; /stall never answers, and the
  // time-out is what ends the call.
  EXPECT_FALSE(HttpClient::CheckSync(server_.Url("/stall")));
}

}  // namespace
}  // namespace lumora

// Bounds on what a server can make the client hold or wait for: a body cap per kind, an
// overall deadline per request, and the picture size limit, each ending as a normal
// failure.
#include <httplib.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/services/files/FileSystem.h"
#include "platform/services/http/HttpClient.h"
#include "platform/services/image/Image.h"
#include "platform/services/settings/Settings.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

using test::LoopbackServer;
using test::RouteFaults;

// Pairs a loopback server with a real client and adds a route whose body has no end. Members are
// destroyed in reverse order, so the client goes before the server it talks to and the directory
// it writes into. Settings are global, so they are put back after each test.
class HttpRequestLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    // A body that never ends, sent as fast as the client reads it.
    server_.SetHandler("/endless", [](const httplib::Request&, httplib::Response& res) {
      // Chunked transfer announces no length, so this route can only be caught by counting bytes
      // as they arrive. The provider never marks the body as done; it stops once a write fails
      // because the client has hung up.
      res.set_chunked_content_provider("application/octet-stream",
                                       [](size_t, httplib::DataSink& sink) {
                                         static const std::string block(16 * 1024, 'x');
                                         return sink.write(block.data(), block.size());
                                       });
    });
  }
  void TearDown() override { Settings::Global().ResetToDefaults(); }

  // Downloads share one target path, so a test that lets one succeed has to remove the file before
  // it can check for absence again.
  std::shared_ptr<HttpRequest> Start(DownloadKind kind, const std::string& path) {
    if (kind == DownloadKind::File) return client_.Download(server_.Url(path), dir_.File("file"));
    return client_.Get(server_.Url(path), kind);
  }

  test::TempDir dir_;
  LoopbackServer server_;
  HttpClient client_;
};

TEST_F(HttpRequestLimits, ABodyOverItsKindsCapFailsAsANetworkError) {
  struct Case {
    DownloadKind kind;
    std::string_view setting;
  };
  const Case cases[] = {{DownloadKind::Text, setting::kHttpMaxTextBytes},
                        {DownloadKind::Image, setting::kHttpMaxImageBytes},
                        {DownloadKind::File, setting::kHttpMaxFileBytes}};
  // 307200 bytes: well over the 65536 cap, and exactly the roomier limit set further down.
  server_.SetBody("/announced", std::string(300 * 1024, 'a'));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting));
    ScopedSettingOverride cap(std::string(c.setting), std::int64_t{64 * 1024});
    for (const char* path : {"/announced", "/endless"}) {
      SCOPED_TRACE(path);
      auto request = Start(c.kind, path);
      ASSERT_TRUE(client_.RunUntilDone(*request, 10));
      EXPECT_TRUE(request->IsNetworkError());
      EXPECT_NE(request->Error().find("limit of 65536"), std::string::npos) << request->Error();
      EXPECT_LE(request->Body().size(), 64u * 1024);
      EXPECT_FALSE(files::Exists(dir_.File("file")));
    }
    // What is within the cap still arrives whole.
    ScopedSettingOverride roomy(std::string(c.setting), std::int64_t{300 * 1024});
    // The limit now equals the body length, which pins the cap as inclusive.
    auto whole = Start(c.kind, "/announced");
    ASSERT_TRUE(client_.RunUntilDone(*whole, 10));
    // Only the network outcome is checked: a run of the letter a is not a picture, so the image
    // case can arrive whole and still not decode.
    EXPECT_FALSE(whole->IsNetworkError()) << whole->Error();
    if (c.kind == DownloadKind::File) {
      ASSERT_TRUE(files::DeleteFile(dir_.File("file")));
    }
  }
}

TEST_F(HttpRequestLimits, ATrickleThatNeverStallsEndsAtTheDeadline) {
  // Two bytes a second never trips the stall time-out, so only the deadline ends it.
  server_.SetBody("/slow.json", std::string(1000, ' '));
  // 1000 bytes at 2 a second would take 500 seconds, far past the 0.6 second deadline set below.
  server_.SetFaults("/slow.json", RouteFaults{.bytesPerSecond = 2});
  for (DownloadKind kind : {DownloadKind::Text, DownloadKind::File}) {
    ScopedSettingOverride deadline(
        std::string(kind == DownloadKind::File ? setting::kHttpDownloadDeadline
                                               : setting::kHttpRequestDeadline),
        0.6);
    auto request = Start(kind, "/slow.json");
    ASSERT_TRUE(client_.RunUntilDone(*request, 10));
    EXPECT_TRUE(request->IsNetworkError());
    EXPECT_NE(request->Error().find("timed out"), std::string::npos) << request->Error();
    EXPECT_FALSE(files::Exists(dir_.File("file")));
  }
}

TEST_F(HttpRequestLimits, APictureOverTheSizeLimitIsRefusedBeforeDecoding) {
  ScopedSettingOverride limit(std::string(setting::kImageMaxDimension), std::int64_t{64});
  // Each side is checked by itself: 100 x 8 is too wide, 8 x 65 is one pixel too tall, and 64 x 64
  // sits exactly on the limit and passes.
  server_.SetBody("/wide.png", EncodePng(Image(100, 8)).value(), "image/png");
  server_.SetBody("/tall.png", EncodePng(Image(8, 65)).value(), "image/png");
  server_.SetBody("/fits.png", EncodePng(Image(64, 64)).value(), "image/png");
  for (const char* path : {"/wide.png", "/tall.png"}) {
    SCOPED_TRACE(path);
    auto request = Start(DownloadKind::Image, path);
    ASSERT_TRUE(client_.RunUntilDone(*request));
    // The transfer itself succeeded, so the refusal counts as a decode error rather than a network
    // error.
    EXPECT_TRUE(request->IsDecodeError());
    EXPECT_EQ(request->GetImage(), nullptr);
    EXPECT_NE(request->Error().find("too large"), std::string::npos) << request->Error();
  }
  const auto caller = std::this_thread::get_id();
  std::thread::id calledOn;
  auto fits = Start(DownloadKind::Image, "/fits.png");
  // A default thread id matches no running thread, so the comparison below also fails if the
  // callback is not called.
  fits->OnDone([&](HttpRequest&) { calledOn = std::this_thread::get_id(); });
  ASSERT_TRUE(client_.RunUntilDone(*fits));
  ASSERT_TRUE(fits->Succeeded()) << fits->Error();
  EXPECT_EQ(fits->GetImage()->width, 64);
  EXPECT_TRUE(fits->Body().empty()) << "the encoded bytes are not kept beside the pixels";
  EXPECT_EQ(calledOn, caller) << "decoded elsewhere, delivered on the polling thread";
}

}  // namespace
}  // namespace lumora

// The content server against clients that mean harm: deep nesting, endless or slow
// request heads, and a message store it cannot read. It answers them and stays up for
// everyone else.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "contentserver/ContentServer.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

class HostileClients : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_.Path() + "/push");
    std::ofstream(root_.Path() + "/hello.txt") << "hello";
    ContentServerOptions options;
    options.root = root_.Path();
    // The limits are set low so that the tests reach them quickly: 16 KiB for a request head and
    // one second for reading a request.
    options.maxRequestHeadBytes = 16 * 1024;
    options.requestReadSeconds = 1;
    auto started = ContentServer::Start(std::move(options));
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
    // server_ without a null check.
    ASSERT_TRUE(started) << started.message();
    server_ = std::move(*started);
  }

  httplib::Client Client() {
    httplib::Client client(server_->host(), server_->port());
    // These time-outs turn a server that hangs into a failed request instead of a test that never
    // ends.
    client.set_read_timeout(5, 0);
    client.set_connection_timeout(5, 0);
    return client;
  }
  // The server still serves an ordinary request.
  void ExpectUp() {
    auto res = Client().Get("/hello.txt");
    ASSERT_TRUE(res) << "the server did not answer";
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "hello");
  }
  int Connect() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server_->port()));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    // A fatal assertion cannot be used in a function that returns a value, so a failed connect is
    // recorded and the descriptor is still returned.
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Limits each recv on this socket to five seconds, after which it returns -1; the slow-sender
    // test relies on this to tell an open connection from a closed one.
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return fd;
  }
  // A missing file reads as an empty string, so comparing with "" covers both a store never
  // created and one left empty.
  std::string Store(const std::string& topic) const {
    std::ifstream in(root_.Path() + "/push/" + topic + ".json", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Declared before the server, so the folder is deleted only after the server has been destroyed.
  test::TempDir root_;
  std::unique_ptr<ContentServer> server_;
};

TEST_F(HostileClients, DeeplyNestedBodiesAreRefusedAndStoresWrittenFlat) {
  // The brackets balance, so this is well-formed JSON and depth is the only reason to refuse it.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  const std::string deepMessage = R"({"data": {"k": "v"}, "x": )" + deep + "}";
  // The depth is placed in three spots: as the whole body, on a second line after a good one, and
  // in an extra field beside valid message data.
  const std::pair<const char*, std::string> posts[] = {
      {"/analytics", deep},
      {"/analytics", "{\"a\":1}\n" + deep},
      {"/push/topics/news/messages", deepMessage},
  };
  for (const auto& [path, body] : posts) {
    SCOPED_TRACE(path);
    auto res = Client().Post(path, body, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    EXPECT_NE(res->body.find("nested too deeply"), std::string::npos);
  }
  // A parser that recursed once per bracket could exhaust its stack and take the process down, so
  // an error answer alone is not enough.
  ExpectUp();
  EXPECT_EQ(Store("news"), "") << "nothing was stored";

  // Ordinary nesting still goes through, and the store is written without indentation.
  auto res = Client().Post("/push/topics/news/messages",
                           R"({"notification": {"title": "T"}, "data": {"promo": "x"}})",
                           "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 201);
  EXPECT_EQ(Store("news"), R"([{"data":{"promo":"x"},"id":1,"notification":{"title":"T"}}])"
                           "\n");
}

TEST_F(HostileClients, AStoreThatCannotBeReadIsNeitherReportedEmptyNorOverwritten) {
  // Beyond the size the server reads: sparse, so it costs no disk.
  const std::string path = root_.Path() + "/push/big.json";
  { std::ofstream(path) << "[]"; }
  fs::resize_file(path, 40u * 1024 * 1024);
  const auto before = fs::file_size(path);
  auto list = Client().Get("/push/topics/big/messages?after=0");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 500);
  // Adding a message to a store that cannot be read must fail as well; starting again from an
  // empty list would lose what the file holds.
  auto added = Client().Post("/push/topics/big/messages", "{}", "application/json");
  ASSERT_TRUE(added);
  EXPECT_EQ(added->status, 500);
  EXPECT_EQ(fs::file_size(path), before) << "the earlier messages were overwritten";
  // The refused write must not leave a temporary file beside the store either.
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(HostileClients, AnEndlessHeadIsCutOffAtItsCap) {
  const int fd = Connect();
  // The last header line is never finished, so the head has no end and only the size cap can stop
  // it.
  const std::string start = "GET /hello.txt HTTP/1.1\r\nHost: x\r\nX-Long: ";
  ASSERT_EQ(::send(fd, start.data(), start.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(start.size()));
  const std::string block(4096, 'a');
  size_t sent = 0;
  // The bound is far above the 16 KiB cap because socket buffers on both sides accept data the
  // server never reads; it only separates a cut connection from one read without limit.
  while (sent < 64u * 1024 * 1024) {
    // MSG_NOSIGNAL makes a send on a closed connection return an error; otherwise SIGPIPE would
    // end the whole test process.
    const ssize_t n = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  EXPECT_LT(sent, 64u * 1024 * 1024) << "the server kept reading an endless header";
  ::close(fd);
  ExpectUp();
}

TEST_F(HostileClients, SlowSendersLoseTheirConnectionsAndOthersAreStillServed) {
  // More slow senders than the server has workers, each sending a header line at a time.
  std::vector<int> slow;
  for (int i = 0; i < 40; ++i)
    slow.push_back(Connect());
  std::atomic<bool> stop{false};
  std::atomic<int> closedByServer{0};
  std::thread trickle([&] {
    std::vector<bool> open(slow.size(), true);
    // Forty rounds 250 ms apart go on for about ten seconds, well past the one-second read limit.
    for (int round = 0; round < 40 && !stop; ++round) {
      for (size_t i = 0; i < slow.size(); ++i) {
        if (!open[i]) continue;
        // A full line arrives about four times a second but the blank line that ends a head never
        // does, so a limit on the silence between reads would not catch these clients; the limit
        // has to cover the whole request.
        const std::string line = round == 0 ? "GET /hello.txt HTTP/1.1\r\n" : "X-Slow: 1\r\n";
        if (::send(slow[i], line.data(), line.size(), MSG_NOSIGNAL) <= 0) {
          open[i] = false;
          ++closedByServer;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  });
  // Gives the first round time to go out, so the ordinary request competes with connections that
  // are already busy.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ExpectUp();
  // Each slow connection is ended: a read sees the server close it.
  int ended = 0;
  for (int fd : slow) {
    char buffer[256];
    ssize_t n;
    // Skips any answer sent before the close, leaving n at 0 for an orderly close or -1 for an
    // error or time-out.
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
    }
    // A reset counts as closed too: it can replace the orderly close when the server ends a
    // connection with unread data. A time-out sets a different errno and is not counted.
    if (n == 0 || errno == ECONNRESET) ++ended;
  }
  stop = true;
  // The thread is joined before the descriptors are closed; otherwise it could send on a closed
  // number, or on one already reused.
  trickle.join();
  for (int fd : slow)
    ::close(fd);
  EXPECT_EQ(ended, 40);
}

TEST_F(HostileClients, SlowSendersAndClientsThatNeverReadDoNotDelayOthers) {
  // A file much larger than what the sockets' buffers hold, so each answer blocks its sender.
  {
    std::ofstream big(root_.Path() + "/big.bin", std::ios::binary);
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 16; ++i)
      big << block;
  }
  std::vector<int> stuck;
  for (int i = 0; i < 128; ++i) {
    const int fd = Connect();
    // A small receive buffer fills at once; nothing is ever read from it.
    const int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const std::string request = "GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_GT(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), 0);
    stuck.push_back(fd);
  }
  std::vector<int> slow;
  for (int i = 0; i < 60; ++i)
    slow.push_back(Connect());
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    for (int round = 0; !stop; ++round) {
      for (int fd : slow) {
        const std::string line = round == 0 ? "GET /hello.txt HTTP/1.1\r\n" : "X-Slow: 1\r\n";
        ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
      }
      for (int i = 0; i < 10 && !stop; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // With a fixed pool of 32 workers this waited for the write time-out of the stuck
  // answers; a second is the bound an ordinary request may wait.
  for (int attempt = 0; attempt < 3; ++attempt) {
    httplib::Client client(server_->host(), server_->port());
    client.set_connection_timeout(1, 0);
    client.set_read_timeout(1, 0);
    auto res = client.Get("/hello.txt");
    EXPECT_TRUE(res) << "an ordinary request waited behind the slow and stuck clients";
    if (!res) break;
    EXPECT_EQ(res->body, "hello");
  }
  stop = true;
  trickle.join();
  for (int fd : stuck)
    ::close(fd);
  for (int fd : slow)
    ::close(fd);
}

}  // namespace
}  // namespace lumora

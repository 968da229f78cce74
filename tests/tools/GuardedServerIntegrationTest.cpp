// The guarded connection loop and a server that stops while clients keep connections open.
#include "contentserver/GuardedServer.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

namespace lumora {
namespace {

// An idle kept-alive connection must not hold a stopping server. The keep-alive time is an
// hour, so a loop that waits it out makes this test hang past its time-out rather than pass.
TEST(GuardedServer, StopEndsIdleKeptAliveConnectionsAtOnce) {
  GuardedServer server;
  server.set_keep_alive_timeout(3600);
  server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("hello", "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread loop([&] { server.listen_after_bind(); });
  // Stopped on every way out, so a failed check cannot leave the loop running.
  struct Stopper {
    GuardedServer& server;
    std::thread& loop;
    ~Stopper() {
      server.stop();
      if (loop.joinable()) loop.join();
    }
  } stopper{server, loop};
  while (!server.is_running())
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  httplib::Client clients[] = {httplib::Client("127.0.0.1", port),
                               httplib::Client("127.0.0.1", port)};
  for (auto& client : clients) {
    client.set_keep_alive(true);
    auto res = client.Get("/hello");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "hello");
  }
  server.stop();
  loop.join();
  EXPECT_FALSE(server.is_running());
}

}  // namespace
}  // namespace lumora

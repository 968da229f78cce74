// The HTTP client's threads and what a finished file download hands over: workers that
// come with work and go without it, names a debugger shows, and the file's digest.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

#include "platform/services/files/FileDigest.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/http/HttpClient.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

// A repeatable body for a given size and seed. The i / 7 term breaks the 256-byte cycle that i *
// 131 alone would have, so shifted or repeated blocks are easier to notice.
std::string Pattern(size_t size, int seed) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i)
    out[i] = static_cast<char>((i * 131 + i / 7 + static_cast<size_t>(seed)) & 0xff);
  return out;
}

// The names of this process's threads.
std::multiset<std::string> ThreadNames() {
  std::multiset<std::string> names;
  // Linux keeps one folder per thread here, with the thread's name in its comm file.
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return names;
  while (dirent* entry = ::readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    // A thread may end between the listing and this open. The read then fails and an empty name is
    // added, which matches none of the names the tests look for.
    std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
    std::string name;
    std::getline(comm, name);
    names.insert(name);
  }
  ::closedir(tasks);
  return names;
}

// Polls every 10 ms. The condition is tried before the deadline, so one that already holds
// succeeds whatever the limit.
bool WaitFor(const std::function<bool()>& done, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(HttpSyncWorkers, StartWithWorkAreNamedAndEndWhenIdle) {
  test::LoopbackServer server;
  ASSERT_TRUE(server.Start());
  test::TempDir dir;
  // One idle second leaves time to read the worker names after the last download, yet lets the
  // workers end well within the 10-second waits.
  HttpClient client(/*syncIdleSeconds=*/1.0);
  EXPECT_EQ(client.ThreadCount(), 1);  // the network thread only
  // The thread names itself as it starts.
  EXPECT_TRUE(WaitFor([] { return ThreadNames().count("http-net") == 1; }, 10));
  EXPECT_EQ(ThreadNames().count("http-sync-0"), 0u);

  std::vector<std::shared_ptr<HttpRequest>> requests;
  for (int i = 0; i < 12; ++i) {
    const std::string path = "/f/" + std::to_string(i) + ".bin";
    server.SetBody(path, Pattern(20000, i));
    HttpOptions options;
    // Odd numbers are Synced and even ones Unsynced, so both settings are mixed in one run.
    options.durability = i % 2 ? FileDurability::Synced : FileDurability::Unsynced;
    requests.push_back(client.Download(server.Url(path), dir.File(std::to_string(i)), options));
  }
  for (const auto& request : requests)
    ASSERT_TRUE(client.RunUntilDone(*request));
  for (const auto& request : requests)
    EXPECT_TRUE(request->Succeeded()) << request->Error();
  // Copied once, so that begin and end below belong to the same set.
  const auto busy = ThreadNames();
  EXPECT_TRUE(std::any_of(busy.begin(), busy.end(),
                          [](const std::string& name) { return name.starts_with("http-sync-"); }));
  // The network thread, at most kMaxSyncWorkers workers, and the folder syncer.
  EXPECT_LE(client.ThreadCount(), 1 + HttpClient::kMaxSyncWorkers + 1);

  // Nothing more to do: the workers and the folder syncer end, the network thread stays.
  EXPECT_TRUE(WaitFor([&] { return client.ThreadCount() == 1; }, 10)) << client.ThreadCount();
  // The client's own count and the kernel's thread list are separate sources, so the names get
  // their own wait.
  EXPECT_TRUE(WaitFor(
      [] {
        const auto names = ThreadNames();
        return std::none_of(names.begin(), names.end(), [](const std::string& name) {
          return name.starts_with("http-sync-");
        });
      },
      10));

  // And come back for the next download.
  server.SetBody("/f/late.bin", Pattern(5000, 99));
  auto late = client.Download(server.Url("/f/late.bin"), dir.File("late"));
  ASSERT_TRUE(client.RunUntilDone(*late));
  EXPECT_TRUE(late->Succeeded()) << late->Error();
  EXPECT_EQ(files::ReadFile(dir.File("late")).value_or(""), Pattern(5000, 99));
}

TEST(HttpSyncWorkers, AFinishedDownloadHandsOverItsLengthAndChecksum) {
  test::LoopbackServer server;
  ASSERT_TRUE(server.Start());
  test::TempDir dir;
  HttpClient client;
  struct Case {
    const char* name;
    size_t size;
    FileDurability durability;
  };
  // The empty body must still produce a digest, with length 0. The large one is 3 MiB, and the
  // last takes the Synced path.
  const Case cases[] = {{"empty", 0, FileDurability::Unsynced},
                        {"small", 3000, FileDurability::Unsynced},
                        {"large", 3 << 20, FileDurability::Unsynced},
                        {"synced", 70000, FileDurability::Synced}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = Pattern(c.size, static_cast<int>(c.size));
    server.SetBody(std::string("/d/") + c.name, body);
    HttpOptions options;
    options.durability = c.durability;
    auto request = client.Download(server.Url(std::string("/d/") + c.name), dir.File(c.name),
                                   options);
    ASSERT_TRUE(client.RunUntilDone(*request, 30));
    ASSERT_TRUE(request->Succeeded()) << request->Error();
    // The digest is optional, so its presence is asserted before it is dereferenced. It is then
    // compared with the served body, and the file on disk is hashed again, so a correct digest
    // beside a wrongly written file would still fail.
    ASSERT_TRUE(request->FileDigest());
    EXPECT_EQ(*request->FileDigest(), files::DigestOf(body));
    EXPECT_EQ(files::DigestOfFile(dir.File(c.name)).value(), files::DigestOf(body));
  }
}

}  // namespace
}  // namespace lumora

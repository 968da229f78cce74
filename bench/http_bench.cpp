// Loopback download throughput of the HTTP client against the curl command, both fetching
// the same body from one in-process server into a file. Run the release preset:
//   build/release/bench/http_bench --benchmark_min_time=2
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "platform/services/files/FileSystem.h"
#include "platform/services/http/HttpClient.h"

extern char** environ;

namespace {

// 64 MiB, or 67,108,864 bytes. It sizes the served body and is also the figure behind the reported
// throughput, so both change together.
constexpr size_t kBodySize = 64 * 1024 * 1024;

struct Server {
  httplib::Server http;
  std::thread thread;
  int port = 0;
  std::string body = std::string(kBodySize, 'v');
  std::string dir;

  Server() {
    // The handler reads the body through the captured pointer, so the Server must not move while
    // it is listening.
    http.Get("/video.mp4", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "application/octet-stream");
    });
    // Binding happens before the thread starts, so the port number is known here; listening then
    // blocks inside the thread.
    port = http.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { http.listen_after_bind(); });
    while (!http.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/lumora-bench-XXXXXX";
    dir = mkdtemp(pattern);
  }
  ~Server() {
    // Stopping makes the listening call return, which lets the join finish. A thread still
    // joinable at its destruction would end the process.
    http.stop();
    thread.join();
    (void)lumora::files::DeleteDirectory(dir);
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/video.mp4"; }
};

// Built on the first call and shared by the three benchmarks, so server start-up falls outside
// their timed loops.
Server& TheServer() {
  static Server server;
  return server;
}

void BM_HttpClientDownloadToFile(benchmark::State& state) {
  Server& server = TheServer();
  lumora::HttpClient client;
  const std::string path = server.dir + "/client.mp4";
  for (auto _ : state) {
    auto request = client.Download(server.Url(), path);
    // The transfer is driven from this thread, alternating Poll and Wait until the request is
    // done.
    while (!request->IsDone()) {
      client.Poll();
      client.Wait(1);
    }
    if (!request->Succeeded()) state.SkipWithError(request->Error().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}
// Wall time is used because much of a transfer is spent waiting, which this thread's CPU time
// would leave out.
BENCHMARK(BM_HttpClientDownloadToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same transfer kept in memory: the difference to the file download is the cost of
// writing and syncing the file.
void BM_HttpClientDownloadToMemory(benchmark::State& state) {
  Server& server = TheServer();
  lumora::HttpClient client;
  for (auto _ : state) {
    auto request = client.Get(server.Url(), lumora::DownloadKind::Bytes);
    while (!request->IsDone()) {
      client.Poll();
      client.Wait(1);
    }
    if (!request->Succeeded()) state.SkipWithError(request->Error().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_HttpClientDownloadToMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration starts a new process, so the time includes launching and ending curl as well as
// the transfer.
void BM_CurlCommandDownloadToFile(benchmark::State& state) {
  Server& server = TheServer();
  const std::string path = server.dir + "/command.mp4";
  const std::string url = server.Url();
  for (auto _ : state) {
    const char* argv[] = {"curl", "-s", "-o", path.c_str(), url.c_str(), nullptr};
    pid_t pid = 0;
    // A non-zero result means no child was started, so the loop ends before waitpid could use the
    // pid.
    if (posix_spawnp(&pid, "curl", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("cannot start curl");
      break;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code has meaning only after a normal exit, so that is tested first; a curl killed
    // by a signal counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodySize));
}
BENCHMARK(BM_CurlCommandDownloadToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// lumora-content-server: serves a content folder on loopback for development, demos and
// tests. Prints "listening on http://HOST:PORT" once it accepts connections and runs
// until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <charconv>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contentserver/ContentServer.h"

namespace {

constexpr const char* kUsage =
    "usage: lumora-content-server --root DIR [options]\n"
    "A test and demo tool: it serves a content folder on loopback for development, demos and\n"
    "the test suite, with faults to inject. It is not meant to carry real traffic; publish a\n"
    "library on a stock web server instead (README: \"Publishing a library\").\n"
    "\n"
    "  --root DIR                  folder to serve (required)\n"
    "  --host HOST                 address to listen on (default 127.0.0.1)\n"
    "  --port PORT                 port; 0 picks a free one (default 0)\n"
    "  --analytics-file FILE       where POST /analytics appends (default "
    "DIR/analytics/received.jsonl)\n"
    "  --latency-ms [GLOB=]MS      wait before answering\n"
    "  --throttle-bps [GLOB=]BPS   send bodies at most this fast\n"
    "  --fail GLOB=STATUS          answer matching paths with this status\n"
    "  --drop-after-bytes [GLOB=]N close the connection after N bytes of body\n"
    "  --stall-after-bytes [GLOB=]N send N bytes of body, then nothing on an open connection\n"
    "  --change-etag GLOB          a new ETag on every response (the file seems to change)\n"
    "  --ignore-range GLOB         answer a Range request with the whole file and 200\n"
    "  --log-requests              one line per request on standard error\n"
    "Fault flags repeat; GLOB is matched against the decoded path, and the last match wins.\n";

// Reports a bad command line and hands back exit status 2, so that a caller can end with "return
// Usage(...)". A server that fails to start exits with 1 instead, which lets a script tell the two
// apart.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "lumora-content-server: %s\n", problem.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  lumora::ContentServerOptions options;
  bool logRequests = false;
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    if (flag == "--help" || flag == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (flag == "--log-requests") {
      logRequests = true;
      continue;
    }
    if (i + 1 >= args.size()) return Usage(flag + " needs a value");
    // The next argument is taken whatever it looks like, so a value may itself begin with dashes.
    const std::string& value = args[++i];
    // Stays empty for the plain options. The fault flags only set it, and share the one parse
    // after the chain.
    std::optional<lumora::FaultKind> kind;
    if (flag == "--root") {
      options.root = value;
    } else if (flag == "--host") {
      options.host = value;
    } else if (flag == "--port") {
      int port = -1;
      // from_chars accepts no leading space or plus sign, and the check that it stopped at the
      // very end refuses "80x". An empty value is an error, 65536 is out of range, and 0 passes
      // because it asks for a free port.
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (ec != std::errc() || end != value.data() + value.size() || port < 0 || port > 65535) {
        return Usage("--port: not a port: '" + value + "'");
      }
      options.port = port;
    } else if (flag == "--analytics-file") {
      options.analyticsFile = value;
    } else if (flag == "--latency-ms") {
      kind = lumora::FaultKind::Latency;
    } else if (flag == "--throttle-bps") {
      kind = lumora::FaultKind::Throttle;
    } else if (flag == "--fail") {
      kind = lumora::FaultKind::Fail;
    } else if (flag == "--drop-after-bytes") {
      kind = lumora::FaultKind::DropAfterBytes;
    } else if (flag == "--stall-after-bytes") {
      kind = lumora::FaultKind::StallAfterBytes;
    } else if (flag == "--change-etag") {
      kind = lumora::FaultKind::ChangeEtag;
    } else if (flag == "--ignore-range") {
      kind = lumora::FaultKind::IgnoreRange;
    } else {
      return Usage("unknown flag " + flag);
    }
    if (kind) {
      auto rule = lumora::FaultRules::Parse(*kind, value);
      if (!rule) return Usage(rule.message());
      // Rules are added in command-line order, and that order has meaning: when two of one kind
      // match a path, the later flag wins.
      options.faults.Add(std::move(*rule));
    }
  }
  // Checked only after the loop, since the flags may come in any order.
  if (options.root.empty()) return Usage("--root is required");

  // Signals are taken by sigwait below, never by a server thread, so block them before
  // any thread starts.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // New threads inherit this mask, which is why it has to be set before Start.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Without this, writing to a pipe or connection whose reader has gone would end the whole
  // process instead of returning an error.
  signal(SIGPIPE, SIG_IGN);

  auto server = lumora::ContentServer::Start(std::move(options));
  if (!server) {
    std::fprintf(stderr, "lumora-content-server: %s\n", server.message().c_str());
    return 1;
  }
  if (logRequests) {
    // Static, so that the lambda can use it without capturing anything and it outlives every call.
    static std::mutex stderrMutex;
    (*server)->SetRequestObserver([](const lumora::ServedRequest& r) {
      std::lock_guard lock(stderrMutex);
      std::fprintf(stderr, "%s %s %d\n", r.method.c_str(), r.target.c_str(), r.status);
    });
  }
  // The address comes from the running server rather than the options, because port 0 is only
  // settled once it listens. The flush matters when standard output is a pipe: the line would
  // otherwise sit in the buffer while a waiting parent sees nothing.
  std::printf("listening on %s\n", (*server)->baseUrl().c_str());
  std::fflush(stdout);

  int received = 0;
  // Needs both signals blocked, as they are above. One that arrived during start-up has stayed
  // pending and is taken here at once, so an early stop is not lost.
  sigwait(&stopSignals, &received);
  (*server)->Stop();
  return 0;
}

// LoopbackServer: an in-process HTTP server on 127.0.0.1 for tests, over cpp-httplib.
//
// Start() binds an ephemeral port on loopback only and serves on a background thread;
// Stop() (or the destructor) ends it, interrupting handlers that wait. Between the two,
// routes may be changed from the test thread at any time (every table is locked).
//
// What it serves, by exact path (a route key ending in '*' matches every path with that
// prefix; the longest key wins):
//   SetBody(path, bytes)        a fixed body, with Content-Length and Range support
//   SetHandler(path, fn)        any cpp-httplib handler
//   SetRedirect(path, target)   a 302 (or given status) to `target`
//   ServeDirectory(dir)         files under `dir` (Range support, no listing)
// GET (and HEAD, which gets GET's headers only) and POST reach the same routes; anything
// else is 404. Every request is recorded (method, path, query, headers, body) and counted
// per path.
//
// Faults, per route (SetFaults(path, faults)), applied to bodies and files:
//   latencySeconds     wait before the response headers
//   bytesPerSecond     throttle the body to this rate
//   status             answer with this status and a short text body instead
//   dropAfterBytes     announce the full length, send this many body bytes, then close
//   neverAnswer        accept the request and send nothing until Stop()
//
// Link PkgConfig::HTTPLIB (tests/support already does). Never bind anything but loopback.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace lumora::test {

struct RouteFaults {
  double latencySeconds = 0;
  std::uint64_t bytesPerSecond = 0;  // 0: unlimited
  int status = 0;                    // 0: the route's own status
  std::optional<std::uint64_t> dropAfterBytes = std::nullopt;
  bool neverAnswer = false;
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string query;                                  // the raw text after '?', empty when none
  std::string target;                                 // the request target as sent (not decoded)
  std::map<std::string, std::string> headers;         // names as sent; last value wins
  std::string body;                                   // what a POST sent
  std::string Header(const std::string& name) const;  // case-insensitive
};

class LoopbackServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Binds 127.0.0.1 on a free port and starts serving; false when it cannot bind.
  bool Start();
  void Stop();
  bool Running() const { return running_; }
  int Port() const { return port_; }
  // "http://127.0.0.1:<port>"
  std::string BaseUrl() const;
  // BaseUrl() + path (path starts with '/').
  std::string Url(const std::string& path) const;

  void SetBody(const std::string& path, std::string body,
               std::string contentType = "application/octet-stream");
  void SetHandler(const std::string& path, Handler handler);
  void SetRedirect(const std::string& path, const std::string& target, int status = 302);
  void ServeDirectory(const std::string& dir, const std::string& mount = "/");
  void RemoveRoute(const std::string& path);

  void SetFaults(const std::string& path, RouteFaults faults);
  void ClearFaults(const std::string& path);
  void ClearAllFaults();

  std::vector<RecordedRequest> Requests() const;
  int RequestCount(const std::string& path) const;
  int TotalRequests() const;
  void ClearRecords();

 private:
  struct Route;
  void Handle(const httplib::Request& req, httplib::Response& res);
  // Waits up to `seconds`, returning early (false) when the server stops.
  bool Sleep(double seconds);
  // Reads up to n bytes at offset into out; returns how many.
  using Reader = std::function<size_t(size_t offset, char* out, size_t n)>;
  void ServeBytes(httplib::Response& res, std::shared_ptr<const std::string> body,
                  const std::string& contentType, const RouteFaults& faults);
  void ServeFile(httplib::Response& res, const std::string& path, const RouteFaults& faults);
  void ServePaced(httplib::Response& res, size_t size, const std::string& contentType,
                  const RouteFaults& faults, Reader read);
  std::optional<RouteFaults> FaultsFor(const std::string& path) const;

  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  int port_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable stopSignal_;
  std::map<std::string, std::shared_ptr<Route>> routes_;
  std::map<std::string, RouteFaults> faults_;
  std::vector<std::pair<std::string, std::string>> directories_;  // mount, dir
  std::vector<RecordedRequest> requests_;
  std::map<std::string, int> counts_;
};

}  // namespace lumora::test

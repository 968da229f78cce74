/*
 * Answers HTTP requests from tables of routes, faults and directories, so a test can script both
 * good and failing replies. Start binds the port and runs the listener on its own thread, and the
 * library's pool threads call Handle for GET and POST requests. Handle records the request, copies
 * the matching route and faults under mutex_, and answers after releasing it. Throttled or cut-off
 * bodies go out through ServePaced. Delays and stalls wait on stopSignal_, which Stop raises
 * before it joins the listener thread.
 */
#include "support/LoopbackServer.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>

namespace lumora::test {

// What one path answers with. `kind` selects the fields that count: body and contentType for Body,
// handler for Handler, target and status for Redirect.
struct LoopbackServer::Route {
  enum class Kind { Body, Handler, Redirect } kind = Kind::Body;
  std::shared_ptr<const std::string> body;
  std::string contentType;
  Handler handler;
  std::string target;
  int status = 200;
};

namespace {

std::string Lower(std::string text) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char above 127 can be.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// The longest key of `table` that names `path` exactly or, ending in '*', as a prefix.
template <typename Map>
typename Map::const_iterator Match(const Map& table, const std::string& path) {
  auto best = table.end();
  size_t bestLength = 0;
  for (auto it = table.begin(); it != table.end(); ++it) {
    const std::string& key = it->first;
    bool matches = key == path;
    if (!matches && !key.empty() && key.back() == '*')
      matches = path.compare(0, key.size() - 1, key, 0, key.size() - 1) == 0;
    if (matches && (best == table.end() || key.size() > bestLength)) {
      best = it;
      bestLength = key.size();
    }
  }
  return best;
}

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
  const std::string wanted = Lower(name);
  // Compares lowered copies because the map keeps names as they were sent. An absent header and
  // one with an empty value both give an empty string.
  for (const auto& [key, value] : headers) {
    if (Lower(key) == wanted) return value;
  }
  return {};
}

LoopbackServer::LoopbackServer() = default;

// The serving threads use this object's mutex and tables, so they must be finished before the
// members are destroyed.
LoopbackServer::~LoopbackServer() {
  Stop();
}

bool LoopbackServer::Start() {
  if (running_) return true;
  // Cleared so that a server can be started again after Stop; otherwise every wait would end at
  // once with a 503.
  stopping_ = false;
  server_ = std::make_unique<httplib::Server>();
  // Enough workers that handlers told never to answer cannot starve the others.
  server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
  // In seconds. An idle kept-alive connection occupies a pool thread until this runs out.
  server_->set_keep_alive_timeout(1);
  // Without it, small answers on a kept-alive connection wait for delayed acknowledgements.
  server_->set_tcp_nodelay(true);
  auto handle = [this](const httplib::Request& req, httplib::Response& res) { Handle(req, res); };
  server_->Get(".*", handle);
  server_->Post(".*", handle);
  // Binding happens here, before the thread starts, so port_ is known and a failed bind can be
  // reported to the caller.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    server_.reset();
    return false;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Waits for the listener thread to report that it is running, so a true result means the server
  // accepts requests. The deadline keeps a listener that fails from hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  running_ = server_->is_running();
  return running_;
}

void LoopbackServer::Stop() {
  // Tests server_ rather than running_, so a second call, or one without Start, does nothing.
  if (!server_) return;
  {
    // The flag is atomic, yet it is set under the mutex: a waiter that has just found it false but
    // is not yet blocked would otherwise miss the notification and sleep on.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopSignal_.notify_all();
  server_->stop();
  if (thread_.joinable()) thread_.join();
  server_.reset();
  running_ = false;
}

std::string LoopbackServer::BaseUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

std::string LoopbackServer::Url(const std::string& path) const {
  return BaseUrl() + path;
}

void LoopbackServer::SetBody(const std::string& path, std::string body, std::string contentType) {
  auto route = std::make_shared<Route>();
  route->kind = Route::Kind::Body;
  route->body = std::make_shared<const std::string>(std::move(body));
  route->contentType = std::move(contentType);
  // The route is complete before the lock is taken. Replacing the map entry leaves requests that
  // already hold the old Route to finish with it.
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

void LoopbackServer::SetHandler(const std::string& path, Handler handler) {
  auto route = std::make_shared<Route>();
  route->kind = Route::Kind::Handler;
  route->handler = std::move(handler);
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

void LoopbackServer::SetRedirect(const std::string& path, const std::string& target, int status) {
  auto route = std::make_shared<Route>();
  route->kind = Route::Kind::Redirect;
  route->target = target;
  route->status = status;
  std::lock_guard lock(mutex_);
  routes_[path] = std::move(route);
}

void LoopbackServer::ServeDirectory(const std::string& dir, const std::string& mount) {
  std::lock_guard lock(mutex_);
  // Directories are tried in the order they were added, and only when no route matches the path.
  directories_.emplace_back(mount, dir);
}

void LoopbackServer::RemoveRoute(const std::string& path) {
  std::lock_guard lock(mutex_);
  routes_.erase(path);
}

void LoopbackServer::SetFaults(const std::string& path, RouteFaults faults) {
  std::lock_guard lock(mutex_);
  faults_[path] = faults;
}

void LoopbackServer::ClearFaults(const std::string& path) {
  std::lock_guard lock(mutex_);
  faults_.erase(path);
}

void LoopbackServer::ClearAllFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::vector<RecordedRequest> LoopbackServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int LoopbackServer::RequestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(path);
  return it == counts_.end() ? 0 : it->second;
}

int LoopbackServer::TotalRequests() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(requests_.size());
}

void LoopbackServer::ClearRecords() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  counts_.clear();
}

// Does not lock: the caller must hold mutex_, which is not recursive.
std::optional<RouteFaults> LoopbackServer::FaultsFor(const std::string& path) const {
  auto it = Match(faults_, path);
  if (it == faults_.end()) return std::nullopt;
  return it->second;
}

// Takes mutex_ itself, so it must not be called with the lock held. The wait releases the mutex,
// so other requests go on meanwhile.
bool LoopbackServer::Sleep(double seconds) {
  std::unique_lock lock(mutex_);
  return !stopSignal_.wait_for(lock, std::chrono::duration<double>(seconds),
                               [this] { return stopping_.load(); });
}

void LoopbackServer::Handle(const httplib::Request& req, httplib::Response& res) {
  // Recorded here rather than before routing, where a POST body is not read yet.
  RecordedRequest record;
  record.method = req.method;
  record.path = req.path;
  record.target = req.target;
  // Cuts at the first '?': "/a?x=1&y=2" gives "x=1&y=2".
  if (auto q = req.target.find('?'); q != std::string::npos)
    record.query = req.target.substr(q + 1);
  for (const auto& [name, value] : req.headers)
    record.headers[name] = value;
  record.body = req.body;
  {
    // Recorded before any fault applies, so a request that is delayed or never answered still
    // counts.
    std::lock_guard lock(mutex_);
    ++counts_[req.path];
    requests_.push_back(std::move(record));
  }
  std::shared_ptr<Route> route;
  RouteFaults faults;
  std::string filePath;
  {
    // The lock covers only the lookup. The copied shared_ptr keeps the route alive if it is
    // replaced or removed meanwhile, and a handler may call this server's locking methods without
    // deadlock.
    std::lock_guard lock(mutex_);
    if (auto it = Match(routes_, req.path); it != routes_.end()) route = it->second;
    if (auto f = FaultsFor(req.path)) faults = *f;
    if (!route) {
      for (const auto& [mount, dir] : directories_) {
        if (req.path.rfind(mount, 0) != 0) continue;
        std::string rest = req.path.substr(mount.size());
        // Only plain relative names: no way out of the served folder.
        if (rest.empty() || rest.find("..") != std::string::npos) continue;
        // With mount "/" the path "/a/b.txt" leaves "a/b.txt" and needs the slash added; with
        // mount "/media" the path "/media/x" leaves "/x" and does not.
        std::string candidate = dir + (rest.front() == '/' ? "" : "/") + rest;
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) {
          filePath = candidate;
          break;
        }
      }
    }
  }

  // Faults are tried in a fixed order: neverAnswer, then latency, then status. They come before
  // the 404, so they also work on a path that has no route.
  if (faults.neverAnswer) {
    std::unique_lock lock(mutex_);
    stopSignal_.wait(lock, [this] { return stopping_.load(); });
    res.status = 503;
    return;
  }
  if (faults.latencySeconds > 0 && !Sleep(faults.latencySeconds)) {
    res.status = 503;
    return;
  }
  if (faults.status != 0) {
    res.status = faults.status;
    ServeBytes(res, std::make_shared<const std::string>("status " + std::to_string(faults.status)),
               "text/plain", faults);
    return;
  }
  if (!route && filePath.empty()) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  if (!route) {
    ServeFile(res, filePath, faults);
    return;
  }
  switch (route->kind) {
    case Route::Kind::Body:
      ServeBytes(res, route->body, route->contentType, faults);
      return;
    case Route::Kind::Redirect:
      res.set_redirect(route->target, route->status);
      return;
    case Route::Kind::Handler:
      route->handler(req, res);
      // A plain body from a handler still gets the route's throttle and drop faults.
      if (!res.body.empty() && (faults.bytesPerSecond || faults.dropAfterBytes)) {
        // The body is moved out and served again through the paced path. A handler that sets its
        // own content provider leaves res.body empty and is not touched.
        auto body = std::make_shared<const std::string>(std::move(res.body));
        res.body.clear();
        std::string type = res.get_header_value("Content-Type");
        ServeBytes(res, body, type.empty() ? "application/octet-stream" : type, faults);
      }
      return;
  }
}

void LoopbackServer::ServePaced(httplib::Response& res, size_t size, const std::string& contentType,
                                const RouteFaults& faults, Reader read) {
  // Counts the bytes sent for this response, not the offset, so a range request is cut after that
  // many bytes of its own. It is shared because the provider is stored in a copyable
  // std::function.
  auto sent = std::make_shared<std::uint64_t>(0);
  res.set_content_provider(
      size, contentType,
      [this, faults, sent, read = std::move(read)](size_t offset, size_t length,
                                                   httplib::DataSink& sink) {
        // A throttled chunk is a twentieth of a second's worth: at 200000 bytes per second, 10000
        // bytes and then a 0.05 s sleep. Below 20 bytes per second the division gives 0, so one
        // byte is sent at a time.
        size_t chunk = std::min<size_t>(length, 64 * 1024);
        if (faults.bytesPerSecond)
          chunk = std::min<size_t>(chunk, std::max<std::uint64_t>(1, faults.bytesPerSecond / 20));
        // Tests whether a limit is set, not its value, so 0 drops the connection before any body
        // byte. With a limit of 100 on a 1000-byte body, the first call sends at most 100 bytes,
        // and once 100 are out the next call fails.
        if (faults.dropAfterBytes) {
          if (*sent >= *faults.dropAfterBytes) return false;  // closes the connection
          chunk = std::min<size_t>(chunk, *faults.dropAfterBytes - *sent);
        }
        std::string buffer(chunk, '\0');
        const size_t got = read(offset, buffer.data(), chunk);
        if (got == 0 || !sink.write(buffer.data(), got)) return false;
        *sent += got;
        if (faults.bytesPerSecond &&
            !Sleep(static_cast<double>(got) / static_cast<double>(faults.bytesPerSecond)))
          return false;
        return true;
      });
}

void LoopbackServer::ServeBytes(httplib::Response& res, std::shared_ptr<const std::string> body,
                                const std::string& contentType, const RouteFaults& faults) {
  if (!faults.bytesPerSecond && !faults.dropAfterBytes) {
    res.set_content(*body, contentType);
    return;
  }
  const size_t size = body->size();
  ServePaced(res, size, contentType, faults, [body](size_t offset, char* out, size_t n) {
    // Clamps to what is left: offset 8 in a 10-byte body yields at most 2 bytes.
    n = std::min(n, body->size() - std::min(offset, body->size()));
    std::copy_n(body->data() + offset, n, out);
    return n;
  });
}

void LoopbackServer::ServeFile(httplib::Response& res, const std::string& path,
                               const RouteFaults& faults) {
  auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
  file->seekg(0, std::ios::end);
  // A file that cannot be opened or measured gives -1 and so a 404, which covers one deleted since
  // Handle found it.
  const std::streamoff end = *file ? static_cast<std::streamoff>(file->tellg()) : -1;
  if (end < 0) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  const auto size = static_cast<size_t>(end);
  ServePaced(res, size, "application/octet-stream", faults,
             [file](size_t offset, char* out, size_t n) {
               // A read that ran past the end leaves the stream's fail bit set, and seekg would
               // then do nothing.
               file->clear();
               file->seekg(static_cast<std::streamoff>(offset));
               file->read(out, static_cast<std::streamsize>(n));
               return static_cast<size_t>(std::max<std::streamsize>(0, file->gcount()));
             });
}

}  // namespace lumora::test

// The main-thread API of the HTTP client: requests, delivery, and the connectivity check.
// The network thread is in HttpNetwork.cpp, the sync workers in HttpSyncWorkers.cpp.
#include "platform/services/http/HttpClient.h"

#include <algorithm>

#include "platform/core/FailureSwitch.h"
#include "platform/core/NumberRange.h"
#include "platform/services/http/HttpClientCore.h"
#include "platform/services/http/HttpPolicy.h"
#include "platform/services/settings/Settings.h"

namespace lumora {

using namespace http_internal;

// Reads the global settings, which are changed on the main thread, so call it there.
HttpLimits HttpLimits::For(DownloadKind kind) {
  const Settings& settings = Settings::Global();
  auto bytes = [&settings](std::string_view name) {
    // A negative setting becomes 0, which means no cap. Cast directly, -1 would turn into
    // 18446744073709551615.
    return static_cast<std::uint64_t>(std::max<std::int64_t>(0, settings.GetInt(name)));
  };
  switch (kind) {
    case DownloadKind::Text:
    case DownloadKind::Bytes:
      return {bytes(setting::kHttpMaxTextBytes), settings.GetFloat(setting::kHttpRequestDeadline)};
    case DownloadKind::Image:
      return {bytes(setting::kHttpMaxImageBytes), settings.GetFloat(setting::kHttpRequestDeadline)};
    case DownloadKind::File:
      return {bytes(setting::kHttpMaxFileBytes), settings.GetFloat(setting::kHttpDownloadDeadline)};
  }
  return {};
}

// --- HttpRequest ---

HttpRequest::HttpRequest(HttpClient* client, std::string url, DownloadKind kind,
                         std::string filePath, HttpOptions options)
    : client_(client),
      url_(std::move(url)),
      kind_(kind),
      filePath_(std::move(filePath)),
      options_(options),
      transfer_(std::make_unique<Transfer>()) {}

// Defined here because the header only declares Transfer, and the unique_ptr needs the complete
// type to delete it.
HttpRequest::~HttpRequest() = default;

// Success is tested first, so a finished request reports 1 even when no length was ever announced.
// Otherwise 300 bytes held of 1200 give 0.25. The two counters are loaded separately while the
// network thread may be writing them, and the result is capped at 1.
float HttpRequest::Progress() const {
  if (Succeeded()) return 1.0f;
  const std::uint64_t total = total_.load(std::memory_order_relaxed);
  if (total == 0) return 0.0f;
  const std::uint64_t held = held_.load(std::memory_order_relaxed);
  return std::min(1.0f, static_cast<float>(static_cast<double>(held) / static_cast<double>(total)));
}

std::vector<std::uint8_t> HttpRequest::Bytes() const {
  return std::vector<std::uint8_t>(body_.begin(), body_.end());
}

std::optional<lumora::Image> HttpRequest::TakeImage() {
  std::optional<lumora::Image> out = std::move(image_);
  // Moving out of an optional leaves it engaged with an emptied picture. The reset makes
  // GetImage() return null and a second call return nothing.
  image_.reset();
  return out;
}

// A callback set before completion replaces the earlier one. On a finished request it runs inside
// this call and is not stored, which is also how a caller hears of a request that Start refused.
void HttpRequest::OnDone(std::function<void(HttpRequest&)> callback) {
  if (done_) {
    if (callback) callback(*this);
    return;
  }
  onDone_ = std::move(callback);
}

// Leaves transfer_ alone, because the network thread may still be using it. Poll drops it when the
// request comes back through the finished list.
void HttpRequest::MarkAborted() {
  done_ = true;
  networkError_ = true;
  aborted_ = true;
  error_ = "aborted";
  activity_.reset();
}

// Marks the request done before the network thread hears of it, so a result that arrives in the
// meantime is skipped by Poll. A second call, or one on a delivered request, does nothing.
void HttpRequest::Abort() {
  if (done_ || !client_) return;
  HttpClient* client = client_;
  MarkAborted();
  abortRequested_ = true;
  // Taken before Forget removes the client's reference, which may be the last one. It keeps this
  // object alive until the callback below has returned.
  std::shared_ptr<HttpRequest> self;
  for (const auto& running : client->running_) {
    if (running.get() == this) self = running;
  }
  client->Forget(*this);
  if (self) {
    {
      std::lock_guard lock(client->core_->mutex);
      client->core_->aborts.push_back(self);
    }
    client->core_->Wake();
  }
  // Moved to a local first, so a callback that calls Release(), which clears onDone_, does not
  // destroy the function that is running.
  if (auto callback = std::move(onDone_)) callback(*this);
}

void HttpRequest::Release() {
  // The owner is letting go: it is not called back for its own release.
  onDone_ = nullptr;
  Abort();
  // The swap gives the body's memory back; clear() could keep the capacity.
  std::string().swap(body_);
  image_.reset();
}

// --- HttpClient ---

HttpClient::HttpClient(double syncIdleSeconds) : core_(std::make_shared<Core>()) {
  http::GlobalInit();
  core_->syncIdle = std::chrono::duration<double>(std::max(0.0, syncIdleSeconds));
  core_->multi = curl_multi_init();
  curl_multi_setopt(core_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
  Core* core = core_.get();
  // Started last, once the multi handle and the idle time are set. The plain pointer stays valid
  // because the destructor joins this thread before core_ is let go.
  core_->network = std::thread([core] { core->RunNetwork(); });
}

// The order matters: the network thread is joined first, then the sync workers are stopped, and
// only then is the multi handle that the network thread drove freed.
HttpClient::~HttpClient() {
  {
    std::lock_guard lock(core_->mutex);
    core_->stopping = true;
  }
  core_->Wake();
  core_->network.join();
  // Files already complete are still made durable and put in place.
  core_->StopSyncWorkers();
  curl_multi_cleanup(core_->multi);
  // Whatever was not delivered is aborted without callbacks: its owners are going away too.
  auto running = std::move(running_);
  for (auto& request : running) {
    request->onDone_ = nullptr;
    if (!request->done_) request->MarkAborted();
    // Callers may hold the request longer than the client lives; it must not keep a pointer to the
    // client.
    request->client_ = nullptr;
  }
}

HttpClient& HttpClient::Shared() {
  // NOTE: never destroyed, so requests finishing during static destruction stay safe.
  static HttpClient* client = new HttpClient();
  return *client;
}

std::string HttpClient::UserAgent() {
  return std::string("Lumora/") + LUMORA_VERSION;
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url, DownloadKind kind,
                                             HttpOptions options) {
  // There is no target path here, so a File request is kept in memory and gets the limits of
  // Bytes.
  if (kind == DownloadKind::File) kind = DownloadKind::Bytes;
  return Start(std::shared_ptr<HttpRequest>(new HttpRequest(this, url, kind, {}, options)));
}

std::shared_ptr<HttpRequest> HttpClient::Download(const std::string& url, const std::string& path,
                                                  HttpOptions options) {
  return Start(
      std::shared_ptr<HttpRequest>(new HttpRequest(this, url, DownloadKind::File, path, options)));
}

std::shared_ptr<HttpRequest> HttpClient::Head(const std::string& url) {
  // No body comes, so the length it announces is what was asked for, not over a cap.
  HttpLimits limits = HttpLimits::For(DownloadKind::Text);
  limits.maxBodyBytes = 0;
  HttpOptions options;
  // Limits set in the options keep Start from applying the settings' body cap.
  options.limits = limits;
  std::shared_ptr<HttpRequest> request(new HttpRequest(this, url, DownloadKind::Text, {}, options));
  request->headOnly_ = true;
  return Start(std::move(request));
}

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, std::string body,
                                              const std::string& contentType, DownloadKind kind) {
  if (kind != DownloadKind::Bytes) kind = DownloadKind::Text;
  std::shared_ptr<HttpRequest> request(new HttpRequest(this, url, kind, {}, {}));
  request->postBody_ = std::move(body);
  request->contentType_ = contentType;
  return Start(std::move(request));
}

// A refused request comes back already done and never enters running_, so Poll will not deliver
// it. The caller sees it through IsDone(), or through OnDone, which then calls at once.
std::shared_ptr<HttpRequest> HttpClient::Start(std::shared_ptr<HttpRequest> request) {
  HttpRequest& r = *request;
  if (FailureSwitch::ShouldFail("request " + r.url_)) {
    r.done_ = true;
    r.networkError_ = true;
    r.error_ = "injected failure: no connection";
    return request;
  }
  if (!http::IsHttpUrl(r.url_)) {
    r.done_ = true;
    r.networkError_ = true;
    r.error_ = "unsupported address '" + r.url_ + "': only http and https are fetched";
    return request;
  }
  // Read here, on the main thread, where the settings are changed.
  const Settings& settings = Settings::Global();
  r.transfer_->core = core_.get();
  r.transfer_->connectTimeout = settings.GetFloat(setting::kHttpConnectTimeout);
  r.transfer_->stallTimeout = settings.GetFloat(setting::kHttpStallTimeout);
  // Limits in the options replace the settings' limits as a whole: setting only maxBodyBytes
  // leaves the deadline at 0, which is none.
  r.transfer_->limits = r.options_.limits.value_or(HttpLimits::For(r.kind_));
  r.activity_.emplace();
  running_.push_back(request);
  {
    // The transfer's fields are filled in before this point; handing the request over under the
    // lock makes them visible to the network thread.
    std::lock_guard lock(core_->mutex);
    core_->incoming.push_back(request);
  }
  core_->Wake();
  return request;
}

void HttpClient::Poll() {
  std::vector<std::shared_ptr<HttpRequest>> finished;
  {
    std::lock_guard lock(core_->mutex);
    if (core_->finished.empty()) return;
    // Swapping keeps the lock short and releases it before any callback runs. Callbacks may call
    // Get or Abort, which lock the same mutex.
    finished.swap(core_->finished);
  }
  std::vector<std::shared_ptr<HttpRequest>> delivered;
  for (auto& request : finished) {
    // An aborted request was told at once; its transfer is simply let go.
    if (request->done_) {
      request->transfer_.reset();
      continue;
    }
    Deliver(*request);
    delivered.push_back(std::move(request));
  }
  // Callbacks run after the bookkeeping, so they may start or abort other requests.
  for (auto& request : delivered) {
    // An earlier callback in this batch may have released this request; its onDone_ is then empty
    // and nothing is called.
    if (auto callback = std::move(request->onDone_)) callback(*request);
  }
}

// The caller must hold its own reference, since Forget may drop the client's last one. Everything
// needed from the transfer is taken before it is reset, as `t` refers into it.
void HttpClient::Deliver(HttpRequest& r) {
  HttpRequest::Transfer& t = *r.transfer_;
  r.status_ = t.status;
  r.responseType_ = std::move(t.contentType);
  r.retryAfter_ = t.retryAfter;
  r.contentLength_ = t.contentLength;
  r.resumedFrom_ = t.resumedFrom;
  r.networkError_ = t.networkError;
  r.localError_ = t.localError;
  r.httpError_ = t.httpError;
  r.decodeError_ = t.decodeError;
  r.mayRetry_ = t.mayRetry;
  r.error_ = std::move(t.error);
  r.body_ = std::move(t.body);
  r.image_ = std::move(t.image);
  r.fileDigest_ = t.fileDigest;
  r.done_ = true;
  r.activity_.reset();
  r.transfer_.reset();
  Forget(r);
}

void HttpClient::Forget(const HttpRequest& request) {
  running_.erase(std::remove_if(running_.begin(), running_.end(),
                                [&request](const auto& p) { return p.get() == &request; }),
                 running_.end());
}

void HttpClient::Wait(int timeoutMs) {
  if (running_.empty()) return;
  std::unique_lock lock(core_->mutex);
  // The condition is checked before sleeping, so a result that is already waiting returns at once.
  core_->readyToDeliver.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [this] { return !core_->finished.empty(); });
}

// Other requests that finish meanwhile are delivered too, callbacks included. The deadline is
// checked before polling, so a time-out of 0 returns false without a Poll unless the request is
// already done. Waiting in 10 ms slices keeps the deadline checked.
bool HttpClient::RunUntilDone(const HttpRequest& request, double timeoutSeconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + SecondsToDuration(timeoutSeconds);
  while (!request.IsDone()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Poll();
    if (!request.IsDone()) Wait(10);
  }
  return true;
}

int HttpClient::ThreadCount() const {
  return 1 + core_->threads.load();
}

std::uint64_t HttpClient::TotalBytesReceived() const {
  return core_->totalReceived.load(std::memory_order_relaxed);
}

// --- Connectivity check ---

Result<HttpCheckResult> HttpClient::CheckSync(const std::string& url,
                                              std::optional<double> timeoutSeconds) {
  http::BlockingCall call;
  call.url = url;
  call.headersOnly = true;
  call.totalTimeout =
      timeoutSeconds ? *timeoutSeconds : Settings::Global().GetFloat(setting::kConnectivityTimeout);
  // Connecting may use the whole time allowed, in place of the connect time-out that ordinary
  // requests take from the settings.
  call.connectTimeout = call.totalTimeout;
  auto answer = http::PerformBlocking(call);
  if (!answer) return Error{answer.message()};
  if (answer->status >= 400) return Error{"HTTP " + std::to_string(answer->status)};
  if (answer->status == 0) return Error{"no response"};
  return HttpCheckResult{answer->status};
}

}  // namespace lumora

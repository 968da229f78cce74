#include "platform/services/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/core/FailureSwitch.h"
#include "platform/core/Log.h"
#include "platform/core/NumberRange.h"
#include "platform/services/settings/Settings.h"

namespace lumora {
namespace {

constexpr long kReceiveBuffer = 128 * 1024;
constexpr long kMaxRedirects = 5;
constexpr long kMaxHostConnections = 8;
// An HTTP error body of a file download is kept in memory for the error text, up to this.
constexpr size_t kMaxErrorBody = 64 * 1024;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsHttpUrl(const std::string& url) {
  auto startsWith = [&url](const char* prefix) {
    const size_t n = std::char_traits<char>::length(prefix);
    if (url.size() <= n) return false;
    for (size_t i = 0; i < n; ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    }
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}


// The policy every easy handle shares (asynchronous or blocking).
void ApplyPolicy(CURL* easy, const std::string& url, char* errorBuffer) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  static const std::string agent = HttpClient::UserAgent();
  curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
}

std::string TransportError(int code, const char* buffer) {
  std::string text = buffer && buffer[0] ? buffer : curl_easy_strerror(static_cast<CURLcode>(code));
  if (code == CURLE_OPERATION_TIMEDOUT) return "timed out: " + text;
  return text;
}

}  // namespace

// --- Limits and decoding ---

HttpLimits HttpLimits::For(DownloadKind kind) {
  const Settings& settings = Settings::Global();
  auto bytes = [&settings](std::string_view name) {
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

// A picture being decoded on its own thread, which shares this with the request.
struct HttpRequest::Decoding {
  std::string bytes;
  std::optional<Result<lumora::Image>> result;
  std::atomic<bool> done{false};
};

// --- HttpRequest ---

HttpRequest::HttpRequest(HttpClient* client, std::string url, DownloadKind kind,
                         std::string filePath)
    : client_(client), url_(std::move(url)), kind_(kind), filePath_(std::move(filePath)) {}

HttpRequest::~HttpRequest() {
  if (client_ && easy_) client_->Detach(*this);
}

float HttpRequest::Progress() const {
  if (Succeeded()) return 1.0f;
  if (total_ == 0) return 0.0f;
  return std::min(1.0f,
                  static_cast<float>(static_cast<double>(received_) / static_cast<double>(total_)));
}

std::vector<std::uint8_t> HttpRequest::Bytes() const {
  return std::vector<std::uint8_t>(body_.begin(), body_.end());
}

std::optional<lumora::Image> HttpRequest::TakeImage() {
  std::optional<lumora::Image> out = std::move(image_);
  image_.reset();
  return out;
}

bool HttpRequest::OverLimits() {
  const auto now = std::chrono::steady_clock::now();
  if (!movingSince_) movingSince_ = now;
  if (limits_.maxBodyBytes > 0 && total_ > limits_.maxBodyBytes) {
    limitError_ = "the answer announces " + std::to_string(total_) + " bytes, over the limit of " +
                  std::to_string(limits_.maxBodyBytes);
    return true;
  }
  if (limits_.deadlineSeconds > 0 &&
      now - *movingSince_ > SecondsToDuration(limits_.deadlineSeconds)) {
    std::ostringstream text;
    text << "timed out: no whole answer within " << limits_.deadlineSeconds << " s";
    limitError_ = text.str();
    return true;
  }
  return false;
}

void HttpRequest::OnDone(std::function<void(HttpRequest&)> callback) {
  if (done_) {
    if (callback) callback(*this);
    return;
  }
  onDone_ = std::move(callback);
}

void HttpRequest::Abort() {
  if (done_ || !client_) return;
  client_->FinishWithError(*this, "aborted", /*aborted=*/true);
}

void HttpRequest::Release() {
  // The owner is letting go: it is not called back for its own release.
  onDone_ = nullptr;
  Abort();
  std::string().swap(body_);
  image_.reset();
}

// --- HttpClient ---

HttpClient::HttpClient() {
  GlobalInit();
  multi_ = curl_multi_init();
  curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
}

HttpClient::~HttpClient() {
  // Whatever still runs is aborted without callbacks: their owners are going away too.
  auto running = std::move(running_);
  running.insert(running.end(), decoding_.begin(), decoding_.end());
  decoding_.clear();
  for (auto& request : running) {
    request->onDone_ = nullptr;
    if (!request->done_) FinishWithError(*request, "aborted", /*aborted=*/true);
    request->client_ = nullptr;
  }
  curl_multi_cleanup(multi_);
}

HttpClient& HttpClient::Shared() {
  // NOTE: never destroyed, so requests finishing during static destruction stay safe.
  static HttpClient* client = new HttpClient();
  return *client;
}

std::string HttpClient::UserAgent() {
  return std::string("Lumora/") + LUMORA_VERSION;
}

std::shared_ptr<HttpRequest> HttpClient::Get(const std::string& url, DownloadKind kind) {
  return Start(std::shared_ptr<HttpRequest>(new HttpRequest(this, url, kind, {})));
}

std::shared_ptr<HttpRequest> HttpClient::Download(const std::string& url, const std::string& path) {
  return Start(std::shared_ptr<HttpRequest>(new HttpRequest(this, url, DownloadKind::File, path)));
}

std::shared_ptr<HttpRequest> HttpClient::Post(const std::string& url, std::string body,
                                              const std::string& contentType, DownloadKind kind) {
  if (kind != DownloadKind::Bytes) kind = DownloadKind::Text;
  std::shared_ptr<HttpRequest> request(new HttpRequest(this, url, kind, {}));
  request->postBody_ = std::move(body);
  request->contentType_ = contentType;
  return Start(std::move(request));
}

std::shared_ptr<HttpRequest> HttpClient::Start(std::shared_ptr<HttpRequest> request) {
  HttpRequest& r = *request;
  if (FailureSwitch::ShouldFail("request " + r.url_)) {
    r.done_ = true;
    r.networkError_ = true;
    r.error_ = "injected failure: no connection";
    return request;
  }
  if (!IsHttpUrl(r.url_)) {
    r.done_ = true;
    r.networkError_ = true;
    r.error_ = "unsupported address '" + r.url_ + "': only http and https are fetched";
    return request;
  }
  if (r.kind_ == DownloadKind::File) {
    auto writer = files::AtomicFileWriter::Open(r.filePath_);
    if (!writer) {
      r.done_ = true;
      r.networkError_ = true;
      r.error_ = writer.message();
      return request;
    }
    r.file_.emplace(std::move(*writer));
  }

  CURL* easy = curl_easy_init();
  r.easy_ = easy;
  ApplyPolicy(easy, r.url_, r.curlError_);
  const Settings& settings = Settings::Global();
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   SecondsToMilliseconds(settings.GetFloat(setting::kHttpConnectTimeout)));
  const double stall = settings.GetFloat(setting::kHttpStallTimeout);
  if (stall > 0) {
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>(std::ceil(ClampSeconds(stall)))));
  }
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  if (r.postBody_) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(r.postBody_->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.postBody_->data());
    curl_slist* headers = nullptr;
    if (!r.contentType_.empty())
      headers = curl_slist_append(headers, ("Content-Type: " + r.contentType_).c_str());
    // No "Expect: 100-continue" round trip for large bodies.
    headers = curl_slist_append(headers, "Expect:");
    r.headers_ = headers;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  }
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &r);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(
      easy, CURLOPT_WRITEFUNCTION,
      +[](char* data, size_t size, size_t count, void* user) -> size_t {
        auto& req = *static_cast<HttpRequest*>(user);
        const size_t n = size * count;
        if (req.limits_.maxBodyBytes > 0 && req.bodyBytes_ + n > req.limits_.maxBodyBytes) {
          req.limitError_ = "the answer is larger than the limit of " +
                            std::to_string(req.limits_.maxBodyBytes) + " bytes";
          return 0;
        }
        req.bodyBytes_ += n;
        long status = 0;
        curl_easy_getinfo(static_cast<CURL*>(req.easy_), CURLINFO_RESPONSE_CODE, &status);
        if (req.file_ && status < 400) {
          if (Status s = req.file_->Append(data, n); !s) {
            req.fileError_ = s.message();
            return 0;  // stops the transfer with a write error
          }
          return n;
        }
        if (req.file_ && req.body_.size() + n > kMaxErrorBody) return n;
        req.body_.append(data, n);
        return n;
      });
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &r);
  curl_easy_setopt(
      easy, CURLOPT_XFERINFOFUNCTION,
      +[](void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) -> int {
        auto& req = *static_cast<HttpRequest*>(user);
        req.total_ = total > 0 ? static_cast<std::uint64_t>(total) : 0;
        req.received_ = now > 0 ? static_cast<std::uint64_t>(now) : 0;
        return req.OverLimits() ? 1 : 0;  // non-zero ends the transfer
      });
  r.limits_ = HttpLimits::For(r.kind_);
  r.activity_.emplace();
  running_.push_back(request);
  curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
  return request;
}

void HttpClient::Poll() {
  if (running_.empty() && decoding_.empty()) return;
  std::vector<std::shared_ptr<HttpRequest>> finished;
  FinishDecoded(finished);
  int stillRunning = 0;
  if (!running_.empty()) curl_multi_perform(static_cast<CURLM*>(multi_), &stillRunning);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(static_cast<CURLM*>(multi_), &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    HttpRequest* r = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &r);
    if (!r) continue;
    const int code = msg->data.result;
    auto it =
        std::find_if(running_.begin(), running_.end(), [r](const auto& p) { return p.get() == r; });
    if (it == running_.end()) continue;
    std::shared_ptr<HttpRequest> request = *it;
    Finish(*r, code);
    if (r->kind_ == DownloadKind::Image && r->Succeeded()) {
      StartDecoding(request);
    } else {
      finished.push_back(std::move(request));
    }
  }
  // Callbacks run after the bookkeeping, so they may start or abort other requests.
  for (auto& request : finished) {
    if (auto callback = std::move(request->onDone_)) callback(*request);
  }
}

void HttpClient::Wait(int timeoutMs) {
  if (running_.empty()) {
    if (!decoding_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, timeoutMs, nullptr);
}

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

void HttpClient::Detach(HttpRequest& request) {
  if (request.easy_) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), static_cast<CURL*>(request.easy_));
    curl_easy_cleanup(static_cast<CURL*>(request.easy_));
    request.easy_ = nullptr;
  }
  if (request.headers_) {
    curl_slist_free_all(static_cast<curl_slist*>(request.headers_));
    request.headers_ = nullptr;
  }
  request.activity_.reset();
  running_.erase(std::remove_if(running_.begin(), running_.end(),
                                [&request](const auto& p) { return p.get() == &request; }),
                 running_.end());
}

void HttpClient::Finish(HttpRequest& r, int code) {
  curl_easy_getinfo(static_cast<CURL*>(r.easy_), CURLINFO_RESPONSE_CODE, &r.status_);
  const char* type = nullptr;
  curl_easy_getinfo(static_cast<CURL*>(r.easy_), CURLINFO_CONTENT_TYPE, &type);
  if (type) r.responseType_ = type;
  const std::string transportError = TransportError(code, r.curlError_);
  // Keeps `r` alive while it leaves running_.
  Detach(r);
  r.done_ = true;
  if (code != CURLE_OK) {
    r.networkError_ = true;
    r.error_ = !r.limitError_.empty()  ? r.limitError_
               : !r.fileError_.empty() ? r.fileError_
                                       : transportError;
    if (r.file_) r.file_->Abandon();
    return;
  }
  if (r.status_ >= 400) {
    r.httpError_ = true;
    r.error_ = "HTTP " + std::to_string(r.status_);
    if (r.file_) r.file_->Abandon();
    return;
  }
  if (r.file_) {
    if (Status s = r.file_->Commit(); !s) {
      r.networkError_ = true;
      r.error_ = s.message();
    }
    r.file_.reset();
  }
}

void HttpClient::StartDecoding(const std::shared_ptr<HttpRequest>& request) {
  HttpRequest& r = *request;
  r.done_ = false;  // done once the picture is decoded
  auto decoding = std::make_shared<HttpRequest::Decoding>();
  decoding->bytes = std::move(r.body_);
  r.body_.clear();
  r.decoding_ = decoding;
  decoding_.push_back(request);
  // NOTE: detached, and owning what it works on: an aborted request need not wait for it.
  std::thread([decoding] {
    decoding->result = DecodeImage(decoding->bytes);
    std::string().swap(decoding->bytes);
    decoding->done = true;
  }).detach();
}

void HttpClient::FinishDecoded(std::vector<std::shared_ptr<HttpRequest>>& finished) {
  for (auto it = decoding_.begin(); it != decoding_.end();) {
    HttpRequest& r = **it;
    if (!r.decoding_->done) {
      ++it;
      continue;
    }
    Result<lumora::Image>& image = *r.decoding_->result;
    if (image) {
      r.image_ = std::move(*image);
    } else {
      r.decodeError_ = true;
      r.error_ = image.message();
    }
    r.decoding_.reset();
    r.done_ = true;
    finished.push_back(std::move(*it));
    it = decoding_.erase(it);
  }
}

void HttpClient::FinishWithError(HttpRequest& r, std::string error, bool aborted) {
  if (r.done_) return;
  auto keepAlive =
      std::find_if(running_.begin(), running_.end(), [&r](const auto& p) { return p.get() == &r; });
  std::shared_ptr<HttpRequest> hold = keepAlive != running_.end() ? *keepAlive : nullptr;
  auto decoding = std::find_if(decoding_.begin(), decoding_.end(),
                               [&r](const auto& p) { return p.get() == &r; });
  if (decoding != decoding_.end()) {
    hold = *decoding;
    decoding_.erase(decoding);
    r.decoding_.reset();
  }
  Detach(r);
  if (r.file_) r.file_->Abandon();
  r.done_ = true;
  r.networkError_ = true;
  r.aborted_ = aborted;
  r.error_ = std::move(error);
  if (auto callback = std::move(r.onDone_)) callback(r);
}

// --- Connectivity check ---

namespace {

struct CheckState {
  CURL* easy = nullptr;
  bool sawLocation = false;
  bool headersDone = false;
};

size_t CheckHeader(char* data, size_t size, size_t count, void* user) {
  auto& state = *static_cast<CheckState*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    state.sawLocation = false;
    return n;
  }
  if (line.size() >= 9) {
    std::string head(line.substr(0, 9));
    std::transform(head.begin(), head.end(), head.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (head == "location:") state.sawLocation = true;
  }
  if (line != "\r\n" && line != "\n") return n;
  long status = 0;
  curl_easy_getinfo(state.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status / 100 == 1) return n;                       // interim response
  if (status / 100 == 3 && state.sawLocation) return n;  // curl follows it
  state.headersDone = true;
  return 0;  // stop here: the body is never read
}

}  // namespace

Result<HttpCheckResult> HttpClient::CheckSync(const std::string& url,
                                              std::optional<double> timeoutSeconds) {
  if (!IsHttpUrl(url)) return lumora::Error{"unsupported address '" + url + "'"};
  GlobalInit();
  const double timeout =
      timeoutSeconds ? *timeoutSeconds : Settings::Global().GetFloat(setting::kConnectivityTimeout);
  IoActivity::Scope activity;
  CURL* easy = curl_easy_init();
  if (!easy) return lumora::Error{"cannot start a request"};
  char errorBuffer[CURL_ERROR_SIZE] = {};
  CheckState state{easy};
  ApplyPolicy(easy, url, errorBuffer);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max(1L, SecondsToMilliseconds(timeout)));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::max(1L, SecondsToMilliseconds(timeout)));
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, CheckHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
  curl_easy_setopt(
      easy, CURLOPT_WRITEFUNCTION, +[](char*, size_t, size_t, void* user) -> size_t {
        static_cast<CheckState*>(user)->headersDone = true;
        return 0;
      });
  const CURLcode code = curl_easy_perform(easy);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(easy);
  if (code != CURLE_OK && !state.headersDone)
    return lumora::Error{TransportError(code, errorBuffer)};
  if (status >= 400) return lumora::Error{"HTTP " + std::to_string(status)};
  if (status == 0) return lumora::Error{"no response"};
  return HttpCheckResult{status};
}

}  // namespace lumora

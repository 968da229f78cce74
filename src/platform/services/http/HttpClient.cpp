#include "platform/services/http/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/core/Ascii.h"
#include "platform/core/FailureSwitch.h"
#include "platform/core/Log.h"
#include "platform/core/NumberRange.h"
#include "platform/services/http/PartialDownload.h"
#include "platform/services/settings/Settings.h"

namespace lumora {
namespace {

constexpr long kReceiveBuffer = 128 * 1024;
constexpr long kMaxRedirects = 5;
constexpr long kMaxHostConnections = 8;
// An HTTP error body of a file download is kept in memory for the error text, up to this.
constexpr size_t kMaxErrorBody = 64 * 1024;
// Sync workers: a large file's sync must not hold up the small ones behind it, and syncs
// in flight together share the file system's commits.
constexpr int kSyncWorkers = 32;
// Bodies shorter than this are not worth keeping for a resume.
constexpr std::uint64_t kMinResumableBytes = 256 * 1024;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsHttpUrl(const std::string& url) {
  // A bare scheme is not a URL to fetch.
  auto startsWith = [&url](std::string_view prefix) {
    return url.size() > prefix.size() && ascii::StartsWithIgnoreCase(url, prefix);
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

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  return text;
}

// "bytes FIRST-LAST/TOTAL"; absent for anything else (a "*" total included).
std::optional<std::pair<std::uint64_t, std::uint64_t>> ParseContentRange(std::string_view text) {
  text = Trimmed(text);
  if (!text.starts_with("bytes ")) return std::nullopt;
  text.remove_prefix(6);
  const size_t dash = text.find('-');
  const size_t slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
    return std::nullopt;
  std::uint64_t first = 0, total = 0;
  auto a = std::from_chars(text.data(), text.data() + dash, first);
  auto b = std::from_chars(text.data() + slash + 1, text.data() + text.size(), total);
  if (a.ec != std::errc() || a.ptr != text.data() + dash || b.ec != std::errc() ||
      b.ptr != text.data() + text.size()) {
    return std::nullopt;
  }
  return std::make_pair(first, total);
}

// Whether a Content-Range ("bytes 0-99/100") is the whole file.
bool CoversWholeFile(std::string_view text) {
  text = Trimmed(text);
  if (!text.starts_with("bytes 0-")) return false;
  text.remove_prefix(8);
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return false;
  std::uint64_t last = 0, total = 0;
  auto a = std::from_chars(text.data(), text.data() + slash, last);
  auto b = std::from_chars(text.data() + slash + 1, text.data() + text.size(), total);
  return a.ec == std::errc() && a.ptr == text.data() + slash && b.ec == std::errc() &&
         b.ptr == text.data() + text.size() && last + 1 == total;
}

// Seconds, or an HTTP date; absent when neither.
std::optional<double> ParseRetryAfter(std::string_view text) {
  text = Trimmed(text);
  std::uint64_t seconds = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (ec == std::errc() && end == text.data() + text.size()) return static_cast<double>(seconds);
  std::tm tm{};
  const std::string copy(text);
  const char* parsed = strptime(copy.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  if (parsed == nullptr || *parsed != '\0') return std::nullopt;
  const double wait = std::difftime(timegm(&tm), std::time(nullptr));
  return wait > 0 ? wait : 0.0;
}

bool IsTransientStatus(long status) {
  return status == 408 || status == 429 || status >= 500;
}

bool IsTransientTransport(int code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_SSL_CONNECT_ERROR:
      return true;
    default:
      return false;
  }
}

}  // namespace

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

// --- The network thread's side of a request ---

struct HttpRequest::Transfer {
  HttpClient::Core* core = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char curlError[CURL_ERROR_SIZE] = {};
  std::optional<files::AtomicFileWriter> file;
  std::string body;
  double connectTimeout = 0;
  double stallTimeout = 0;
  // Stall detection: when bytes last moved, counted from the moment the request is sent.
  std::chrono::steady_clock::time_point lastArrival;
  curl_off_t lastCount = -1;
  bool stalled = false;

  // The current response's headers (a redirect or an interim response resets them).
  long status = 0;
  std::string etag, lastModified, contentRange;
  std::optional<double> retryAfter;
  std::optional<std::uint64_t> contentLength;

  // Where the body goes, decided once the first body bytes (or the end) arrive.
  bool decided = false;
  bool toFile = false;
  // Resuming: the partial bytes asked to continue from and what they belong to.
  std::uint64_t offsetAsked = 0;
  http::PartialValidator validator;
  bool keepPartial = false;  // the partial file is described and may be kept on failure
  bool restart = false;      // the answer does not continue the partial file
  bool restarted = false;    // started over once already
  std::uint64_t expectedLength = 0;

  // Limits (HttpLimits): the body counted against its cap, and when the transfer began to
  // move, for its deadline.
  HttpLimits limits;
  std::uint64_t bodyBytes = 0;
  std::optional<std::chrono::steady_clock::time_point> movingSince;
  std::string limitError;
  std::string contentType;

  // The outcome.
  std::string error;
  bool networkError = false, localError = false, httpError = false, decodeError = false;
  bool mayRetry = false;
  std::optional<lumora::Image> image;
  std::uint64_t resumedFrom = 0;
  bool published = false;  // renamed into place; its folder still needs a sync

  void Fail(std::string text, bool local) {
    networkError = true;
    localError = local;
    error = std::move(text);
  }
  // Resets what one attempt learnt, for a restart.
  void ResetForRestart() {
    status = 0;
    etag.clear();
    lastModified.clear();
    contentRange.clear();
    retryAfter.reset();
    decided = toFile = keepPartial = restart = stalled = false;
    lastCount = -1;
    offsetAsked = 0;
    expectedLength = 0;
    body.clear();
    curlError[0] = '\0';
  }
};

// --- Shared state of the client's threads ---

namespace {

// Checked as the transfer moves, on the network thread; true, with limitError set, ends it.
bool OverLimits(HttpRequest::Transfer& t, curl_off_t announced) {
  const auto now = std::chrono::steady_clock::now();
  if (!t.movingSince) t.movingSince = now;
  if (t.limits.maxBodyBytes > 0 && announced > 0 &&
      static_cast<std::uint64_t>(announced) > t.limits.maxBodyBytes) {
    t.limitError = "the answer announces " + std::to_string(announced) +
                   " bytes, over the limit of " + std::to_string(t.limits.maxBodyBytes);
    return true;
  }
  if (t.limits.deadlineSeconds > 0 &&
      now - *t.movingSince > SecondsToDuration(t.limits.deadlineSeconds)) {
    std::ostringstream text;
    text << "timed out: no whole answer within " << t.limits.deadlineSeconds << " s";
    t.limitError = text.str();
    return true;
  }
  return false;
}

}  // namespace

struct HttpClient::Core {
  using RequestPtr = std::shared_ptr<HttpRequest>;

  std::mutex mutex;
  std::condition_variable readyToDeliver;
  std::deque<RequestPtr> incoming;
  std::vector<RequestPtr> aborts;
  std::vector<RequestPtr> finished;
  bool stopping = false;

  std::mutex syncMutex;
  std::condition_variable syncWake;
  std::deque<RequestPtr> syncJobs;
  bool syncStopping = false;
  int syncBusy = 0;
  std::condition_variable folderWake;
  std::vector<RequestPtr> renamed;
  std::thread folderSyncer;

  std::atomic<std::uint64_t> totalReceived{0};
  CURLM* multi = nullptr;
  std::thread network;
  std::vector<std::thread> syncWorkers;

  // Network thread only.
  std::deque<RequestPtr> pending;
  std::vector<RequestPtr> active;

  void Wake() { curl_multi_wakeup(multi); }

  void Post(RequestPtr request) {
    {
      std::lock_guard lock(mutex);
      finished.push_back(std::move(request));
    }
    readyToDeliver.notify_all();
  }

  // --- Network thread ---
  void RunNetwork();
  void Activate(const RequestPtr& request);
  void Finish(const RequestPtr& request, int code);
  void Detach(HttpRequest& request);
  void CloseFile(HttpRequest& request, bool keepPartial);
  void Requeue(const RequestPtr& request);
  static bool Decide(HttpRequest& request);
  static size_t OnBody(char* data, size_t size, size_t count, void* user);
  static size_t OnHeader(char* data, size_t size, size_t count, void* user);
  static int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t);

  // --- Sync workers ---
  void RunSync();
  void RunFolderSync();
  void SyncOne(HttpRequest& request);
};

void HttpClient::Core::RunNetwork() {
  for (;;) {
    std::vector<RequestPtr> aborting;
    {
      std::lock_guard lock(mutex);
      if (stopping) break;
      while (!incoming.empty()) {
        pending.push_back(std::move(incoming.front()));
        incoming.pop_front();
      }
      aborting.swap(aborts);
    }
    for (const RequestPtr& request : aborting) {
      if (auto it = std::find(active.begin(), active.end(), request); it != active.end()) {
        Detach(*request);
        CloseFile(*request, /*keepPartial=*/false);
        active.erase(it);
        Post(request);
      } else if (auto p = std::find(pending.begin(), pending.end(), request); p != pending.end()) {
        pending.erase(p);
        Post(request);
      }
    }
    while (static_cast<int>(active.size()) < kMaxActiveTransfers && !pending.empty()) {
      RequestPtr next = std::move(pending.front());
      pending.pop_front();
      Activate(next);
    }
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      HttpRequest* raw = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &raw);
      auto it = std::find_if(active.begin(), active.end(),
                             [raw](const RequestPtr& r) { return r.get() == raw; });
      if (it == active.end()) continue;
      RequestPtr request = *it;
      active.erase(it);
      Finish(request, msg->data.result);
    }
    const bool moreToStart =
        !pending.empty() && static_cast<int>(active.size()) < kMaxActiveTransfers;
    curl_multi_poll(multi, nullptr, 0, moreToStart ? 0 : 1000, nullptr);
  }
  // Stopping: nothing more is delivered; a described partial file stays for a resume.
  for (const RequestPtr& request : active) {
    Detach(*request);
    CloseFile(*request, request->transfer_->keepPartial && !request->abortRequested_);
  }
  active.clear();
  pending.clear();
}

void HttpClient::Core::Activate(const RequestPtr& request) {
  HttpRequest& r = *request;
  HttpRequest::Transfer& t = *r.transfer_;
  if (r.abortRequested_) {
    Post(request);
    return;
  }
  if (r.kind_ == DownloadKind::File) {
    Result<files::AtomicFileWriter> writer = Error{""};
    if (r.options_.resumable) {
      const std::string partial = http::PartialPathOf(r.filePath_);
      auto validator = http::ReadPartialValidator(r.filePath_);
      auto size = files::FileSize(partial);
      if (validator && size && *size > 0 && *size < validator->length) {
        t.offsetAsked = *size;
        t.validator = *validator;
      } else {
        http::RemovePartial(r.filePath_);
      }
      writer = files::AtomicFileWriter::OpenPartial(r.filePath_, partial, t.offsetAsked);
      if (!writer && t.offsetAsked > 0) {
        http::RemovePartial(r.filePath_);
        t.offsetAsked = 0;
        writer = files::AtomicFileWriter::OpenPartial(r.filePath_, partial, 0);
      }
    } else {
      writer = files::AtomicFileWriter::Open(r.filePath_);
    }
    if (!writer) {
      t.Fail(writer.message(), /*local=*/true);
      Post(request);
      return;
    }
    t.file.emplace(std::move(*writer));
  }

  CURL* easy = curl_easy_init();
  if (!easy) {
    CloseFile(r, false);
    t.Fail("cannot start a transfer", /*local=*/true);
    Post(request);
    return;
  }
  t.easy = easy;
  ApplyPolicy(easy, r.url_, t.curlError);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, SecondsToMilliseconds(t.connectTimeout));
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  curl_slist* headers = nullptr;
  if (r.headOnly_) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  if (r.postBody_) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(r.postBody_->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r.postBody_->data());
    if (!r.contentType_.empty())
      headers = curl_slist_append(headers, ("Content-Type: " + r.contentType_).c_str());
    // No "Expect: 100-continue" round trip for large bodies.
    headers = curl_slist_append(headers, "Expect:");
  }
  if (t.offsetAsked > 0) {
    headers =
        curl_slist_append(headers, ("Range: bytes=" + std::to_string(t.offsetAsked) + "-").c_str());
    headers = curl_slist_append(headers, ("If-Range: " + t.validator.IfRange()).c_str());
  }
  if (headers) {
    t.headers = headers;
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  }
  curl_easy_setopt(easy, CURLOPT_PRIVATE, &r);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &r);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Core::OnBody);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &r);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Core::OnHeader);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &r);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Core::OnProgress);
  r.held_ = t.offsetAsked;
  active.push_back(request);
  curl_multi_add_handle(multi, easy);
}

size_t HttpClient::Core::OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& r = *static_cast<HttpRequest*>(user);
  HttpRequest::Transfer& t = *r.transfer_;
  const size_t n = size * count;
  const std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    t.etag.clear();
    t.lastModified.clear();
    t.contentRange.clear();
    t.retryAfter.reset();
    return n;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  const std::string name = ascii::ToLower(line.substr(0, colon));
  const std::string_view value = Trimmed(line.substr(colon + 1));
  if (name == "etag") {
    // Only a strong validator may ask for a range.
    t.etag = value.starts_with("W/") ? std::string() : std::string(value);
  } else if (name == "last-modified") {
    t.lastModified = std::string(value);
  } else if (name == "content-range") {
    t.contentRange = std::string(value);
  } else if (name == "retry-after") {
    t.retryAfter = ParseRetryAfter(value);
  }
  return n;
}

// Decides where the body of the final response goes. False stops the transfer: the
// answer does not continue the partial file (restart), or the file cannot be reset.
bool HttpClient::Core::Decide(HttpRequest& r) {
  HttpRequest::Transfer& t = *r.transfer_;
  t.decided = true;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.status);
  if (!t.file || t.status >= 400) return true;
  curl_off_t length = -1;
  curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  // A piece that was not asked for would be published as the whole file.
  if (t.status == 206 && t.offsetAsked == 0 && !CoversWholeFile(t.contentRange)) {
    t.limitError = "a partial answer (" + (t.contentRange.empty() ? "no range" : t.contentRange) +
                   ") to a request for the whole file";
    return false;
  }
  if (t.offsetAsked > 0) {
    if (t.status == 206) {
      auto range = ParseContentRange(t.contentRange);
      if (range && range->first == t.offsetAsked && range->second == t.validator.length) {
        t.toFile = true;
        t.keepPartial = true;
        t.expectedLength = range->second;
        t.resumedFrom = t.offsetAsked;
        r.total_ = t.expectedLength;
        return true;
      }
      t.restart = true;
      return false;
    }
    // The whole body again: the server's copy changed, or it ignores ranges.
    if (Status s = t.file->Restart(); !s) {
      t.Fail(s.message(), /*local=*/true);
      return false;
    }
    t.offsetAsked = 0;
    r.held_ = 0;
  }
  t.toFile = true;
  t.expectedLength = length > 0 ? static_cast<std::uint64_t>(length) : 0;
  r.total_ = t.expectedLength;
  if (r.options_.resumable) {
    http::PartialValidator validator{t.etag, t.lastModified, t.expectedLength};
    // A short body is cheaper to fetch again than to describe.
    t.keepPartial = t.status == 200 && validator.Usable() &&
                    t.expectedLength >= kMinResumableBytes &&
                    http::WritePartialValidator(r.filePath_, validator).ok();
    if (t.keepPartial) {
      t.validator = validator;
    } else {
      ::unlink(http::PartialMetaPathOf(r.filePath_).c_str());
    }
  }
  return true;
}

size_t HttpClient::Core::OnBody(char* data, size_t size, size_t count, void* user) {
  auto& r = *static_cast<HttpRequest*>(user);
  HttpRequest::Transfer& t = *r.transfer_;
  const size_t n = size * count;
  if (r.abortRequested_.load(std::memory_order_relaxed)) return 0;
  if (t.limits.maxBodyBytes > 0 && (t.bodyBytes += n) > t.limits.maxBodyBytes) {
    t.limitError = "the answer is larger than the limit of " +
                   std::to_string(t.limits.maxBodyBytes) + " bytes";
    return 0;
  }
  if (!t.decided && !Decide(r)) return 0;
  r.received_.fetch_add(n, std::memory_order_relaxed);
  t.core->totalReceived.fetch_add(n, std::memory_order_relaxed);
  if (t.toFile) {
    if (Status s = t.file->Append(data, n); !s) {
      t.Fail(s.message(), /*local=*/true);
      return 0;  // stops the transfer with a write error
    }
    r.held_.fetch_add(n, std::memory_order_relaxed);
    return n;
  }
  if (t.file && t.body.size() + n > kMaxErrorBody) return n;
  t.body.append(data, n);
  r.held_.fetch_add(n, std::memory_order_relaxed);
  return n;
}

// NOTE: curl's own low-speed check averages over several seconds, so after a fast start a
// silent connection would pass for alive much longer than the stall time-out; this counts
// the seconds in which nothing moved. Until the request is sent (queued for a connection,
// or connecting) the connect time-out applies instead.
int HttpClient::Core::OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t,
                                 curl_off_t sent) {
  auto& r = *static_cast<HttpRequest*>(user);
  HttpRequest::Transfer& t = *r.transfer_;
  // A file download's length is the whole file's, set when its body starts.
  if (r.kind_ != DownloadKind::File && total > 0) r.total_ = static_cast<std::uint64_t>(total);
  if (r.abortRequested_.load(std::memory_order_relaxed)) return 1;
  if (OverLimits(t, total)) return 1;
  if (t.stallTimeout <= 0) return 0;
  const auto clock = std::chrono::steady_clock::now();
  curl_off_t sentAt = 0;
  curl_easy_getinfo(t.easy, CURLINFO_PRETRANSFER_TIME_T, &sentAt);
  if (sentAt == 0 || now + sent != t.lastCount) {
    t.lastCount = now + sent;
    t.lastArrival = clock;
    return 0;
  }
  const auto limit = SecondsToDuration(std::ceil(t.stallTimeout));
  if (clock - t.lastArrival < limit) return 0;
  t.stalled = true;
  return 1;
}

void HttpClient::Core::Detach(HttpRequest& r) {
  HttpRequest::Transfer& t = *r.transfer_;
  if (t.easy) {
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    t.easy = nullptr;
  }
  if (t.headers) {
    curl_slist_free_all(t.headers);
    t.headers = nullptr;
  }
}

void HttpClient::Core::CloseFile(HttpRequest& r, bool keepPartial) {
  HttpRequest::Transfer& t = *r.transfer_;
  if (!t.file) return;
  if (keepPartial && r.options_.resumable) {
    static_cast<void>(t.file->Keep());
  } else {
    t.file->Abandon();
    if (r.options_.resumable) http::RemovePartial(r.filePath_);
  }
  t.file.reset();
}

void HttpClient::Core::Requeue(const RequestPtr& request) {
  HttpRequest& r = *request;
  CloseFile(r, false);
  r.transfer_->ResetForRestart();
  r.transfer_->restarted = true;
  r.held_ = 0;
  r.total_ = 0;
  pending.push_front(request);
}

void HttpClient::Core::Finish(const RequestPtr& request, int code) {
  HttpRequest& r = *request;
  HttpRequest::Transfer& t = *r.transfer_;
  if (!t.decided && code == CURLE_OK) Decide(r);
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.status);
  const char* type = nullptr;
  curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &type);
  if (type) t.contentType = type;
  curl_off_t length = -1;
  curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length >= 0) t.contentLength = static_cast<std::uint64_t>(length);
  const std::string transportError = TransportError(code, t.curlError);
  Detach(r);
  if (r.abortRequested_) {
    CloseFile(r, false);
    Post(request);
    return;
  }
  if (!t.limitError.empty()) {
    t.Fail(t.limitError, /*local=*/false);
    CloseFile(r, false);
    Post(request);
    return;
  }
  const bool noContinuation = t.restart || (t.offsetAsked > 0 && t.status == 416);
  if (noContinuation) {
    if (!t.restarted) return Requeue(request);
    CloseFile(r, false);
    t.Fail("cannot resume " + r.url_ + ": the server's answer does not continue the file",
           /*local=*/false);
    t.mayRetry = true;
    Post(request);
    return;
  }
  if (t.stalled) {
    t.Fail("timed out: nothing arrived for " +
               std::to_string(static_cast<long>(std::ceil(ClampSeconds(t.stallTimeout)))) + " s",
           /*local=*/false);
    t.mayRetry = true;
  }
  if (code != CURLE_OK) {
    if (!t.networkError) {
      t.Fail(transportError, /*local=*/false);
      t.mayRetry = IsTransientTransport(code);
    }
    CloseFile(r, t.keepPartial && !t.localError);
    Post(request);
    return;
  }
  if (t.status >= 400) {
    t.httpError = true;
    t.error = "HTTP " + std::to_string(t.status);
    t.mayRetry = IsTransientStatus(t.status);
    CloseFile(r, t.keepPartial && IsTransientStatus(t.status));
    Post(request);
    return;
  }
  if (t.file && t.expectedLength > 0 && t.file->BytesWritten() != t.expectedLength) {
    if (r.options_.resumable && !t.restarted) return Requeue(request);
    CloseFile(r, false);
    t.Fail("length mismatch: " + r.url_, /*local=*/false);
    t.mayRetry = true;
    Post(request);
    return;
  }
  if (t.file || r.kind_ == DownloadKind::Image) {
    {
      std::lock_guard lock(syncMutex);
      syncJobs.push_back(request);
    }
    syncWake.notify_one();
    return;
  }
  Post(request);
}

// --- Sync workers ---

// Stage one, on several workers at once (so that the file system can join their syncs in
// one journal commit): decode a picture, or write out, sync and rename one file.
void HttpClient::Core::RunSync() {
  for (;;) {
    RequestPtr job;
    {
      std::unique_lock lock(syncMutex);
      syncWake.wait(lock, [this] { return syncStopping || !syncJobs.empty(); });
      if (syncJobs.empty()) break;
      job = std::move(syncJobs.front());
      syncJobs.pop_front();
      ++syncBusy;
    }
    SyncOne(*job);
    {
      std::lock_guard lock(syncMutex);
      renamed.push_back(std::move(job));
      --syncBusy;
    }
    folderWake.notify_one();
  }
  // Pictures are decoded on these workers.
  ReleaseDecoderThreadState();
}

// Stage two, on one worker: each folder that got new names since its last turn is synced
// once, then what it holds is delivered.
void HttpClient::Core::RunFolderSync() {
  for (;;) {
    std::vector<RequestPtr> group;
    {
      std::unique_lock lock(syncMutex);
      folderWake.wait(lock, [this] {
        return !renamed.empty() || (syncStopping && syncJobs.empty() && syncBusy == 0);
      });
      if (renamed.empty()) return;
      group.swap(renamed);
    }
    std::set<std::string> folders;
    for (const RequestPtr& request : group) {
      if (request->transfer_->published)
        folders.insert(request->filePath_.substr(0, request->filePath_.rfind('/')));
    }
    for (const std::string& folder : folders)
      files::SyncDirectory(folder);
    for (RequestPtr& request : group)
      Post(std::move(request));
  }
}

void HttpClient::Core::SyncOne(HttpRequest& r) {
  HttpRequest::Transfer& t = *r.transfer_;
  if (r.kind_ == DownloadKind::Image) {
    auto image = DecodeImage(t.body);
    if (image) {
      t.image = std::move(*image);
      std::string().swap(t.body);  // the pixels are the one copy kept
    } else {
      t.decodeError = true;
      t.error = image.message();
    }
    return;
  }
  Status s = t.file->Flush();
  if (s) s = t.file->SyncData();
  if (s && r.abortRequested_) {
    CloseFile(r, false);
    return;
  }
  if (s) s = t.file->Publish();
  if (!s) {
    t.Fail(s.message(), /*local=*/true);
    CloseFile(r, false);
    return;
  }
  t.file.reset();
  t.published = true;
  if (r.options_.resumable) ::unlink(http::PartialMetaPathOf(r.filePath_).c_str());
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

HttpRequest::~HttpRequest() = default;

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
  image_.reset();
  return out;
}

void HttpRequest::OnDone(std::function<void(HttpRequest&)> callback) {
  if (done_) {
    if (callback) callback(*this);
    return;
  }
  onDone_ = std::move(callback);
}

void HttpRequest::MarkAborted() {
  done_ = true;
  networkError_ = true;
  aborted_ = true;
  error_ = "aborted";
  activity_.reset();
}

void HttpRequest::Abort() {
  if (done_ || !client_) return;
  HttpClient* client = client_;
  MarkAborted();
  abortRequested_ = true;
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
  if (auto callback = std::move(onDone_)) callback(*this);
}

void HttpRequest::Release() {
  // The owner is letting go: it is not called back for its own release.
  onDone_ = nullptr;
  Abort();
  std::string().swap(body_);
  image_.reset();
}

// --- HttpClient ---

HttpClient::HttpClient() : core_(std::make_shared<Core>()) {
  GlobalInit();
  core_->multi = curl_multi_init();
  curl_multi_setopt(core_->multi, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxHostConnections);
  Core* core = core_.get();
  core_->network = std::thread([core] { core->RunNetwork(); });
  for (int i = 0; i < kSyncWorkers; ++i)
    core_->syncWorkers.emplace_back([core] { core->RunSync(); });
  core_->folderSyncer = std::thread([core] { core->RunFolderSync(); });
}

HttpClient::~HttpClient() {
  {
    std::lock_guard lock(core_->mutex);
    core_->stopping = true;
  }
  core_->Wake();
  core_->network.join();
  // Files already complete are still made durable and put in place.
  {
    std::lock_guard lock(core_->syncMutex);
    core_->syncStopping = true;
  }
  core_->syncWake.notify_all();
  for (std::thread& worker : core_->syncWorkers)
    worker.join();
  core_->folderWake.notify_all();
  core_->folderSyncer.join();
  curl_multi_cleanup(core_->multi);
  // Whatever was not delivered is aborted without callbacks: its owners are going away too.
  auto running = std::move(running_);
  for (auto& request : running) {
    request->onDone_ = nullptr;
    if (!request->done_) request->MarkAborted();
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
  // Read here, on the main thread, where the settings are changed.
  const Settings& settings = Settings::Global();
  r.transfer_->core = core_.get();
  r.transfer_->connectTimeout = settings.GetFloat(setting::kHttpConnectTimeout);
  r.transfer_->stallTimeout = settings.GetFloat(setting::kHttpStallTimeout);
  r.transfer_->limits = r.options_.limits.value_or(HttpLimits::For(r.kind_));
  r.activity_.emplace();
  running_.push_back(request);
  {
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
    if (auto callback = std::move(request->onDone_)) callback(*request);
  }
}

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
  core_->readyToDeliver.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                 [this] { return !core_->finished.empty(); });
}

bool HttpClient::RunUntilDone(const HttpRequest& request, double timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() + SecondsToDuration(timeoutSeconds);
  while (!request.IsDone()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Poll();
    if (!request.IsDone()) Wait(10);
  }
  return true;
}

std::uint64_t HttpClient::TotalBytesReceived() const {
  return core_->totalReceived.load(std::memory_order_relaxed);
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
    if (ascii::StartsWithIgnoreCase(line, "location:")) state.sawLocation = true;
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

// HttpClient: asynchronous HTTP GET (and POST and HEAD) over libcurl's multi interface, plus the
// blocking connectivity check.
//
// Threads: the calls of this header are main-thread calls. Transfers run on the client's
// own network thread ("http-net"), which drives curl from its socket events, so how fast
// transfers complete never depends on the frame rate. Finished file downloads go to sync
// workers ("http-sync-N"), started when work comes and ended after kSyncIdleSeconds (or
// the constructor's time) without any: several at once finish one file each (so the file system joins their syncs into
// shared commits) and rename it into place, and one more ("http-sync-dir") syncs each
// folder once per group of synced renames before the group is delivered; pictures are
// decoded there too. `Poll()` runs in the input phase of every frame and delivers what
// finished since the last one: result fields, flags and completion callbacks are set and
// called on the main thread only.
//
// Lifecycle and ownership: `Get` returns a `std::shared_ptr<HttpRequest>`. The client
// keeps running requests alive until they are delivered, so a caller may keep only a
// completion callback; a caller that keeps the pointer reads the results after `IsDone()`.
// `Abort()` stops a transfer at once (done, network error "aborted"); `Release()` drops the
// completion callback, aborts and frees the body. Destroying the client aborts whatever is
// still running, without callbacks; a resumable download keeps its partial file.
//
// A request satisfies the main-loop task awaitable contract: `bool IsDone() const`.
//
// For tests, starting a request can be made to fail (a network error, as with no connection)
// through the FailureSwitch (platform/core/FailureSwitch.h).
//
// Errors: a transport failure (refused, unresolvable name, time-out, stall, cut-off body,
// too many redirects, abort) sets `IsNetworkError()`; a failure on this device (a file
// that cannot be opened, written, synced or renamed, too many open files) sets
// `IsNetworkError()` and `IsLocalError()`; a status >= 400 sets `IsHttpError()` (the body
// is still kept); an image that cannot be decoded sets `IsDecodeError()`. `Error()` has
// the text in each case; a full disk always says "disk full".
//
// Policy, the same for every request: http and https only (redirects included), at most
// 5 redirects, TLS verification on, at most 8 connections per host, at most
// kMaxActiveTransfers transfers holding a curl handle (and a file) at once — the rest wait
// in the client without either and count as running — "User-Agent: Lumora/<version>", a
// 128 KB receive buffer, a connect time-out and a stall time-out read from the settings
// HTTP_CONNECT_TIMEOUT and HTTP_STALL_TIMEOUT when the transfer starts. The stall time-out
// counts whole seconds (rounded up) in which nothing arrives, waiting for the response
// included; a request still waiting for a connection is not stalled. A file download streams to a
// temporary file beside its target and appears under the target's name only after a complete,
// successful transfer; with FileDurability::Synced (the default) only once its data and its
// name are on the device, with FileDurability::Unsynced at once, unsynced, with its
// FileDigest (length and checksum) handed over so that the caller can record it and check
// the file on its next use (what a power cut can leave behind is the caller's to find).
// A 206 to a file download that asked for no range fails (not worth a retry) unless its
// Content-Range is the whole file.
//
// Resumable file downloads (HttpOptions::resumable; bodies of 256 KB and more) write to the
// temporary file
// ".<name>.partial" and keep, beside it in ".<name>.partial.meta", what identifies the
// server's copy (a strong ETag or Last-Modified, and the full length). A transfer that
// fails in the network (or a process that is killed) leaves both; the next download of the
// same target asks for the rest with Range and If-Range. A 200 answer starts the file
// over; a 416, a Content-Range that does not continue the file, or a length that does not
// match starts over once with a plain request.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/IoActivity.h"
#include "platform/core/Result.h"
#include "platform/services/files/FileDigest.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/image/Image.h"

namespace lumora {

class HttpClient;

enum class DownloadKind { Text, Bytes, File, Image };

// What a request may ask for beyond its address and kind.
// Bounds on what a server can make a request hold or wait for. A body over its cap, or a
// transfer still running at its deadline (counted from when it starts to move, not while it
// waits for a connection), ends as a network error that is not worth a retry.
struct HttpLimits {
  std::uint64_t maxBodyBytes = 0;  // 0: no cap
  double deadlineSeconds = 0;      // 0: none
  // The settings' limits for a kind: HTTP_MAX_TEXT_BYTES (Text and Bytes),
  // HTTP_MAX_IMAGE_BYTES, HTTP_MAX_FILE_BYTES; HTTP_REQUEST_DEADLINE, or
  // HTTP_DOWNLOAD_DEADLINE for File.
  static HttpLimits For(DownloadKind kind);
};

// Whether a finished file download waits for the device before it is delivered.
enum class FileDurability { Synced, Unsynced };

struct HttpOptions {
  // File downloads: keep a partial file across failures and resume it (see above).
  bool resumable = false;
  FileDurability durability = FileDurability::Synced;
  // Absent: the settings' limits for the request's kind.
  std::optional<HttpLimits> limits;
};

class HttpRequest {
 public:
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;
  ~HttpRequest();

  const std::string& Url() const { return url_; }
  DownloadKind Kind() const { return kind_; }

  bool IsDone() const { return done_; }
  bool IsNetworkError() const { return networkError_; }
  bool IsLocalError() const { return localError_; }
  bool IsHttpError() const { return httpError_; }
  bool IsDecodeError() const { return decodeError_; }
  bool WasAborted() const { return aborted_; }
  // Done with none of the error flags.
  bool Succeeded() const { return done_ && !networkError_ && !httpError_ && !decodeError_; }
  const std::string& Error() const { return error_; }
  // The failure may pass if the request is sent again: a connection refused, dropped,
  // timed out or stalled, a download that could not continue its partial file, or a
  // status 408, 429 or 5xx.
  bool MayRetry() const { return mayRetry_; }

  // The final response's status, 0 until the request is done or when none came.
  long StatusCode() const { return status_; }
  // The final response's Content-Type as sent ("" when none), once the request is done.
  const std::string& ContentType() const { return responseType_; }
  // The final response's Content-Length, once the request is done; absent when it sent none.
  std::optional<std::uint64_t> ContentLength() const { return contentLength_; }
  // Seconds the final response asked to wait before a retry (Retry-After), when it did.
  std::optional<double> RetryAfter() const { return retryAfter_; }
  // 0..1 from the bytes held over the announced length (a resumed download counts the
  // bytes it continued from); 0 while the length is unknown; 1 once the request succeeded.
  float Progress() const;
  // Body bytes received over the network by this request (not those resumed from disk).
  std::uint64_t BytesReceived() const { return received_.load(std::memory_order_relaxed); }
  // Bytes of an earlier partial file that this download continued, once done.
  std::uint64_t ResumedFrom() const { return resumedFrom_; }

  // The body, for Text and Bytes downloads (also kept for an HTTP error status).
  const std::string& Text() const { return body_; }
  std::vector<std::uint8_t> Bytes() const;
  const std::string& Body() const { return body_; }
  // The decoded picture, for Image downloads that succeeded.
  const lumora::Image* GetImage() const { return image_ ? &*image_ : nullptr; }
  std::optional<lumora::Image> TakeImage();
  // The target path, for File downloads; the file exists only when Succeeded().
  const std::string& FilePath() const { return filePath_; }
  // The stored file's length and checksum, for File downloads that succeeded.
  const std::optional<files::FileDigest>& FileDigest() const { return fileDigest_; }

  // Called once on the main thread inside Poll() (or Abort()) when the request is done.
  // Setting it on a finished request calls it at once.
  void OnDone(std::function<void(HttpRequest&)> callback);

  void Abort();
  void Release();

  // The network thread's side of the request (curl handle, file, headers); opaque here.
  struct Transfer;

 private:
  friend class HttpClient;
  HttpRequest(HttpClient* client, std::string url, DownloadKind kind, std::string filePath,
              HttpOptions options);
  void MarkAborted();

  HttpClient* client_;
  std::string url_;
  DownloadKind kind_;
  std::string filePath_;
  HttpOptions options_;
  std::optional<std::string> postBody_;
  bool headOnly_ = false;
  std::string contentType_;
  std::string responseType_;
  std::unique_ptr<Transfer> transfer_;

  // Main-thread results, set when the request is delivered.
  std::string error_;
  std::string body_;
  std::optional<lumora::Image> image_;
  std::optional<files::FileDigest> fileDigest_;
  std::function<void(HttpRequest&)> onDone_;
  std::optional<IoActivity::Scope> activity_;
  long status_ = 0;
  std::optional<double> retryAfter_;
  std::optional<std::uint64_t> contentLength_;
  std::uint64_t resumedFrom_ = 0;
  bool done_ = false;
  bool networkError_ = false;
  bool localError_ = false;
  bool httpError_ = false;
  bool decodeError_ = false;
  bool aborted_ = false;
  bool mayRetry_ = false;

  // Written by the network thread while the transfer runs, read by Progress().
  std::atomic<std::uint64_t> received_{0};
  std::atomic<std::uint64_t> held_{0};   // resumed bytes + received
  std::atomic<std::uint64_t> total_{0};  // the whole file's length, 0 while unknown
  std::atomic<bool> abortRequested_{false};
};

struct HttpCheckResult {
  long status = 0;
};

class HttpClient {
 public:
  // Transfers that hold a curl handle and a file at once; later ones wait in the client.
  static constexpr int kMaxActiveTransfers = 32;
  // Sync workers at most, and how long one waits for work before it ends.
  static constexpr int kMaxSyncWorkers = 32;
  static constexpr double kSyncIdleSeconds = 5;

  // `syncIdleSeconds`: how long a sync worker waits for work before it ends (tests shorten it).
  explicit HttpClient(double syncIdleSeconds = kSyncIdleSeconds);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The app's client, made on first use; the engine polls it every frame.
  static HttpClient& Shared();

  std::shared_ptr<HttpRequest> Get(const std::string& url, DownloadKind kind = DownloadKind::Text,
                                   HttpOptions options = {});
  // Streams the body to `path` (the folder must exist).
  std::shared_ptr<HttpRequest> Download(const std::string& url, const std::string& path,
                                        HttpOptions options = {});
  // Asks for the headers only (HEAD): the status and ContentLength(), no body.
  std::shared_ptr<HttpRequest> Head(const std::string& url);
  // Sends `body` with the given Content-Type; the response is read as `kind` (Text or
  // Bytes). A redirect turns into a GET, as browsers do.
  std::shared_ptr<HttpRequest> Post(const std::string& url, std::string body,
                                    const std::string& contentType,
                                    DownloadKind kind = DownloadKind::Text);

  // Delivers the requests that finished since the last call. Never blocks.
  void Poll();
  // Blocks up to `timeoutMs` until something is ready to deliver (tools and tests; never
  // the frame loop).
  void Wait(int timeoutMs);
  // Polls and waits until `request` is done or `timeoutSeconds` pass; true when done.
  bool RunUntilDone(const HttpRequest& request, double timeoutSeconds = 10);

  // Requests started and not yet delivered (including those waiting for a turn).
  int RunningCount() const { return static_cast<int>(running_.size()); }
  // Body bytes received over the network by every request of this client so far.
  std::uint64_t TotalBytesReceived() const;
  // Threads the client runs now: the network thread and the sync workers alive.
  int ThreadCount() const;

  // The connectivity check: a blocking GET that returns as soon as the final response's
  // headers are in and never reads the body. Redirects are followed. Fails on any
  // transport error, a status >= 400, a non-http(s) or malformed address, or when
  // `timeoutSeconds` (default: the setting CONNECTIVITY_TIMEOUT) pass.
  static Result<HttpCheckResult> CheckSync(const std::string& url,
                                           std::optional<double> timeoutSeconds = {});

  static std::string UserAgent();

  // The threads' shared state; opaque here.
  struct Core;

 private:
  friend class HttpRequest;
  std::shared_ptr<HttpRequest> Start(std::shared_ptr<HttpRequest> request);
  void Deliver(HttpRequest& request);
  void Forget(const HttpRequest& request);

  std::shared_ptr<Core> core_;
  std::vector<std::shared_ptr<HttpRequest>> running_;
};

}  // namespace lumora

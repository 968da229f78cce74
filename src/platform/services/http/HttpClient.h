// HttpClient: asynchronous HTTP GET over libcurl's multi interface, driven from the frame
// loop, plus the blocking connectivity check.
//
// GET is the common case; POST (a body with a content type) serves the services that
// report to a collector.
//
// Thread: main thread only. `Poll()` runs in the input phase of every frame; it moves the
// transfers on without blocking and finishes the ones that ended, so every result, flag
// and completion callback is seen on the main thread. Nothing here spawns a thread except
// libcurl's own name resolver.
//
// Lifecycle and ownership: `Get` returns a `std::shared_ptr<HttpRequest>`. The client
// keeps running requests alive until they finish, so a caller may keep only a completion
// callback; a caller that keeps the pointer reads the results after `IsDone()`. `Abort()`
// stops a transfer at once (done, network error "aborted"); `Release()` drops the
// completion callback, aborts and frees the body. Destroying the client aborts whatever is still
// running.
//
// A request satisfies the main-loop task awaitable contract: `bool IsDone() const`.
//
// For tests, starting a request can be made to fail (a network error, as with no connection)
// through the FailureSwitch (platform/core/FailureSwitch.h).
//
// Errors: a transport failure (refused, unresolvable name, time-out, stall, cut-off body,
// too many redirects, abort, a file that cannot be written) sets `IsNetworkError()`; a
// status >= 400 sets `IsHttpError()` (the body is still kept); an image that cannot be
// decoded sets `IsDecodeError()`. `Error()` has the text in each case.
//
// Limits, per request (`HttpLimits`; defaults by kind from the settings HTTP_MAX_TEXT_BYTES
// for Text and Bytes, HTTP_MAX_IMAGE_BYTES, HTTP_MAX_FILE_BYTES, and the deadlines
// HTTP_REQUEST_DEADLINE, or HTTP_DOWNLOAD_DEADLINE for File): a body larger than its cap, or
// a transfer still running when its deadline passes (counted from when it starts to move,
// not while it waits behind the per-host limit), ends as a network error like any other.
// Pictures are decoded on a worker thread after the transfer; the request is done, and
// its callback runs, in the Poll() after the decoding ends.
//
// Policy, the same for every request: http and https only (redirects included), at most
// 5 redirects, TLS verification on, at most 8 connections per host (the rest wait inside
// curl and count as running), "User-Agent: Lumora/<version>", a 128 KB receive buffer, a
// connect time-out and a stall time-out read from the settings HTTP_CONNECT_TIMEOUT and
// HTTP_STALL_TIMEOUT when the request starts. The stall time-out counts whole seconds
// (rounded up) in which nothing arrives, waiting for the response included; a request
// queued behind the per-host limit is not stalled. A file download streams to a temporary file
// beside its target and is renamed into place only after a complete, successful transfer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/IoActivity.h"
#include "platform/core/Result.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/image/Image.h"

namespace lumora {

class HttpClient;

enum class DownloadKind { Text, Bytes, File, Image };

struct HttpLimits {
  std::uint64_t maxBodyBytes = 0;  // 0: no cap
  double deadlineSeconds = 0;      // 0: none
  // The settings' limits for a kind of download.
  static HttpLimits For(DownloadKind kind);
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
  bool IsHttpError() const { return httpError_; }
  bool IsDecodeError() const { return decodeError_; }
  bool WasAborted() const { return aborted_; }
  // Done with none of the error flags.
  bool Succeeded() const { return done_ && !networkError_ && !httpError_ && !decodeError_; }
  const std::string& Error() const { return error_; }

  // The final response's status, 0 until headers arrive or when none came.
  long StatusCode() const { return status_; }
  // The final response's Content-Type as sent ("" when none), once the request is done.
  const std::string& ContentType() const { return responseType_; }
  // 0..1 from the bytes received over the announced length; 0 while the length is
  // unknown; 1 once the request succeeded.
  float Progress() const;
  std::uint64_t BytesReceived() const { return received_; }

  // The body, for Text and Bytes downloads (also kept for an HTTP error status).
  const std::string& Text() const { return body_; }
  std::vector<std::uint8_t> Bytes() const;
  const std::string& Body() const { return body_; }
  // The decoded picture, for Image downloads that succeeded.
  const lumora::Image* GetImage() const { return image_ ? &*image_ : nullptr; }
  std::optional<lumora::Image> TakeImage();
  // The target path, for File downloads; the file exists only when Succeeded().
  const std::string& FilePath() const { return filePath_; }

  // Called once on the main thread inside Poll() (or Abort()) when the request is done.
  // Setting it on a finished request calls it at once.
  void OnDone(std::function<void(HttpRequest&)> callback);

  void Abort();
  void Release();

  // Replaces the limits the request started with; call before the next Poll().
  void SetLimits(HttpLimits limits) { limits_ = limits; }
  const HttpLimits& Limits() const { return limits_; }

 private:
  struct Decoding;
  friend class HttpClient;
  HttpRequest(HttpClient* client, std::string url, DownloadKind kind, std::string filePath);
  // Checked as the transfer moves; true (with limitError_ set) ends it.
  bool OverLimits();

  HttpClient* client_;
  void* easy_ = nullptr;  // CURL*
  std::string url_;
  DownloadKind kind_;
  std::string filePath_;
  std::optional<files::AtomicFileWriter> file_;
  std::string fileError_;
  std::string error_;
  std::string body_;
  std::optional<lumora::Image> image_;
  std::function<void(HttpRequest&)> onDone_;
  std::optional<IoActivity::Scope> activity_;
  std::optional<std::string> postBody_;
  HttpLimits limits_;
  std::uint64_t bodyBytes_ = 0;
  std::optional<std::chrono::steady_clock::time_point> movingSince_;
  std::string limitError_;
  std::shared_ptr<Decoding> decoding_;
  std::string contentType_;
  std::string responseType_;
  void* headers_ = nullptr;  // curl_slist*
  char curlError_[256] = {};

  long status_ = 0;
  std::uint64_t received_ = 0;
  std::uint64_t total_ = 0;
  bool done_ = false;
  bool networkError_ = false;
  bool httpError_ = false;
  bool decodeError_ = false;
  bool aborted_ = false;
};

struct HttpCheckResult {
  long status = 0;
};

class HttpClient {
 public:
  HttpClient();
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // The app's client, made on first use; the engine polls it every frame.
  static HttpClient& Shared();

  std::shared_ptr<HttpRequest> Get(const std::string& url, DownloadKind kind = DownloadKind::Text);
  // Streams the body to `path` (the folder must exist).
  std::shared_ptr<HttpRequest> Download(const std::string& url, const std::string& path);
  // Sends `body` with the given Content-Type; the response is read as `kind` (Text or
  // Bytes). A redirect turns into a GET, as browsers do.
  std::shared_ptr<HttpRequest> Post(const std::string& url, std::string body,
                                    const std::string& contentType,
                                    DownloadKind kind = DownloadKind::Text);

  // Moves transfers on and finishes those that ended. Never blocks.
  void Poll();
  // Blocks up to `timeoutMs` for socket activity (tools and tests; never the frame loop).
  void Wait(int timeoutMs);
  // Polls and waits until `request` is done or `timeoutSeconds` pass; true when done.
  bool RunUntilDone(const HttpRequest& request, double timeoutSeconds = 10);

  // Requests started and not yet finished (including those queued inside curl).
  int RunningCount() const { return static_cast<int>(running_.size() + decoding_.size()); }

  // The connectivity check: a blocking GET that returns as soon as the final response's
  // headers are in and never reads the body. Redirects are followed. Fails on any
  // transport error, a status >= 400, a non-http(s) or malformed address, or when
  // `timeoutSeconds` (default: the setting CONNECTIVITY_TIMEOUT) pass.
  static Result<HttpCheckResult> CheckSync(const std::string& url,
                                           std::optional<double> timeoutSeconds = {});

  static std::string UserAgent();

 private:
  friend class HttpRequest;
  std::shared_ptr<HttpRequest> Start(std::shared_ptr<HttpRequest> request);
  void Finish(HttpRequest& request, int curlCode);
  void FinishWithError(HttpRequest& request, std::string error, bool aborted);
  void Detach(HttpRequest& request);
  void StartDecoding(const std::shared_ptr<HttpRequest>& request);
  void FinishDecoded(std::vector<std::shared_ptr<HttpRequest>>& finished);

  void* multi_ = nullptr;  // CURLM*
  std::vector<std::shared_ptr<HttpRequest>> running_;
  // Image requests whose transfer ended and whose picture is being decoded.
  std::vector<std::shared_ptr<HttpRequest>> decoding_;
};

}  // namespace lumora

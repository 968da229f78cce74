/*
 * Runs one curl transfer to its end on the calling thread and turns the outcome into an answer or
 * an Error. PerformBlocking checks the address, sets up the handle through ApplyPolicy and gives
 * curl's callbacks a Blocking record on its own stack, which they fill while curl_easy_perform
 * runs. A callback that stops the transfer on purpose makes curl report a failure, so the record's
 * flags are read together with curl's code to tell a wanted stop from a real error.
 */
#include "platform/services/http/HttpPolicy.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "platform/core/Ascii.h"
#include "platform/core/IoActivity.h"
#include "platform/core/NumberRange.h"
#include "platform/services/http/HttpClient.h"

namespace lumora::http {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsHttpUrl(const std::string& url) {
  auto startsWith = [&url](std::string_view prefix) {
    return url.size() > prefix.size() && ascii::StartsWithIgnoreCase(url, prefix);
  };
  return startsWith("http://") || startsWith("https://");
}

void ApplyPolicy(CURL* easy, const std::string& url, char* errorBuffer) {
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // curl keeps this pointer and writes to it during the transfer, so the buffer must outlive
  // curl_easy_perform.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
  static const std::string agent = HttpClient::UserAgent();
  curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
}

std::string TransportError(int code, const char* buffer) {
  // curl may leave the buffer empty; the general text for the code then stands in.
  std::string text = buffer && buffer[0] ? buffer : curl_easy_strerror(static_cast<CURLcode>(code));
  if (code == CURLE_OPERATION_TIMEDOUT) return "timed out: " + text;
  return text;
}

namespace {

struct Blocking {
  const BlockingCall* call = nullptr;
  CURL* easy = nullptr;
  std::string body;
  bool tooLarge = false;
  bool sawLocation = false;
  bool headersDone = false;
};

// Returning fewer bytes than were handed over makes curl end the transfer with a write error; the
// flag set beforehand tells PerformBlocking why.
size_t OnBlockingBody(char* data, size_t size, size_t count, void* user) {
  auto& b = *static_cast<Blocking*>(user);
  const size_t n = size * count;
  if (b.call->headersOnly) {
    b.headersDone = true;
    return 0;
  }
  // Tested before appending, so the body never exceeds the cap: with a cap of 100 and 90 bytes
  // held, 10 more are taken, while 11 are refused whole.
  if (b.call->maxBodyBytes > 0 && b.body.size() + n > b.call->maxBodyBytes) {
    b.tooLarge = true;
    return 0;
  }
  b.body.append(data, n);
  return n;
}

// Only for headersOnly: ends the transfer at the blank line after the final headers.
size_t OnBlockingHeader(char* data, size_t size, size_t count, void* user) {
  auto& b = *static_cast<Blocking*>(user);
  const size_t n = size * count;
  const std::string_view line(data, n);
  // Each response in a redirect chain starts with a status line; clearing the flag here keeps an
  // earlier Location from counting for a later response.
  if (line.starts_with("HTTP/")) {
    b.sawLocation = false;
    return n;
  }
  if (ascii::StartsWithIgnoreCase(line, "location:")) b.sawLocation = true;
  if (line != "\r\n" && line != "\n") return n;
  long status = 0;
  curl_easy_getinfo(b.easy, CURLINFO_RESPONSE_CODE, &status);
  if (status / 100 == 1) return n;                   // interim response
  // A 302 with a Location goes on to the next response, but a 304 without one is final and stops
  // here.
  if (status / 100 == 3 && b.sawLocation) return n;  // curl follows it
  b.headersDone = true;
  return 0;
}

// A non-zero return makes curl end with CURLE_ABORTED_BY_CALLBACK, which PerformBlocking reports
// as "cancelled".
int OnBlockingProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& b = *static_cast<Blocking*>(user);
  return b.call->cancel && b.call->cancel->load() ? 1 : 0;
}

// At least 1, because curl reads 0 as its default or as no limit, not as a very short time.
long Milliseconds(double seconds) {
  return std::max(1L, SecondsToMilliseconds(seconds));
}

}  // namespace

Result<BlockingAnswer> PerformBlocking(const BlockingCall& call) {
  if (!IsHttpUrl(call.url)) return Error{"unsupported address '" + call.url + "'"};
  GlobalInit();
  if (call.cancel && call.cancel->load()) return Error{"cancelled"};
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) return Error{"cannot start an HTTP transfer"};
  CURL* easy = handle.get();
  Blocking b;
  b.call = &call;
  b.easy = easy;
  char errorText[CURL_ERROR_SIZE] = {};
  ApplyPolicy(easy, call.url, errorText);
  if (call.connectTimeout > 0)
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, Milliseconds(call.connectTimeout));
  if (call.totalTimeout > 0)
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, Milliseconds(call.totalTimeout));
  if (call.stallTimeout > 0) {
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // curl takes whole seconds here, so a fraction is rounded up: 2.3 becomes 3.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     std::max(1L, static_cast<long>(std::ceil(ClampSeconds(call.stallTimeout)))));
  }
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBlockingBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &b);
  if (call.headersOnly) {
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnBlockingHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &b);
  }
  if (call.cancel) {
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnBlockingProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &b);
    // Progress callbacks are off by default; without this the cancel flag would not be looked at
    // during the transfer.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  }
  // curl does not copy the list, so it is owned here until the transfer is over.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  if (call.postBody) {
    headers.reset(curl_slist_append(nullptr, ("Content-Type: " + call.contentType).c_str()));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, call.postBody->data());
    // The explicit size lets the body contain zero bytes; curl would otherwise measure it with
    // strlen.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(call.postBody->size()));
  }

  IoActivity::Scope activity;
  const CURLcode code = curl_easy_perform(easy);
  BlockingAnswer answer;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &answer.status);
  if (code == CURLE_ABORTED_BY_CALLBACK) return Error{"cancelled"};
  // Comes before the general check, which would report curl's write error instead of the cap.
  if (b.tooLarge) return Error{"the answer is larger than the limit"};
  if (code != CURLE_OK && !b.headersDone) return Error{TransportError(code, errorText)};
  answer.body = std::move(b.body);
  return answer;
}

}  // namespace lumora::http

/*
 * Runs one HTTP request to its end on the calling thread with a libcurl easy handle and turns the
 * outcome into a response or an Error. Get and Post both go through Perform, where a null body
 * pointer means GET. A Transfer on Perform's stack is shared with two curl callbacks: one collects
 * the answer, the other polls the cancel flag. Cancellation and an oversized answer both reach
 * Perform as failed transfers, so it tests for them before it falls back to curl's own error text.
 */
#include "platform/services/cloud/BlockingHttp.h"

#include <curl/curl.h>

#include <cmath>
#include <memory>
#include <mutex>

#include "platform/core/IoActivity.h"
#include "platform/core/NumberRange.h"
#include "platform/services/http/HttpClient.h"
#include "platform/services/settings/Settings.h"

namespace lumora::cloud {
namespace {

struct Transfer {
  std::string body;
  bool tooLarge = false;
  const std::atomic<bool>* cancel = nullptr;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Tested before the append, so the body never exceeds the limit; exactly kMaxBody bytes still
  // pass. Taking 0 bytes of a non-empty chunk makes curl fail the transfer, and the flag tells
  // Perform why.
  if (t->body.size() + n > BlockingHttp::kMaxBody) {
    t->tooLarge = true;
    return 0;
  }
  t->body.append(data, n);
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // A nonzero result makes curl_easy_perform stop with CURLE_ABORTED_BY_CALLBACK.
  return t->cancel && t->cancel->load() ? 1 : 0;
}

Result<BlockingResponse> Perform(const std::string& url, const std::string* postBody,
                                 const std::string& contentType, const std::atomic<bool>* cancel) {
  static std::once_flag once;
  // Global setup has to precede the first handle; call_once makes threads that arrive together
  // wait for it.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (cancel && cancel->load()) return Error{"cancelled"};

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy(curl_easy_init(), curl_easy_cleanup);
  if (!easy) return Error{"cannot start an HTTP transfer"};
  CURL* e = easy.get();
  Transfer transfer;
  transfer.cancel = cancel;
  char errorText[CURL_ERROR_SIZE] = {};
  const auto& settings = Settings::Global();
  const double connect = settings.GetFloat(setting::kHttpConnectTimeout);
  const double stall = settings.GetFloat(setting::kHttpStallTimeout);
  const std::string userAgent = HttpClient::UserAgent();

  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
  // Keeps libcurl from using signals for its time-outs, which would be unsafe with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent.c_str());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, SecondsToMilliseconds(connect));
  // Fails a transfer that stays below 1 byte per second for the stall time. Curl wants whole
  // seconds, so 2.5 rounds up to 3; the floor of 1 matters because 0 would turn the check off.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME,
                   std::max(1L, static_cast<long>(std::ceil(ClampSeconds(stall)))));
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
  // Curl leaves the progress callback off by default; without this line a running transfer would
  // not notice `cancel`.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);

  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  if (postBody) {
    const std::string type = "Content-Type: " + contentType;
    headers.reset(curl_slist_append(nullptr, type.c_str()));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // Curl keeps this pointer without copying, so the body must stay alive and unchanged until the
    // transfer ends. The explicit size lets it hold NUL bytes.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, postBody->data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
  }

  IoActivity::Scope activity;
  const CURLcode code = curl_easy_perform(e);
  if (code == CURLE_ABORTED_BY_CALLBACK) return Error{"cancelled"};
  if (transfer.tooLarge) return Error{"the answer is larger than the limit"};
  if (code != CURLE_OK)
    return Error{errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code))};
  BlockingResponse response;
  // After redirects this is the status of the last response.
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &response.status);
  response.body = std::move(transfer.body);
  return response;
}

}  // namespace

Result<BlockingResponse> BlockingHttp::Get(const std::string& url,
                                           const std::atomic<bool>* cancel) {
  return Perform(url, nullptr, {}, cancel);
}

Result<BlockingResponse> BlockingHttp::Post(const std::string& url, const std::string& body,
                                            const std::string& contentType,
                                            const std::atomic<bool>* cancel) {
  return Perform(url, &body, contentType, cancel);
}

}  // namespace lumora::cloud

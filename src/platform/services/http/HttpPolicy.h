// HttpPolicy: what every libcurl handle of the app shares, and the one blocking call built
// on it. Internal to the HTTP layer and its blocking users (the connectivity check, the
// cloud services' workers); the rest of the app goes through HttpClient.
//
// The policy: http and https only (redirects included), at most 5 redirects, TLS
// verification on, no signals, the app's User-Agent, and a body cap where the caller gives
// one. `GlobalInit` is the process's one curl_global_init; every path that makes a handle
// calls it first (cheap after the first time, safe from any thread).
//
// Threads: `PerformBlocking` blocks the calling thread and may run on any thread but the
// frame loop's (the connectivity check, whose time-out is short, is the one exception).
// Errors: a transport failure, a cancellation ("cancelled") or a body over the cap is an
// Error; any HTTP status is a value that the caller judges.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/core/Result.h"

namespace lumora::http {

inline constexpr long kMaxRedirects = 5;

void GlobalInit();
// An absolute http or https address (a bare scheme is not one).
bool IsHttpUrl(const std::string& url);
// Sets the URL and the shared policy on `easy`; `errorBuffer` (CURL_ERROR_SIZE bytes)
// receives curl's error text.
void ApplyPolicy(CURL* easy, const std::string& url, char* errorBuffer);
// curl's text for a failed transfer, "timed out: " first for a time-out.
std::string TransportError(int code, const char* buffer);

struct BlockingCall {
  std::string url;
  const std::string* postBody = nullptr;  // POST when set (the caller keeps it alive)
  std::string contentType;
  double connectTimeout = 0;  // seconds; 0: curl's default
  double totalTimeout = 0;    // seconds for the whole call; 0: none
  double stallTimeout = 0;    // seconds in which nothing arrives; 0: none
  std::uint64_t maxBodyBytes = 0;  // 0: no cap
  // Stop as soon as the final response's headers are in; the body is never read.
  bool headersOnly = false;
  const std::atomic<bool>* cancel = nullptr;
};

struct BlockingAnswer {
  long status = 0;  // 0: no response came
  std::string body;
};

// The call, with an IoActivity scope held while it runs.
Result<BlockingAnswer> PerformBlocking(const BlockingCall& call);

}  // namespace lumora::http

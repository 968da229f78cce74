// BlockingHttp: GET and POST that block the calling thread, for the cloud services' worker
// threads (never the frame loop). One call of the HTTP layer's blocking GET/POST
// (http/HttpPolicy.h), so the same policy as the frame-driven client: http and
// https only (redirects included, at most 5), TLS verification on, the connect and stall
// time-outs of the settings HTTP_CONNECT_TIMEOUT and HTTP_STALL_TIMEOUT, and the app's
// User-Agent. A body larger than kMaxBody fails rather than filling memory.
//
// Thread: any; each call uses its own handle. A call returns early, as a failure with the
// text "cancelled", once `*cancel` turns true. Errors: transport failures are an Error
// with curl's text; any HTTP status is a value (the caller decides what it means). While a
// transfer runs an IoActivity scope is held, so the virtual clock never outruns it.
#pragma once

#include <atomic>
#include <string>

#include "platform/core/Result.h"

namespace lumora::cloud {

struct BlockingResponse {
  long status = 0;
  std::string body;
};

class BlockingHttp {
 public:
  static constexpr size_t kMaxBody = 8 * 1024 * 1024;

  static Result<BlockingResponse> Get(const std::string& url,
                                      const std::atomic<bool>* cancel = nullptr);
  static Result<BlockingResponse> Post(const std::string& url, const std::string& body,
                                       const std::string& contentType,
                                       const std::atomic<bool>* cancel = nullptr);
};

}  // namespace lumora::cloud

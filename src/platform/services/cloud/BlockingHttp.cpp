/*
 * Fills one blocking call of the HTTP layer from the global settings and the caller's arguments,
 * and turns its answer into a Result. Get and Post both go through Perform and differ there only
 * in the body: Get passes a null pointer, Post the address of its string, even when that is empty.
 */
#include "platform/services/cloud/BlockingHttp.h"

#include "platform/services/http/HttpPolicy.h"
#include "platform/services/settings/Settings.h"

namespace lumora::cloud {
namespace {

Result<BlockingResponse> Perform(const std::string& url, const std::string* postBody,
                                 const std::string& contentType, const std::atomic<bool>* cancel) {
  const auto& settings = Settings::Global();
  http::BlockingCall call;
  call.url = url;
  // Borrowed, not copied: the caller's string must live until PerformBlocking returns.
  call.postBody = postBody;
  call.contentType = contentType;
  call.connectTimeout = settings.GetFloat(setting::kHttpConnectTimeout);
  call.stallTimeout = settings.GetFloat(setting::kHttpStallTimeout);
  call.maxBodyBytes = BlockingHttp::kMaxBody;
  call.cancel = cancel;
  auto answer = http::PerformBlocking(call);
  // Only the message text is passed on from a failure.
  if (!answer) return Error{answer.message()};
  return BlockingResponse{answer->status, std::move(answer->body)};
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

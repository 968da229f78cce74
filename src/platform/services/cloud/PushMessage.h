// PushMessage: one message of a push topic, and the parser of the push endpoint's answer.
//
// Thread: any; the parser is a pure function. Errors: an answer that is not a JSON array
// is an Error; items that are not objects with an integer "id" are skipped, as are data
// values that are not strings.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"

namespace lumora::cloud {

struct PushNotification {
  std::string title;
  std::string body;
};

struct PushMessage {
  std::int64_t id = 0;
  std::string topic;
  std::optional<PushNotification> notification;
  std::string from;
  std::optional<std::string> link;
  std::map<std::string, std::string> data;
};

// The messages of `answer` with an id above `after`, in id order.
Result<std::vector<PushMessage>> ParsePushMessages(std::string_view answer,
                                                   const std::string& topic, std::int64_t after);

}  // namespace lumora::cloud

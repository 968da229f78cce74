/*
 * Turns the push endpoint's JSON text into PushMessage values. ParsePushMessages fails as a whole
 * only when the text is not a JSON array; ParseMessage returns nullopt for an item without a
 * usable id, which drops that item alone. What is left is sorted by id, and
 * PushMessaging::KeepOneLink depends on that order to find the newest message.
 */
#include "platform/services/cloud/PushMessage.h"

#include <algorithm>

#include "platform/services/json/JsonRecord.h"

namespace lumora::cloud {
namespace {

// A missing member and one of another type look the same to the caller, so a "from" of 7 ends up
// as an empty text.
std::optional<std::string> StringMember(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<PushMessage> ParseMessage(const json::Json& item, const std::string& topic) {
  if (!item.is_object()) return std::nullopt;
  auto id = item.find("id");
  if (id == item.end() || !id->is_number_integer()) return std::nullopt;
  PushMessage message;
  // An id beyond 64 bits is not a message id.
  if (id->is_number_unsigned() && id->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
    return std::nullopt;
  // Without the range check above, 9223372036854775808 would turn into a negative id here.
  message.id = id->get<std::int64_t>();
  message.topic = topic;
  message.from = StringMember(item, "from").value_or("");
  if (auto link = StringMember(item, "link"); link && !link->empty()) message.link = *link;
  if (auto n = item.find("notification"); n != item.end() && n->is_object()) {
    message.notification = PushNotification{StringMember(*n, "title").value_or(""),
                                            StringMember(*n, "body").value_or("")};
  }
  if (auto data = item.find("data"); data != item.end() && data->is_object()) {
    for (const auto& [key, value] : data->items()) {
      if (value.is_string()) message.data[key] = value.get<std::string>();
    }
  }
  return message;
}

}  // namespace

Result<std::vector<PushMessage>> ParsePushMessages(std::string_view answer,
                                                   const std::string& topic, std::int64_t after) {
  auto doc = json::Parse(answer);
  if (!doc || !doc->is_array()) return Error{"the answer is not a JSON array"};
  std::vector<PushMessage> messages;
  for (const auto& item : *doc) {
    // The bound is exclusive: with after = 5, ids 7, 5, 6 come out as 6, 7.
    if (auto message = ParseMessage(item, topic); message && message->id > after)
      messages.push_back(std::move(*message));
  }
  std::sort(messages.begin(), messages.end(),
            [](const PushMessage& a, const PushMessage& b) { return a.id < b.id; });
  return messages;
}

}  // namespace lumora::cloud

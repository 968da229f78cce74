// The push endpoint's answer, and the log lines its messages become.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/services/cloud/PushMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto messages = lumora::cloud::ParsePushMessages(
      std::string_view(reinterpret_cast<const char*>(data), size), "lm_all", 0);
  if (!messages) return 0;
  std::int64_t last = 1;
  for (const auto& message : *messages) {
    if (message.id < last) __builtin_trap();  // in id order, none at or below "after"
    last = message.id;
    for (const auto& [key, value] : message.data) {
      const std::string line = lumora::Log::Escape("  " + key + ": " + value);
      if (line.find('\n') != std::string::npos) __builtin_trap();
    }
  }
  return 0;
}

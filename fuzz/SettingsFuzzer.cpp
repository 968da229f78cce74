// The --settings file and the --set NAME=VALUE overrides, over the built-in table.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/services/settings/Settings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lumora::Log::SetEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  lumora::Settings settings;
  (void)settings.ApplyJson(text);
  // The same bytes as lines of NAME=VALUE.
  std::vector<std::pair<std::string, std::string>> overrides;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    if (const auto eq = line.find('='); eq != std::string_view::npos)
      overrides.emplace_back(std::string(line.substr(0, eq)), std::string(line.substr(eq + 1)));
    start = end + 1;
  }
  lumora::Settings fresh;
  (void)fresh.Configure({}, overrides);
  // Whatever was accepted reads back as its type without tripping a sanitizer.
  for (const auto& spec : fresh.Specs()) {
    if (spec.type == lumora::SettingType::Float)
      (void)static_cast<float>(fresh.GetFloat(spec.name));
  }
  return 0;
}

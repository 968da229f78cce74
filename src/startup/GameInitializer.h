// GameInitializer: keeps itself across scene loads and carries the logger and tag of the
// ad lines. Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/runtime/Component.h"

namespace Corvane::Common {

// The platform logger seen through one object, so the ad code writes tagged lines the
// same way wherever it holds it.
class AdLogger {
 public:
  void Log(std::string_view tag, std::string_view text) const;
  void LogWarning(std::string_view tag, std::string_view text) const;
  void LogError(std::string_view tag, std::string_view text) const;
};

class GameInitializer : public lumora::Component {
 public:
  static inline GameInitializer* Instance = nullptr;

  AdLogger Adlogger;
  // The tag of every ad line.
  static constexpr const char* kAdsTag = "AdsTag";
  std::string ADSTAG = kAdsTag;

 protected:
  void OnEnabled() override;
  void OnDestroyed() override;
};

}  // namespace Corvane::Common

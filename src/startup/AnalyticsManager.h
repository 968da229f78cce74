// AnalyticsManager: static event logging and crash breadcrumbs. The start-up work fills
// this class in; until then it declares only what the UI framework calls.
#pragma once

#include <string>

namespace Corvane::Analytics {

class AnalyticsManager {
 public:
  // Sends one event; silent until the cloud services are ready.
  static void LogEvent(const std::string& /*eventName*/, const std::string& /*parameterName*/,
                       const std::string& /*value*/) {}
};

}  // namespace Corvane::Analytics

// AnalyticsManager: usage events and crash-reporter breadcrumbs. Everything is dropped
// (not queued) until the cloud services have reported ready. Main thread; never blocks.
#pragma once

#include <string>

namespace Corvane::Analytics {

class AnalyticsManager {
 public:
  // True once the cloud services have reported their dependencies available (the start-up
  // sets it, with OnInitDone) and never cleared; nothing is sent while it is false.
  static inline bool isCloudServicesInitialized = false;

  // Sends one event with one string parameter; the three texts go out lower-cased.
  static void LogEvent(const std::string& eventName, const std::string& parameterName,
                       const std::string& value);
  static void SetUserProperty(const std::string& name, const std::string& value);
  // Adds `message` lower-cased as a breadcrumb when ready; logs it in every case.
  static void CrashLogEvent(const std::string& message);
};

}  // namespace Corvane::Analytics

/*
 * Forwards events, user properties and breadcrumbs to the cloud analytics and crash reporter. Each
 * method checks the shared readiness flag through Ready() first, and only CrashLogEvent still
 * writes its local log line when the flag is false.
 */
#include "services/AnalyticsManager.h"

#include "platform/core/Ascii.h"
#include "platform/core/Log.h"
#include "platform/services/cloud/Analytics.h"
#include "platform/services/cloud/CrashReporter.h"

namespace Corvane::Analytics {
namespace {

using lumora::ascii::ToLower;

bool Ready() {
  return AnalyticsManager::isCloudServicesInitialized;
}

}  // namespace

void AnalyticsManager::LogEvent(const std::string& eventName, const std::string& parameterName,
                                const std::string& value) {
  if (!Ready()) return;
  auto& crash = lumora::cloud::CrashReporter::Shared();
  // Compared before lower-casing, so only this exact spelling sets the key, and the value keeps
  // its case.
  if (eventName == "screen_view") crash.SetCustomKey("screen_view", value);
  lumora::Log::Info(eventName + "<--->" + parameterName + "<--->" + value);
  lumora::cloud::Analytics::Shared().LogEvent(ToLower(eventName), ToLower(parameterName),
                                              ToLower(value));
  // The breadcrumb holds the parameter's name alone, without event or value.
  crash.Log(parameterName);
}

void AnalyticsManager::SetUserProperty(const std::string& name, const std::string& value) {
  if (!Ready()) return;
  lumora::cloud::Analytics::Shared().SetUserProperty(name, value);
}

void AnalyticsManager::CrashLogEvent(const std::string& message) {
  if (Ready()) lumora::cloud::CrashReporter::Shared().Log(ToLower(message));
  lumora::Log::Info(message);
}

}  // namespace Corvane::Analytics

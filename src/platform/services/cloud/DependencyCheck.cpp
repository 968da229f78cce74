/*
 * Decides whether the cloud services may run, from a settings override or from a probe of the
 * config directory. CheckAndFix settles the status on the calling thread, then posts a job that
 * stores it and calls the callback, so the returned object is not done until the queue runs that
 * job.
 */
#include "platform/services/cloud/DependencyCheck.h"

#include <unistd.h>

#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/services/settings/Settings.h"

namespace lumora::cloud {
namespace {

constexpr std::pair<DependencyStatus, std::string_view> kNames[] = {
    {DependencyStatus::Available, "available"},
    {DependencyStatus::Missing, "missing"},
    {DependencyStatus::PermissionDenied, "permission-denied"},
    {DependencyStatus::Disabled, "disabled"},
};

DependencyStatus CheckDevice() {
  const std::string& dir = files::ConfigDir();
  if (Status made = files::CreateDirectories(dir); !made) {
    Log::Write(LogLevel::Warning, "Cloud", "dependency check: " + made.message());
    return DependencyStatus::Missing;
  }
  // Creating a file in a directory takes write and search permission together, so W_OK alone would
  // not do.
  if (access(dir.c_str(), W_OK | X_OK) != 0) return DependencyStatus::PermissionDenied;
  return DependencyStatus::Available;
}

}  // namespace

std::string_view DependencyStatusName(DependencyStatus status) {
  for (const auto& [s, name] : kNames)
    if (s == status) return name;
  return "missing";
}

std::optional<DependencyStatus> DependencyStatusFromName(std::string_view name) {
  for (const auto& [s, n] : kNames)
    if (n == name) return s;
  return std::nullopt;
}

std::shared_ptr<const DependencyCheck> DependencyCheck::CheckAndFix(
    std::function<void(DependencyStatus)> onResult) {
  auto check = std::make_shared<DependencyCheck>();
  const std::string forced = Settings::Global().GetString(setting::kCloudDependencyStatus);
  // A text outside the name table, such as "auto", gives nullopt and so leads to the device probe.
  const auto forcedStatus = DependencyStatusFromName(forced);
  const DependencyStatus status = forcedStatus ? *forcedStatus : CheckDevice();
  // The captured pointer keeps the check alive if the caller drops its own.
  MainThreadQueue::Shared().Post([check, status, onResult = std::move(onResult)] {
    check->status_ = status;
    if (onResult) onResult(status);
  });
  return check;
}

}  // namespace lumora::cloud

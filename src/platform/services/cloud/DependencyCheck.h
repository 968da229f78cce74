// The cloud services' dependency check: makes sure the device has what push messaging,
// analytics and the crash reporter need (a writable config directory, which it creates
// when missing) and reports "available" or the status that stops them.
//
// Thread: call on the main thread; it returns at once and the answer comes through the
// main-thread queue, in a later frame. The setting CLOUD_DEPENDENCY_STATUS, when not
// "auto", forces the answer (tests, demos).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace lumora::cloud {

enum class DependencyStatus { Available, Missing, PermissionDenied, Disabled };
std::string_view DependencyStatusName(DependencyStatus status);
std::optional<DependencyStatus> DependencyStatusFromName(std::string_view name);

class DependencyCheck {
 public:
  bool IsDone() const { return status_.has_value(); }
  // Valid once done.
  DependencyStatus Status() const { return status_.value_or(DependencyStatus::Missing); }

  // Starts the check; `onResult` (optional) runs on the main thread with the answer.
  static std::shared_ptr<const DependencyCheck> CheckAndFix(
      std::function<void(DependencyStatus)> onResult = {});

 private:
  std::optional<DependencyStatus> status_;
};

}  // namespace lumora::cloud

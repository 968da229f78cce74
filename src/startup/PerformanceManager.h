// PerformanceManager: the shared framework's counters of learning activities, kept in
// preference keys named after the activity. Nothing in this app creates or calls it, and
// it exchanges nothing with any server.
#pragma once

#include <string>

struct PerformanceRecord {
  std::string activityName;
  float spentTime = 0;
  int successCount = 0;
  int totalAttempts = 0;
  std::string deviceId;
  std::string fidId;
};

class PerformanceManager {
 public:
  static std::string SpentTimeKey(const std::string& activity) { return activity + "spent_time"; }
  static std::string SuccessCountKey(const std::string& activity) {
    return activity + "sucess_count";
  }
  static std::string TotalAttemptsKey(const std::string& activity) {
    return activity + "total_attempts";
  }
  static constexpr const char* kDeviceIdKey = "device_id";
  static constexpr const char* kFidIdKey = "fid_id";

  // Builds the record of `activity` from the preference store; nothing is sent.
  PerformanceRecord UploadPerformance(const std::string& activity) const;
  // There is nothing to fetch.
  void FetchPerformance() const {}
};

/*
 * Copies one activity's stored counters and the two ids common to all activities into a record,
 * without writing anything.
 */
#include "startup/PerformanceManager.h"

#include "platform/services/prefs/PreferenceStore.h"

PerformanceRecord PerformanceManager::UploadPerformance(const std::string& activity) const {
  auto& prefs = lumora::PreferenceStore::Shared();
  PerformanceRecord record;
  record.activityName = activity;
  // The activity "piano" reads "pianospent_time"; a counter not yet stored gives 0.
  record.spentTime = prefs.GetFloat(SpentTimeKey(activity), 0);
  record.successCount = prefs.GetInt(SuccessCountKey(activity), 0);
  record.totalAttempts = prefs.GetInt(TotalAttemptsKey(activity), 0);
  record.deviceId = prefs.GetString(kDeviceIdKey);
  record.fidId = prefs.GetString(kFidIdKey);
  return record;
}

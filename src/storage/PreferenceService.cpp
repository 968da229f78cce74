/*
 * Passes typed reads and writes to the shared preference store, adding integer arithmetic for the
 * increments. Values stay in the store and none are cached here, so changes made elsewhere show at
 * the next read. Write results are discarded, so callers do not learn of a failed write.
 */
#include "storage/PreferenceService.h"

#include <cmath>
#include <limits>

#include "platform/services/prefs/PreferenceStore.h"

namespace kesto::PlayerLocalDataStore {
namespace {

lumora::PreferenceStore& Store() {
  return lumora::PreferenceStore::Shared();
}

// Two's-complement wrap-around, as counters have always overflowed.
std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  // Adding as unsigned avoids undefined signed overflow: 2,147,483,647 plus 1 gives
  // -2,147,483,648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

std::int32_t TruncateToInt(double value) {
  // NaN compares false with both bounds, so it would otherwise reach the cast. Casting a value
  // outside the int range is undefined, hence the bounds first: 2.9 gives 2, -2.9 gives -2 and
  // 1e12 gives 2,147,483,647.
  if (std::isnan(value)) return 0;
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  if (value <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (value >= kMax) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(value);
}

}  // namespace

void PreferenceService::IncrementInt(const std::string& key, std::int32_t value) {
  (void)Store().SetInt(key, WrappingAdd(Store().GetInt(key, 0), value));
}

std::int32_t PreferenceService::GetIntValue(const std::string& key,
                                            std::int32_t defaultValue) const {
  return Store().GetInt(key, defaultValue);
}

void PreferenceService::SetIntValue(const std::string& key, std::int32_t value) {
  (void)Store().SetInt(key, value);
}

// The fraction is cut from each step, not from the total, so adding 0.5 twice changes nothing. The
// saturated step can still wrap the sum.
void PreferenceService::IncrementDouble(const std::string& key, double value) {
  (void)Store().SetInt(key, WrappingAdd(Store().GetInt(key, 0), TruncateToInt(value)));
}

// Reads the same integer entry as GetIntValue, so the two are interchangeable for a key.
std::int32_t PreferenceService::GetDoubleValue(const std::string& key,
                                               std::int32_t defaultValue) const {
  return Store().GetInt(key, defaultValue);
}

void PreferenceService::SetDoubleValue(const std::string& key, std::int32_t value) {
  (void)Store().SetInt(key, value);
}

std::string PreferenceService::GetStringValue(const std::string& key) const {
  return Store().GetString(key, "");
}

void PreferenceService::SetStringValue(const std::string& key, const std::string& value) {
  (void)Store().SetString(key, value);
}

bool PreferenceService::HasKeyPresent(const std::string& key) const {
  return Store().Has(key);
}

}  // namespace kesto::PlayerLocalDataStore

// PreferenceService: typed operations over the preference store for the app's scripts.
// None of them flushes the store. The operations named after doubles keep integers, as
// the keys they serve always have.
#pragma once

#include <cstdint>
#include <string>

#include "common/Singleton.h"

namespace kesto::PlayerLocalDataStore {

class PreferenceService : public Singleton<PreferenceService> {
 public:
  void IncrementInt(const std::string& key, std::int32_t value);
  std::int32_t GetIntValue(const std::string& key, std::int32_t defaultValue) const;
  void SetIntValue(const std::string& key, std::int32_t value);

  // Adds `value` cut toward zero to a 32-bit int (saturating outside its range).
  void IncrementDouble(const std::string& key, double value);
  std::int32_t GetDoubleValue(const std::string& key, std::int32_t defaultValue) const;
  void SetDoubleValue(const std::string& key, std::int32_t value);

  // "" when absent.
  std::string GetStringValue(const std::string& key) const;
  void SetStringValue(const std::string& key, const std::string& value);

  bool HasKeyPresent(const std::string& key) const;
};

}  // namespace kesto::PlayerLocalDataStore

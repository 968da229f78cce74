// The one home of the preference keys and of the names of keys and files that several
// subsystems share. A key is written here once and read through its constant everywhere.
#pragma once

struct GameConstants {
  static constexpr const char* SAVE_DATA_KEY = "Lumora";
  static constexpr const char* DEFAULT_LANGUAGE = "English";
  // The version of the cached catalogue (float).
  static constexpr const char* JSON_VERSION = "JsonVersion";
  // The developer log switch; only its presence counts.
  static constexpr const char* APP_LOGEVENT = "logs_enabled";
  // Launches of the app on this device (int).
  static constexpr const char* SESSION_COUNT = "SessionCount";
  // Read into the save record; nothing writes it (int).
  static constexpr const char* AD_COUNT = "AdCount";
  // Interstitials shown on this device (int).
  static constexpr const char* SHOW_AD_COUNT = "show_ad_count";
  // Per-category usage data (JSON text).
  static constexpr const char* CATEGORIES_ANALYTICS_DATA = "categoriesAnalyticsData";
};

// Names of keys and files that several subsystems share.
#pragma once

struct GameConstants {
  static constexpr const char* SAVE_DATA_KEY = "Lumora";
  static constexpr const char* DEFAULT_LANGUAGE = "English";
  static constexpr const char* JSON_VERSION = "JsonVersion";
  static constexpr const char* APP_LOGEVENT = "logs_enabled";
};

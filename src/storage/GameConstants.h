// The one home of the preference keys and of the names of keys and files that several
// subsystems share. A key is written here once and read through its constant everywhere.
#pragma once

#include <array>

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
  // The daily screen-time limit in minutes, 0 for none (int).
  static constexpr const char* SCREEN_TIME_LIMIT = "screen_time_limit";
  // The local day being counted, as yyyymmdd (int), and what belongs to that day alone:
  // the seconds watched (float), the seconds a parent granted beyond the limit (float) and
  // whether a parent lifted the limit for the day (int 1).
  static constexpr const char* SCREEN_TIME_DAY = "screen_time_day";
  static constexpr const char* SCREEN_TIME_WATCHED = "screen_time_watched";
  static constexpr const char* SCREEN_TIME_GRANTED = "screen_time_granted";
  static constexpr const char* SCREEN_TIME_LIFTED = "screen_time_lifted";
  // The limit as it was last written, read when SCREEN_TIME_LIMIT is not one of the choices
  // (int).
  static constexpr const char* SCREEN_TIME_LIMIT_GOOD = "screen_time_limit_good";
  // The children's profiles (JSON text, see Profiles.h), the copy of the last record
  // written whole, and the id of the profile in use (int). The screen-time keys above are
  // kept per profile under names made by ProfileKey, and so is PROFILE_FAVOURITES (JSON
  // text: a list of video addresses) for every profile but the first, whose favourites
  // are the save record's.
  static constexpr const char* PROFILES = "profiles";
  static constexpr const char* PROFILES_LAST_GOOD = "profiles_last_good";
  static constexpr const char* PROFILE_ACTIVE = "profile_active";
  static constexpr const char* PROFILE_FAVOURITES = "profile_favourites";
  // When the parent gate's lock-out ends, in Unix seconds (text), so that a restart does
  // not lift it.
  static constexpr const char* PARENT_GATE_LOCKED_UNTIL = "ParentGateLockedUntil";
  // The parent's switches (int 1 on, 0 off; absent: off): captions on songs, and calm
  // motion (no breathing, particles or character loops).
  static constexpr const char* SING_ALONG_WORDS = "sing_along_words";
  static constexpr const char* REDUCED_MOTION = "reduced_motion";

  // What the app keeps in its data directory: the save file with the file cache, the
  // more-apps folder and the cached catalogue. A version wipe removes these and nothing
  // else, so a data directory shared with other files never loses them.
  static constexpr const char* SAVE_FOLDER = "Save";
  static constexpr const char* MORE_APPS_FOLDER = "MoreAppsData";
  static constexpr const char* VIDEO_JSON_FILE = "videoData.json";
  static constexpr std::array<const char*, 3> APP_DATA_ENTRIES{SAVE_FOLDER, MORE_APPS_FOLDER,
                                                               VIDEO_JSON_FILE};
  // Where each video was left, per catalogue URL, in the data directory. Not one of the
  // entries above: a new catalogue version keeps the places of the videos it still has.
  static constexpr const char* RESUME_POSITIONS_FILE = "ResumePositions.json";
  // The keys and files a profile has of its own, removed with it.
  static constexpr std::array<const char*, 7> PROFILE_KEYS{
      SCREEN_TIME_LIMIT,  SCREEN_TIME_LIMIT_GOOD, SCREEN_TIME_DAY,   SCREEN_TIME_WATCHED,
      SCREEN_TIME_GRANTED, SCREEN_TIME_LIFTED,    PROFILE_FAVOURITES};
  static constexpr std::array<const char*, 1> PROFILE_FILES{RESUME_POSITIONS_FILE};
};

// LocalSaveData: the save record (settings, favourites, content-configuration state and a
// few counters), held by LocalDataManager and written whole as one JSON object whose
// members follow the order below. Its text form is what the save file wraps.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/GameConfigData.h"
#include "storage/LocalDateTime.h"

enum class EAudioLayer { Sound = 0, Music = 1 };

struct FavoriteVideoData {
  // Each favourite as its video's address, in the order they were added.
  std::vector<std::string> FavVideoList;

  // Appends unless an equal address is already there. Neither call saves.
  void AddFav(const std::string& videoID);
  // Removes the first equal address, if any.
  void RemoveFav(const std::string& videoID);

  bool operator==(const FavoriteVideoData&) const = default;
};

struct FeedbackStatusData {
  bool RatingDone = false;
  std::int32_t LocalAppSession = 0;

  void IncrementAppSession();

  bool operator==(const FeedbackStatusData&) const = default;
};

class LocalSaveData {
 public:
  std::map<EAudioLayer, bool> AudioLayerToggle{{EAudioLayer::Music, true},
                                               {EAudioLayer::Sound, true}};
  bool VibrationSetting = true;
  bool AllowDownload = true;
  bool Autoplay = true;
  std::string CurrentLanguage = "English";
  GameConfigData MainConfigData;
  float ConfigVersion = 0;
  std::map<std::string, std::int32_t> scatchedImages;
  std::string currentSpeechCategory = "Alphabets";
  std::string MainSpeechScroller = "Alphabets";
  std::string fungamesSubActivityName;
  FavoriteVideoData FavoriteVideos;
  FeedbackStatusData FeedbackData;
  float eventToRun = 15;
  bool firstTime = false;
  LocalDateTime EventRunningDays;

  // The preference "SessionCount" plus 1, flushed at once.
  static void IncrementCurrentSession();
  // "SessionCount" and "AdCount" at the moment of reading, 0 when absent.
  static std::int32_t GetCurrentSession();
  static std::int32_t ShowInterestialAd();

  // Whether the new-content window is still open at `now` (the current time by default).
  bool IsEventRunning() const;
  bool IsEventRunning(const LocalDateTime& now) const;
  // Opens the new-content window at `now` unless it was opened already.
  void StartEventWindow(const LocalDateTime& now);
  void ToggleMusicOrSoundSetting(EAudioLayer layer, bool on);

  // Compact JSON, members in declaration order, then the two read-only counters.
  std::string ToJsonText() const;
  // A record with the defaults, replaced by every usable member of the text; absent when
  // the text is not a JSON object.
  static std::optional<LocalSaveData> FromJsonText(std::string_view text);

  bool operator==(const LocalSaveData&) const = default;
};

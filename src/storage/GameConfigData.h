// GameConfigData: the addresses of the content-configuration files, kept in the save
// record; every member is unset (JSON null) until a configuration fills it.
// EConfigFileName: names a configuration file, each value carrying the member that holds
// its address.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct GameConfigData {
  std::optional<std::string> LocalizationUrl;
  std::optional<std::string> VideoDataUrl;
  std::optional<std::string> StoryDataurl;
  std::optional<std::string> PianoDataUrl;
  std::optional<std::string> OtherAppUrl;
  std::optional<std::string> SpeechRecognition;

  // The member of that name, or null when there is no such member.
  const std::optional<std::string>* Member(std::string_view name) const;

  nlohmann::ordered_json ToJson() const;
  // Members that are strings replace the defaults; anything else leaves them unset.
  static GameConfigData FromJson(const nlohmann::json& j);

  bool operator==(const GameConfigData&) const = default;
};

enum class EConfigFileName {
  LocalizationConfig = 0,
  Video = 1,
  Stories = 2,
  ColoringBook = 3,
  ScratchingBook = 4,
  JoinDots = 5,
  PrecutPuzzle = 6,
  MainConfig = 7,
  PianoMusicData = 8,
  OtherApps = 9,
  SpeechRecognition = 12,
};

// The GameConfigData member that holds the file's address; empty for MainConfig (whose
// address is a setting) and for the files that name built-in assets.
std::string_view ConfigMemberName(EConfigFileName name);

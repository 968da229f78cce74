/*
 * Keeps the save record's rules and converts the whole record to and from one JSON object. Writing
 * lists the members by hand in a fixed order, and reading starts from a default record and
 * replaces members one at a time, so a new member has to be added to both. The session and ad
 * counts live in the preference store instead: they are written into the text as they stand at
 * that moment and not read back. Changes to the record stay in memory until a caller stores the
 * text.
 */
#include "storage/LocalSaveData.h"

#include <algorithm>
#include <charconv>

#include "platform/services/json/JsonRecord.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "storage/GameConstants.h"

namespace json = lumora::json;
using lumora::PreferenceStore;

namespace {

// A 32-bit float as the JSON number with its shortest decimal form (0.1, not
// 0.100000001490116), so the text reads as the value the record holds.
json::OrderedJson FloatJson(float value) {
  // The shortest digits that give back the same float are read again as a double. 0.1f becomes
  // "0.1" and then the double 0.1, whereas widening it directly would carry the float's rounding
  // error into the text.
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (ec != std::errc()) return json::OrderedJson(static_cast<double>(value));
  double shortest = 0;
  std::from_chars(buffer, end, shortest);
  return json::OrderedJson(shortest);
}

// These names are the JSON keys for both writing and reading, so changing one makes the setting in
// existing saves go unread.
const char* LayerName(EAudioLayer layer) {
  return layer == EAudioLayer::Music ? "Music" : "Sound";
}

}  // namespace

void FavoriteVideoData::AddFav(const std::string& videoID) {
  if (std::find(FavVideoList.begin(), FavVideoList.end(), videoID) == FavVideoList.end())
    FavVideoList.push_back(videoID);
}

void FavoriteVideoData::RemoveFav(const std::string& videoID) {
  auto it = std::find(FavVideoList.begin(), FavVideoList.end(), videoID);
  if (it != FavVideoList.end()) FavVideoList.erase(it);
}

void FeedbackStatusData::IncrementAppSession() {
  // The addition is unsigned because signed overflow is undefined: 2,147,483,647 goes on to
  // -2,147,483,648.
  LocalAppSession = static_cast<std::int32_t>(static_cast<std::uint32_t>(LocalAppSession) + 1u);
}

// Works on the preference store alone, so no record is needed and a loaded save cannot set the
// count back. It wraps like the app session counter, and a failed write or flush is not reported.
void LocalSaveData::IncrementCurrentSession() {
  PreferenceStore& prefs = PreferenceStore::Shared();
  const auto next = static_cast<std::uint32_t>(prefs.GetInt(GameConstants::SESSION_COUNT, 0)) + 1u;
  (void)prefs.SetInt(GameConstants::SESSION_COUNT, static_cast<std::int32_t>(next));
  (void)prefs.Flush();
}

std::int32_t LocalSaveData::GetCurrentSession() {
  return PreferenceStore::Shared().GetInt(GameConstants::SESSION_COUNT, 0);
}

// Despite its name this displays nothing; it only reads the stored count.
std::int32_t LocalSaveData::ShowInterestialAd() {
  return PreferenceStore::Shared().GetInt(GameConstants::AD_COUNT, 0);
}

bool LocalSaveData::IsEventRunning() const {
  return IsEventRunning(LocalDateTime::Now());
}

bool LocalSaveData::IsEventRunning(const LocalDateTime& now) const {
  // An unset end has no meaningful ticks, so it must be ruled out before the subtraction.
  if (EventRunningDays.IsUnset()) return false;
  // Whole seconds of the span, cut toward zero as the span's components are; in 64 bits,
  // since a span of centuries does not fit 32.
  const std::int64_t span = EventRunningDays.LocalTicks() - now.LocalTicks();
  // Less than one whole second left counts as closed: 9,000,000 ticks divide to 0, while
  // 10,000,000 give 1 and keep the window open. Both ends are local readings, so an offset change
  // between them shifts the span by that amount.
  return span / LocalDateTime::kTicksPerSecond > 0;
}

void LocalSaveData::StartEventWindow(const LocalDateTime& now) {
  // The flag is saved with the record, so the window opens once per record and later calls cannot
  // extend it, even after it has closed.
  if (firstTime) return;
  firstTime = true;
  // NOTE: the product is a 32-bit float, as the window's length always has been.
  const float seconds = eventToRun * 24.0f * 60.0f * 60.0f;
  // The default of 15 days makes 1,296,000 seconds after `now`.
  EventRunningDays = now.AddSeconds(seconds);
}

void LocalSaveData::ToggleMusicOrSoundSetting(EAudioLayer layer, bool on) {
  AudioLayerToggle[layer] = on;
}

std::string LocalSaveData::ToJsonText() const {
  json::OrderedJson toggles = json::OrderedJson::object();
  // The explicit list puts Music first; iterating over the map would put Sound first, since its
  // enum value is lower. A layer missing from the map is left out of the text.
  for (EAudioLayer layer : {EAudioLayer::Music, EAudioLayer::Sound}) {
    auto it = AudioLayerToggle.find(layer);
    if (it != AudioLayerToggle.end()) toggles[LayerName(layer)] = it->second;
  }
  json::OrderedJson scratched = json::OrderedJson::object();
  for (const auto& [name, value] : scatchedImages)
    scratched[name] = value;

  json::OrderedJson out = json::OrderedJson::object();
  out["AudioLayerToggle"] = std::move(toggles);
  out["VibrationSetting"] = VibrationSetting;
  out["AllowDownload"] = AllowDownload;
  out["Autoplay"] = Autoplay;
  out["CurrentLanguage"] = CurrentLanguage;
  out["MainConfigData"] = MainConfigData.ToJson();
  out["ConfigVersion"] = FloatJson(ConfigVersion);
  out["scatchedImages"] = std::move(scratched);
  out["currentSpeechCategory"] = currentSpeechCategory;
  out["MainSpeechScroller"] = MainSpeechScroller;
  out["fungamesSubActivityName"] = fungamesSubActivityName;
  // The inner braces form a name and value pair, which makes this an object with one member rather
  // than an array.
  out["FavoriteVideos"] = {{"FavVideoList", FavoriteVideos.FavVideoList}};
  out["FeedbackData"] = {{"RatingDone", FeedbackData.RatingDone},
                         {"LocalAppSession", FeedbackData.LocalAppSession}};
  out["eventToRun"] = FloatJson(eventToRun);
  out["firstTime"] = firstTime;
  out["EventRunningDays"] = EventRunningDays.ToRoundTripText();
  out["GetCurrentSession"] = GetCurrentSession();
  out["ShowInterestialAd"] = ShowInterestialAd();
  // Invalid UTF-8 in a string is written as the replacement character. The library's default is to
  // throw, which would lose the whole save over one bad byte.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<LocalSaveData> LocalSaveData::FromJsonText(std::string_view text) {
  auto doc = json::Parse(text);
  // Only text that is no JSON object fails as a whole. Past this point an unusable member costs
  // just itself and keeps its default.
  if (!doc || !doc->is_object()) return std::nullopt;
  const json::Json& j = *doc;
  LocalSaveData record;

  if (auto it = j.find("AudioLayerToggle"); it != j.end() && it->is_object()) {
    // The default record already holds both layers as true, so indexing finds an existing entry
    // and a layer absent from the text stays on.
    for (EAudioLayer layer : {EAudioLayer::Music, EAudioLayer::Sound})
      json::ReadMember(*it, LayerName(layer), record.AudioLayerToggle[layer]);
  }
  json::ReadMember(j, "VibrationSetting", record.VibrationSetting);
  json::ReadMember(j, "AllowDownload", record.AllowDownload);
  json::ReadMember(j, "Autoplay", record.Autoplay);
  json::ReadMember(j, "CurrentLanguage", record.CurrentLanguage);
  if (auto it = j.find("MainConfigData"); it != j.end())
    record.MainConfigData = GameConfigData::FromJson(*it);
  json::ReadMember(j, "ConfigVersion", record.ConfigVersion);
  if (auto it = j.find("scatchedImages"); it != j.end() && it->is_object()) {
    for (const auto& [name, value] : it->items()) {
      std::int32_t number = 0;
      // Entries are judged one by one, so a value that is not a usable number drops its own name
      // and leaves the others.
      if (json::ReadValue(value, number)) record.scatchedImages[name] = number;
    }
  }
  json::ReadMember(j, "currentSpeechCategory", record.currentSpeechCategory);
  json::ReadMember(j, "MainSpeechScroller", record.MainSpeechScroller);
  json::ReadMember(j, "fungamesSubActivityName", record.fungamesSubActivityName);
  if (auto it = j.find("FavoriteVideos"); it != j.end())
    json::ReadMember(*it, "FavVideoList", record.FavoriteVideos.FavVideoList);
  if (auto it = j.find("FeedbackData"); it != j.end()) {
    json::ReadMember(*it, "RatingDone", record.FeedbackData.RatingDone);
    json::ReadMember(*it, "LocalAppSession", record.FeedbackData.LocalAppSession);
  }
  json::ReadMember(j, "eventToRun", record.eventToRun);
  json::ReadMember(j, "firstTime", record.firstTime);
  std::string when;
  if (json::ReadMember(j, "EventRunningDays", when)) {
    // A date that does not parse leaves the end unset, which IsEventRunning treats as closed. The
    // text written for an unset end parses back to unset.
    if (auto parsed = LocalDateTime::ParseRoundTrip(when)) record.EventRunningDays = *parsed;
  }
  // GetCurrentSession and ShowInterestialAd are read-only: ignored here.
  return record;
}

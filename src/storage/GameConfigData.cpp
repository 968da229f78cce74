/*
 * Lists the record's members once, by name, in ForEachMember; lookup by name, writing and reading
 * all walk that list. ConfigMemberName supplies the names that Member then looks up.
 */
#include "storage/GameConfigData.h"

namespace {

// Data is deduced as const or not, so one list serves both the readers and FromJson, which fills
// the members. A member left out of it is neither saved, loaded nor found.
template <typename Data, typename Visit>
void ForEachMember(Data& data, Visit visit) {
  // The names are also the JSON keys, so changing one leaves the value stored under the old key
  // unread.
  visit("LocalizationUrl", data.LocalizationUrl);
  visit("VideoDataUrl", data.VideoDataUrl);
  visit("StoryDataurl", data.StoryDataurl);
  visit("PianoDataUrl", data.PianoDataUrl);
  visit("OtherAppUrl", data.OtherAppUrl);
  visit("SpeechRecognition", data.SpeechRecognition);
}

}  // namespace

const std::optional<std::string>* GameConfigData::Member(std::string_view name) const {
  // Null means an unknown name, while a known but unset member gives a pointer to an empty
  // optional; the pointer is valid only as long as this record.
  const std::optional<std::string>* found = nullptr;
  ForEachMember(*this, [&](std::string_view member, const std::optional<std::string>& value) {
    if (member == name) found = &value;
  });
  return found;
}

nlohmann::ordered_json GameConfigData::ToJson() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  ForEachMember(*this, [&](const char* member, const std::optional<std::string>& value) {
    // Unset members are written as null to keep the key present, and FromJson reads null back as
    // unset.
    out[member] = value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
  });
  return out;
}

GameConfigData GameConfigData::FromJson(const nlohmann::json& j) {
  GameConfigData data;
  if (!j.is_object()) return data;
  ForEachMember(data, [&](const char* member, std::optional<std::string>& value) {
    auto it = j.find(member);
    if (it != j.end() && it->is_string()) value = it->get<std::string>();
  });
  return data;
}

std::string_view ConfigMemberName(EConfigFileName name) {
  switch (name) {
    case EConfigFileName::LocalizationConfig:
      // Each name must match ForEachMember letter for letter, including the small "u" in
      // "StoryDataurl", or Member finds nothing.
      return "LocalizationUrl";
    case EConfigFileName::Video:
      return "VideoDataUrl";
    case EConfigFileName::Stories:
      return "StoryDataurl";
    case EConfigFileName::PianoMusicData:
      return "PianoDataUrl";
    case EConfigFileName::OtherApps:
      return "OtherAppUrl";
    case EConfigFileName::SpeechRecognition:
      return "SpeechRecognition";
    default:
      return {};
  }
}

/*
 * Turns the stored profile text into a checked list, and each change to that list back into text.
 * Reading goes from Load() through ParseList() to ReadProfile(), with the last good copy parsed
 * first so that it can stand in for damaged parts. Changes alter the list in memory and then call
 * Save(), which writes the record and its copy; the profile in use has a key of its own, written
 * by Switch(). The id links a profile to its data, because ProfileKey() and ProfileFile() build
 * the names from it, so ids must stay unique.
 */
#include "storage/Profiles.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "storage/GameConstants.h"
#include "storage/LocalDataManager.h"

using lumora::Log;
using Json = nlohmann::json;

namespace {

// Used for stored names as well as newly typed ones, so both obey the same limit.
std::string CleanName(std::string_view name) {
  std::string text(name);
  return lumora::utf8::Truncate(text, Profiles::kMaxNameChars);
}

// With eight avatars, 7 is kept while 8 and -1 become 0.
int CleanAvatar(int avatar) {
  return avatar >= 0 && avatar < Profiles::kAvatarCount ? avatar : 0;
}

// All or nothing: ["A", 7] gives absent, not a list of "A", so the caller can tell damage from a
// choice. An empty array is a valid answer meaning no groups.
std::optional<std::vector<std::string>> ReadNames(const Json& entry, const char* member) {
  auto it = entry.find(member);
  if (it == entry.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> names;
  for (const Json& name : *it) {
    if (!name.is_string()) return std::nullopt;
    names.push_back(name.get<std::string>());
  }
  return names;
}

// `damaged` marks a list that is usable although an entry was skipped or had its choices replaced.
// The default nextId of 2 serves the single-profile records that Load() makes without parsing.
struct ParsedList {
  std::vector<ChildProfile> profiles;
  int nextId = Profiles::kFirstId + 1;
  bool damaged = false;
};

// One profile of the record. `lastGood` is the same profile in the last good copy, if any.
std::optional<ChildProfile> ReadProfile(const Json& entry, const ChildProfile* lastGood,
                                        bool& damaged) {
  // Without a valid id the entry is given up, since neither its last good copy nor its own keys
  // and files could be found.
  if (!entry.is_object()) return std::nullopt;
  auto id = entry.find("id");
  if (id == entry.end() || !id->is_number_integer() || id->get<std::int64_t>() < 1 ||
      id->get<std::int64_t>() > 1'000'000)
    return std::nullopt;
  ChildProfile profile;
  profile.Id = id->get<int>();
  // A bad name or avatar just leaves the default and does not count as damage, as neither decides
  // what the child may see.
  if (auto name = entry.find("name"); name != entry.end() && name->is_string())
    profile.Name = CleanName(name->get<std::string>());
  if (auto avatar = entry.find("avatar"); avatar != entry.end() && avatar->is_number_integer())
    profile.Avatar = CleanAvatar(avatar->get<int>());
  auto approved = ReadNames(entry, "approved");
  auto known = ReadNames(entry, "known");
  auto show = entry.find("showNew");
  // The three members are accepted only together, because each has meaning only beside the others.
  // If showNew alone is missing, the readable approved and known lists are dropped as well and the
  // last good ones used.
  if (approved && known && show != entry.end() && show->is_boolean()) {
    profile.ApprovedGroups = std::move(*approved);
    profile.KnownGroups = std::move(*known);
    profile.ShowNewGroups = show->get<bool>();
    return profile;
  }
  // What the child may see is not readable: the last good choice, and nothing new.
  damaged = true;
  // With no last good copy both lists are empty and new groups are hidden, so MaySee() is false
  // for every group.
  profile.ApprovedGroups = lastGood ? lastGood->ApprovedGroups : std::vector<std::string>{};
  profile.KnownGroups = lastGood ? lastGood->KnownGroups : std::vector<std::string>{};
  profile.ShowNewGroups = false;
  return profile;
}

// Absent means that no profile could be read; lesser damage is reported through the `damaged`
// member. `lastGood` is null while the last good copy itself is being parsed.
std::optional<ParsedList> ParseList(const std::string& text, const ParsedList* lastGood) {
  Json doc = Json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  auto list = doc.find("profiles");
  if (list == doc.end() || !list->is_array()) return std::nullopt;
  ParsedList parsed;
  for (const Json& entry : *list) {
    // Entries after the eighth accepted profile are ignored and do not count as damage.
    if (parsed.profiles.size() == Profiles::kMaxProfiles) break;
    const ChildProfile* good = nullptr;
    if (lastGood && entry.is_object() && entry.contains("id") && entry["id"].is_number_integer()) {
      const int id = entry["id"].get<int>();
      for (const ChildProfile& p : lastGood->profiles)
        if (p.Id == id) good = &p;
    }
    auto profile = ReadProfile(entry, good, parsed.damaged);
    // The first entry with an id wins; a second one would share its keys and files.
    const bool repeated = profile && std::ranges::any_of(parsed.profiles, [&](const ChildProfile& p) {
                            return p.Id == profile->Id;
                          });
    if (!profile || repeated) {
      parsed.damaged = true;
      continue;
    }
    parsed.profiles.push_back(std::move(*profile));
  }
  // An empty list counts as unreadable, so a parsed list has at least one profile and Load() may
  // call front().
  if (parsed.profiles.empty()) return std::nullopt;
  int maxId = 0;
  for (const ChildProfile& p : parsed.profiles) maxId = std::max(maxId, p.Id);
  // The next id must lie above every id in use, whatever the stored number says: ids 1 and 3 with
  // "next" 2 give 4, with "next" 7 give 7. The upper clamp is one past the largest id
  // ReadProfile() accepts.
  parsed.nextId = maxId + 1;
  if (auto next = doc.find("next"); next != doc.end() && next->is_number_integer())
    parsed.nextId = std::max(parsed.nextId, std::clamp(next->get<int>(), 1, 1'000'001));
  return parsed;
}

// The member names must match those ReadProfile() and ParseList() look up; a renamed choice member
// would read as damage.
std::string ToText(const std::vector<ChildProfile>& profiles, int nextId) {
  Json list = Json::array();
  for (const ChildProfile& p : profiles) {
    list.push_back({{"id", p.Id},
                    {"name", p.Name},
                    {"avatar", p.Avatar},
                    {"approved", p.ApprovedGroups},
                    {"known", p.KnownGroups},
                    {"showNew", p.ShowNewGroups}});
  }
  return Json{{"next", nextId}, {"profiles", std::move(list)}}.dump();
}

// A damaged record is read at each Load of the run: it is said once.
void LogDamage(const std::string& text, const std::string& what) {
  static std::string said;
  if (said == text) return;
  said = text;
  Log::Warning("profiles: " + what);
}

}  // namespace

// Tries the record, then the last good copy, then a single default profile. Nothing is written
// here, so a repaired list reaches the store only with the next change.
Profiles Profiles::Load() {
  const lumora::PreferenceStore& store = lumora::PreferenceStore::Shared();
  Profiles out;
  const std::string text = store.GetString(GameConstants::PROFILES);
  const std::string goodText = store.GetString(GameConstants::PROFILES_LAST_GOOD);
  std::optional<ParsedList> lastGood =
      goodText.empty() ? std::nullopt : ParseList(goodText, nullptr);
  std::optional<ParsedList> parsed;
  if (text.empty() && goodText.empty()) {
    // A device of the single-user app, or a first start: that user is the first profile.
    parsed.emplace();
    // The default profile has no known groups and shows new ones, so every group counts as new and
    // is visible.
    parsed->profiles.push_back(ChildProfile{});
  } else if (!text.empty()) {
    parsed = ParseList(text, lastGood ? &*lastGood : nullptr);
  }
  if (!parsed && lastGood) {
    LogDamage(text, "the profile record is damaged; the last good one is used, with new groups hidden");
    parsed = std::move(lastGood);
    // The copy may be older than the damaged record, so groups it does not know stay hidden until
    // a parent chooses again.
    for (ChildProfile& p : parsed->profiles) p.ShowNewGroups = false;
    parsed->damaged = true;
  } else if (!parsed) {
    LogDamage(text, "the profile record is damaged and no good copy is kept; one profile that "
                    "sees no group until a parent chooses");
    parsed.emplace();
    ChildProfile safe;
    safe.ShowNewGroups = false;
    parsed->profiles.push_back(std::move(safe));
    parsed->damaged = true;
  } else if (parsed->damaged) {
    LogDamage(text, "a profile in the record is damaged; what it may see is its last good choice, "
                    "with new groups hidden");
  }
  out.profiles_ = std::move(parsed->profiles);
  out.nextId_ = parsed->nextId;
  out.damaged_ = parsed->damaged;
  const int active = store.GetInt(GameConstants::PROFILE_ACTIVE, kFirstId);
  // A stored id that matches no profile falls back to the first in the list; the key itself is
  // left unchanged.
  out.activeId_ = out.Find(active) ? active : out.profiles_.front().Id;
  return out;
}

const ChildProfile& Profiles::Active() const {
  const ChildProfile* active = Find(activeId_);
  return active ? *active : profiles_.front();
}

// The pointer leads into the list, so adding or removing a profile can invalidate it.
const ChildProfile* Profiles::Find(int id) const {
  for (const ChildProfile& p : profiles_)
    if (p.Id == id) return &p;
  return nullptr;
}

ChildProfile* Profiles::FindMutable(int id) {
  return const_cast<ChildProfile*>(Find(id));
}

bool Profiles::Save() {
  lumora::PreferenceStore& store = lumora::PreferenceStore::Shared();
  const std::string text = ToText(profiles_, nextId_);
  // The order matters: the copy is written only after the record was accepted, so a refused record
  // leaves the previous good copy in place.
  const bool saved = static_cast<bool>(store.SetString(GameConstants::PROFILES, text)) &&
                     static_cast<bool>(store.SetString(GameConstants::PROFILES_LAST_GOOD, text));
  if (!saved) Log::Warning("profiles: the change could not be stored");
  damaged_ = false;
  // A store that lives in memory accepts the text but loses it with the run, so that is reported
  // as not kept.
  return saved && store.IsPersistent();
}

// Writes only the active key, not the list. ActiveProfileId() reads that key afresh, which is how
// LocalDataManager notices the switch.
bool Profiles::Switch(int id) {
  if (!Find(id)) return false;
  activeId_ = id;
  return static_cast<bool>(lumora::PreferenceStore::Shared().SetInt(GameConstants::PROFILE_ACTIVE, id));
}

const ChildProfile* Profiles::Add(std::string_view name, int avatar) {
  if (profiles_.size() >= kMaxProfiles) return nullptr;
  ChildProfile profile;
  // nextId_ only grows and is stored with the list, so a removed profile's id is not given to a
  // new child, who would otherwise take over any data left under it.
  profile.Id = nextId_++;
  profile.Name = CleanName(name);
  profile.Avatar = CleanAvatar(avatar);
  profiles_.push_back(std::move(profile));
  (void)Save();
  return &profiles_.back();
}

bool Profiles::Rename(int id, std::string_view name) {
  ChildProfile* profile = FindMutable(id);
  if (!profile) return false;
  profile->Name = CleanName(name);
  return Save();
}

bool Profiles::SetAvatar(int id, int avatar) {
  ChildProfile* profile = FindMutable(id);
  if (!profile) return false;
  profile->Avatar = CleanAvatar(avatar);
  return Save();
}

// Known groups are only added to: {A, B} with a catalogue of {B, C} becomes {A, B, C}. C, if not
// approved, is now hidden even while new groups are shown, whereas a later D counts as new.
bool Profiles::Approve(int id, std::vector<std::string> approved,
                       const std::vector<std::string>& catalogueGroups) {
  ChildProfile* profile = FindMutable(id);
  if (!profile) return false;
  profile->ApprovedGroups = std::move(approved);
  // Groups known before and gone from this catalogue stay known: a group that comes back
  // is not new.
  for (const std::string& group : catalogueGroups)
    if (std::ranges::find(profile->KnownGroups, group) == profile->KnownGroups.end())
      profile->KnownGroups.push_back(group);
  return Save();
}

bool Profiles::SetShowNewGroups(int id, bool show) {
  ChildProfile* profile = FindMutable(id);
  if (!profile) return false;
  profile->ShowNewGroups = show;
  return Save();
}

bool Profiles::Remove(int id) {
  if (profiles_.size() <= 1 || !Find(id)) return false;
  std::erase_if(profiles_, [id](const ChildProfile& p) { return p.Id == id; });
  const bool saved = Save();
  lumora::PreferenceStore& store = lumora::PreferenceStore::Shared();
  // For the first profile these are the plain names without a suffix, so the other profiles' keys
  // and files are not touched.
  for (const char* key : GameConstants::PROFILE_KEYS) (void)store.Delete(ProfileKey(key, id));
  for (const char* file : GameConstants::PROFILE_FILES) {
    const std::string path = lumora::files::Join(lumora::files::DataDir(), ProfileFile(file, id));
    if (lumora::files::Exists(path)) (void)lumora::files::DeleteFile(path);
  }
  // The first profile's favourites are the save record's.
  if (id == kFirstId) {
    if (LocalDataManager::HasInstance()) {
      LocalDataManager* data = LocalDataManager::Instance();
      // Cleared directly, not through Favourites(), which follows the profile in use and could
      // return another child's list.
      data->SaveData.FavoriteVideos.FavVideoList.clear();
      (void)data->Save();
    }
  }
  // The list no longer holds the removed id, so front() is a remaining profile and Switch() will
  // find it.
  if (activeId_ == id) (void)Switch(profiles_.front().Id);
  return saved;
}

std::string ProfileKey(std::string_view base, int id) {
  if (id == Profiles::kFirstId) return std::string(base);
  return std::string(base) + "." + std::to_string(id);
}

// The id goes before the last dot only: "a.b.json" for profile 3 is "a.b.3.json", and a name
// without a dot gets it at the end, as "notes.3".
std::string ProfileFile(std::string_view fileName, int id) {
  if (id == Profiles::kFirstId) return std::string(fileName);
  const size_t dot = fileName.rfind('.');
  const std::string suffix = "." + std::to_string(id);
  if (dot == std::string_view::npos) return std::string(fileName) + suffix;
  return std::string(fileName.substr(0, dot)) + suffix + std::string(fileName.substr(dot));
}

// Parses the whole record at each call, so the answer follows a switch made through any Profiles
// object.
int ActiveProfileId() {
  return Profiles::Load().ActiveId();
}

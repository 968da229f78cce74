/*
 * Keeps one save record in memory and ties its loading and writing to the component's life:
 * enabling fills SaveData from the file or with defaults, and pausing or disabling writes it back.
 * Two conditions block writing, an in-memory preference store and an unverified file that could
 * not be moved, so Save() tests both before it touches the disk. Favourites take a second path,
 * since those of any profile but the first live in the preference store and are cached here one
 * profile at a time. Configuration files are found through addresses in the settings or in the
 * record, then read from the file cache.
 */
#include "storage/LocalDataManager.h"

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/system/SystemActions.h"
#include "storage/DataFileNaming.h"
#include "storage/GameConstants.h"
#include "storage/Profiles.h"
#include "storage/RemoteToggles.h"

using lumora::Log;

namespace {
constexpr std::string_view kContentConfigUrl = "CONTENT_CONFIG_URL";
}  // namespace

lumora::Status LocalDataManager::Save() {
  // A digest kept only in memory would not vouch for the new file at the next launch, which
  // would then set it aside: the file on disk, still verifiable, is the better keeper.
  if (!lumora::PreferenceStore::Shared().IsPersistent()) {
    Log::Error("Save skipped: the preference store is in memory for this run");
    return lumora::Error{"the preference store is in memory for this run"};
  }
  // OnEnabled sets this when the move fails and nothing clears it, so each later save of the run
  // is refused too.
  if (unverifiedFileInPlace_) {
    Log::Error("Save skipped: an unverified save file could not be moved aside");
    return lumora::Error{"an unverified save file could not be moved aside"};
  }
  auto saved = Utilities::SaveJson(SaveData.ToJsonText(), GameConstants::SAVE_DATA_KEY,
                                   ESaveTypes::Unreadable);
  if (!saved) {
    Log::Error("Save failed: " + saved.message());
    return saved.error();
  }
  Log::Info("Save Successful");
  return lumora::Success();
}

std::optional<LocalSaveData> LocalDataManager::Load() {
  return Utilities::LoadJsonData<LocalSaveData>(GameConstants::SAVE_DATA_KEY,
                                                ESaveTypes::Unreadable);
}

LocalSaveData& LocalDataManager::Create() {
  SaveData = LocalSaveData();
  Log::Info("Created New Save Data");
  return SaveData;
}

// The cache holds one profile: going from profile 2 to 3 discards 2's list and reads 3's. The
// returned reference names that shared member, so its content changes once a call is made under
// another profile.
FavoriteVideoData& LocalDataManager::Favourites() {
  const int profile = ActiveProfileId();
  if (profile == Profiles::kFirstId) return SaveData.FavoriteVideos;
  if (favouritesOf_ != profile) {
    favouritesOf_ = profile;
    profileFavourites_ = {};
    const std::string text = lumora::PreferenceStore::Shared().GetString(
        ProfileKey(GameConstants::PROFILE_FAVOURITES, profile));
    // With exceptions off, unreadable text gives a discarded value, which is not an array. The
    // list then stays empty, and a warning is logged only if there was text at all.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (parsed.is_array()) {
      for (const auto& url : parsed)
        if (url.is_string()) profileFavourites_.AddFav(url.get<std::string>());
    } else if (!text.empty()) {
      Log::Warning("The favourites of profile " + std::to_string(profile) + " are damaged");
    }
  }
  return profileFavourites_;
}

void LocalDataManager::SaveFavourites() {
  const int profile = ActiveProfileId();
  if (profile == Profiles::kFirstId) {
    (void)Save();
    return;
  }
  // Going through Favourites() refills the cache if it still holds another profile's list, which
  // would otherwise be written under this profile's key.
  FavoriteVideoData& favourites = Favourites();
  const std::string text = nlohmann::json(favourites.FavVideoList).dump();
  if (!lumora::PreferenceStore::Shared().SetString(
          ProfileKey(GameConstants::PROFILE_FAVOURITES, profile), text))
    Log::Error("The favourites could not be stored");
}

std::optional<std::string> LocalDataManager::GetConfigJson(EConfigFileName name) const {
  std::string url;
  if (name == EConfigFileName::MainConfig) {
    url = lumora::Settings::Global().GetString(kContentConfigUrl);
  } else {
    const std::string_view member = ConfigMemberName(name);
    if (member.empty()) return std::string();
    const std::optional<std::string>* address = SaveData.MainConfigData.Member(member);
    // A null pointer means the record has no such member, an empty optional that its address is
    // unset; both count as absent.
    if (!address || !*address) return std::nullopt;
    url = **address;
  }
  auto file = CachedDataFileOf(url);
  if (!file) return std::nullopt;
  return Utilities::LoadJsonData(file->key, kDataFileSaveType, file->directory, file->extension);
}

void LocalDataManager::OnCreated() {
  // The base call must come first: the destroying flags read next show whether it rejected this
  // instance as a second copy.
  GenericSingleton::OnCreated();
  duplicate_ = IsDestroying() || GetNode()->IsDestroying();
}

void LocalDataManager::OnEnabled() {
  if (duplicate_) return;
  // A process killed inside a save leaves its unfinished temporary file.
  lumora::files::AtomicFileWriter::RemoveLeftovers(
      Utilities::FilePathOf(GameConstants::SAVE_DATA_KEY));
  if (auto loaded = Load()) {
    SaveData = std::move(*loaded);
    return;
  }
  // A file that is there but cannot be verified is not overwritten by the new record. With
  // the store in memory the fault may be the store's: the file stays (no save is written).
  const std::string path = Utilities::FilePathOf(GameConstants::SAVE_DATA_KEY);
  if (lumora::files::Exists(path) && lumora::PreferenceStore::Shared().IsPersistent()) {
    if (auto aside = lumora::files::MoveAside(path, "unverified"))
      Log::Error("The save file could not be verified and is kept as " + *aside);
    else {
      Log::Error("The save file could not be verified and is left as it is: " + aside.message());
      unverifiedFileInPlace_ = true;
    }
  }
  // Reached with no usable record, whether the file was missing, moved aside or left in place.
  Create();
}

void LocalDataManager::OnFirstActive() {
  if (duplicate_) return;
  // Counted in memory only; the file gets the new number with the next successful Save().
  SaveData.FeedbackData.IncrementAppSession();
  lumora::system::SetKeepScreenAwake(true);
  RemoteToggles::Initialize();
}

void LocalDataManager::OnUpdate() {
  if (SaveData.firstTime) return;
  SaveData.StartEventWindow(LocalDateTime::Now());
}

void LocalDataManager::OnDisabled() {
  // A duplicate returned early from OnEnabled and holds only defaults, so saving it would replace
  // the real record.
  if (!duplicate_) (void)Save();
}

void LocalDataManager::OnAppPause(bool paused) {
  if (paused && !duplicate_) (void)Save();
}

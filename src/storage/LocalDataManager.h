// LocalDataManager: owns the save record for the whole run. It loads the record when it
// becomes enabled (creating a new one when nothing usable is stored), opens the
// new-content window on the first frame of a new record, and writes the record when the
// app goes to the background, when it is disabled, and whenever Save() is called.
// It also reads the content-configuration files that the record's addresses name.
//
// Nothing that could not be verified is overwritten: a save file that is there but fails
// its digest check is moved aside ("Lumora.lumora.unverified-<time>") before the new
// record is made, and no save is written while the preference store lives in memory (its
// digest key would not outlast the run, so the next launch could not verify the file).
#pragma once

#include <optional>
#include <string>

#include "common/GenericSingleton.h"
#include "platform/core/Result.h"
#include "storage/GameConfigData.h"
#include "storage/LocalSaveData.h"
#include "storage/Utilities.h"

class LocalDataManager : public GenericSingleton<LocalDataManager> {
 public:
  LocalSaveData SaveData;

  // Writes SaveData to the save file. A failure of the file layer, or a save refused by the
  // rule above, is logged and returned; the file and its digest then still hold the
  // previous record.
  lumora::Status Save();
  // The stored record, or absent.
  static std::optional<LocalSaveData> Load();
  // A record with the defaults, also stored in SaveData.
  LocalSaveData& Create();

  // The favourites of the profile in use: the save record's for the first profile (the
  // single user of earlier versions), its own preference key for the others.
  FavoriteVideoData& Favourites();
  // Writes Favourites() where they belong.
  void SaveFavourites();

  // The text of a content-configuration file from the file cache: absent when its
  // address is unset or the cached file is missing or damaged; "" for files that have no
  // address member.
  std::optional<std::string> GetConfigJson(EConfigFileName name) const;
  template <typename T>
  std::optional<T> GetConfig(EConfigFileName name) const {
    auto text = GetConfigJson(name);
    if (!text) return std::nullopt;
    return Utilities::ParseJsonAs<T>(*text);
  }

 protected:
  bool IsPersistant() const override { return true; }
  void OnCreated() override;
  void OnEnabled() override;
  void OnFirstActive() override;
  void OnUpdate() override;
  void OnDisabled() override;
  void OnAppPause(bool paused) override;

 private:
  // A copy that a scene brought while the first instance lives: it is destroyed at the end
  // of the frame and must neither load nor write the record.
  bool duplicate_ = false;
  bool unverifiedFileInPlace_ = false;
  // The favourites of profile favouritesOf_ (not the first), as read from the store.
  int favouritesOf_ = 0;
  FavoriteVideoData profileFavourites_;
};

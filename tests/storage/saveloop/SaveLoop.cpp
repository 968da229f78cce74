// Saves the record in a loop until it is killed: save n holds the favourites of
// FavouritesOfSave(n) and n as its launch count. After each save returns, one line with n
// goes to standard output.
//
//   storage-save-loop DATA_DIR CONFIG_DIR FIRST_N
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "storage/LocalDataManager.h"
#include "storage/SaveLoopRecord.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s DATA_DIR CONFIG_DIR FIRST_N\n", argv[0]);
    return 2;
  }
  lumora::Log::SetEnabled(false);
  if (!lumora::files::SetAppDirectories({argv[1], argv[2]})) return 2;
  if (!lumora::PreferenceStore::OpenShared(std::string(argv[2]) + "/preferences.db")) return 2;

  lumora::Engine engine;
  LocalDataManager* manager = LocalDataManager::Instance();
  for (long long n = std::stoll(argv[3]);; ++n) {
    manager->SaveData.FavoriteVideos.FavVideoList = lumora::test::FavouritesOfSave(n);
    manager->SaveData.FeedbackData.LocalAppSession = static_cast<int>(n);
    if (!manager->Save()) return 1;
    const std::string line = std::to_string(n) + "\n";
    if (::write(1, line.data(), line.size()) < 0) return 1;
  }
}

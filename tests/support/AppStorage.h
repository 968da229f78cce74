// A fresh app data directory and preference store for one test: sets the app directories
// to two folders of a TempDir and opens the shared preference store there. The
// destructor closes the store and puts the previous directories back.
#pragma once

#include <string>

#include "platform/services/files/FileSystem.h"
#include "support/TempDir.h"

namespace lumora::test {

class AppStorage {
 public:
  AppStorage();
  ~AppStorage();
  AppStorage(const AppStorage&) = delete;
  AppStorage& operator=(const AppStorage&) = delete;

  const std::string& DataDir() const { return dirs_.data; }
  const std::string& ConfigDir() const { return dirs_.config; }
  std::string PreferencesPath() const { return dirs_.config + "/preferences.db"; }
  // Closes and opens the shared store again, as a new launch would.
  void ReopenPreferences();

 private:
  TempDir root_;
  files::AppDirectories dirs_;
  files::AppDirectories previous_;
};

}  // namespace lumora::test

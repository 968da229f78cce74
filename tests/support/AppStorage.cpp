/*
 * Redirects process-wide state, the app directories and the shared preference store, so instances
 * with overlapping lifetimes must be destroyed in reverse order.
 */
#include "support/AppStorage.h"

#include <gtest/gtest.h>

#include "platform/services/prefs/PreferenceStore.h"

namespace lumora::test {

AppStorage::AppStorage() {
  dirs_ = {root_.File("data"), root_.File("config")};
  // Must be read before SetAppDirectories replaces them.
  previous_ = {files::DataDir(), files::ConfigDir()};
  EXPECT_TRUE(files::SetAppDirectories(dirs_));
  PreferenceStore::CloseShared();
  EXPECT_TRUE(PreferenceStore::OpenShared(PreferencesPath()));
}

AppStorage::~AppStorage() {
  PreferenceStore::CloseShared();
  (void)files::SetAppDirectories(previous_);
}

void AppStorage::ReopenPreferences() {
  PreferenceStore::CloseShared();
  EXPECT_TRUE(PreferenceStore::OpenShared(PreferencesPath()));
}

}  // namespace lumora::test

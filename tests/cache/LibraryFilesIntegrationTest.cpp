// The file cache with a library folder: its files are cached files that lie in place, and
// the cache never removes them; nothing outside the folder counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cache/CacheUrl.h"
#include "cache/FileManager.h"
#include "support/AppStorage.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The folder setting belongs to CacheUrl and not to a test object, so this fixture sets it before
// a test and clears it afterwards.
class LibraryFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = fs::path(dir_.Path()) / "my library";
    fs::create_directories(library_ / "videos");
    std::ofstream(library_ / "videos" / "a b.mp4") << "video";
    // A real file beside the library, so that a refusal of its address cannot be put down to the
    // file being absent.
    std::ofstream(fs::path(dir_.Path()) / "secret.mp4") << "not the library's";
    CacheUrl::SetLibraryFolder(library_.string() + "/");
  }
  void TearDown() override { CacheUrl::SetLibraryFolder(""); }

  lumora::test::TempDir dir_;
  lumora::test::AppStorage storage_;
  fs::path library_;
};

TEST_F(LibraryFiles, AFileOfTheFolderIsCachedInPlaceAndNeverRemoved) {
  // The address says a%20b.mp4 while the file on disk is "a b.mp4", so the path matches only when
  // the address is percent-decoded.
  const std::string url = "file://" + (library_ / "videos" / "a%20b.mp4").string();
  const CacheUrl entry = CacheUrl::Of(url);
  EXPECT_TRUE(entry.local);
  EXPECT_EQ(entry.path, (library_ / "videos" / "a b.mp4").string());
  EXPECT_EQ(entry.kind, EFileType::Video);
  EXPECT_TRUE(FileManager::IsFileDownloaded(url));
  EXPECT_TRUE(FileManager::IsLibraryFile("file://" + entry.path));
  EXPECT_FALSE(FileManager::IsCacheFile(entry.path, EFileType::Video));

  // IsFileDownloaded has just accepted this address, so the file survives because removal is
  // declined, not because the address leads nowhere.
  FileManager::RemoveFile(url);
  EXPECT_TRUE(fs::exists(entry.path)) << "a failed play or decode must not delete the family's file";
}

TEST_F(LibraryFiles, AddressesOutsideTheFolderAreNotLocal) {
  // In order: a file beside the folder, a climb out through "..", the same climb with its slashes
  // written as %2F, and the folder itself.
  const std::string outside[] = {
      "file://" + (fs::path(dir_.Path()) / "secret.mp4").string(),
      "file://" + library_.string() + "/../secret.mp4",
      "file://" + library_.string() + "%2F..%2Fsecret.mp4",
      "file://" + library_.string(),
  };
  for (const std::string& url : outside) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(CacheUrl::Of(url).local);
    EXPECT_FALSE(FileManager::IsFileDownloaded(url));
    EXPECT_FALSE(FileManager::IsLibraryFile(url));
  }
  CacheUrl::SetLibraryFolder("");
  EXPECT_FALSE(CacheUrl::Of("file://" + (library_ / "videos" / "a%20b.mp4").string()).local)
      << "no folder, no local files";
}

}  // namespace

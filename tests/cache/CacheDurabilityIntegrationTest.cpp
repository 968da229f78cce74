// What the file cache trusts after a start: files are not synced one by one, so the cache
// index's length and checksum decide, at each file's first use, whether it is whole. A
// power cut is simulated by damaging finished files between two runs over one data dir.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "cache/CacheIndex.h"
#include "cache/FileManager.h"
#include "platform/runtime/Node.h"
#include "platform/services/files/FileSystem.h"
#include "storage/Utilities.h"
#include "support/ServiceHarness.h"

namespace {

namespace files = lumora::files;

std::string Body(size_t size, int seed) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i)
    out[i] = static_cast<char>((i * 37 + i / 251 + static_cast<size_t>(seed) * 11) & 0xff);
  return out;
}

class CacheDurability : public ::testing::Test {
 protected:
  CacheDurability() { Begin(); }

  void Begin() {
    FileManager::SetHttpClient(&harness_.Client());
    FileManager::Instance();
    owner_ = lumora::Node::Create("Owner");
  }
  // The app stops and starts again over the same files.
  void Restart() {
    harness_.Restart();
    Begin();
  }

  std::string Url(const std::string& path) { return harness_.Server().Url(path); }
  std::string PathOf(const std::string& path) { return FileManager::GetFilePath(Url(path)); }

  // Asks for the videos as one batch; true when it completed.
  bool Fetch(const std::vector<std::string>& paths) {
    std::vector<std::string> urls;
    for (const std::string& path : paths)
      urls.push_back(Url(path));
    bool completed = false, failed = false;
    const bool cached = FileManager::Instance()->GetVideo(
        [&](const std::optional<PathList>&) { completed = true; }, owner_,
        [&](EFailureReason, const std::string& message) {
          ADD_FAILURE() << message;
          failed = true;
        },
        nullptr, false, urls);
    if (cached) return true;
    return harness_.RunUntil([&] { return completed || failed; }) && completed;
  }

  std::string IndexFile() { return CacheIndex::PathFor(Utilities::SavePath()); }

  lumora::test::ServiceHarness harness_;
  lumora::Node* owner_ = nullptr;
};

TEST_F(CacheDurability, AfterAPowerCutATruncatedOrAlteredFileIsFetchedAgain) {
  const std::vector<std::string> paths = {"/v/cut.mp4", "/v/flipped.mp4", "/v/intact.mp4"};
  for (size_t i = 0; i < paths.size(); ++i)
    harness_.Server().SetBody(paths[i], Body(300000, static_cast<int>(i)));
  ASSERT_TRUE(Fetch(paths));
  ASSERT_TRUE(files::Exists(IndexFile()));
  for (const std::string& path : paths)
    EXPECT_TRUE(FileManager::IsFileDownloaded(Url(path))) << path;

  // The power goes: one file lost its tail, another holds other bytes at the same length.
  Restart();
  ASSERT_EQ(::truncate(PathOf(paths[0]).c_str(), 120000), 0);
  {
    std::fstream file(PathOf(paths[1]), std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(150000);
    file.write("\x5a\xa5\x00\xff", 4);
  }

  EXPECT_FALSE(FileManager::IsFileDownloaded(Url(paths[0])));
  EXPECT_FALSE(FileManager::IsFileDownloaded(Url(paths[1])));
  EXPECT_TRUE(FileManager::IsFileDownloaded(Url(paths[2])));
  EXPECT_FALSE(files::Exists(PathOf(paths[0])));
  EXPECT_FALSE(files::Exists(PathOf(paths[1])));

  ASSERT_TRUE(Fetch(paths));
  for (size_t i = 0; i < paths.size(); ++i) {
    SCOPED_TRACE(paths[i]);
    EXPECT_EQ(files::ReadFile(PathOf(paths[i])).value_or("") == Body(300000, static_cast<int>(i)),
              true);
    EXPECT_EQ(harness_.Server().RequestCount(paths[i]), i < 2 ? 2 : 1);
  }
  // The rows written again hold on the next start.
  Restart();
  for (const std::string& path : paths)
    EXPECT_TRUE(FileManager::IsFileDownloaded(Url(path))) << path;
}

TEST_F(CacheDurability, AFileWithoutACommittedRowIsRemovedAndATornIndexLineIsSkipped) {
  harness_.Server().SetBody("/v/kept.mp4", Body(5000, 1));
  ASSERT_TRUE(Fetch({"/v/kept.mp4"}));
  ASSERT_TRUE(CacheIndex::Current().Commit());  // the batch's own commit may still run
  // A file renamed into place whose row never reached the index (a kill between the two),
  // then the start of a line that the kill cut short.
  ASSERT_TRUE(files::WriteFileAtomic(PathOf("/v/unrecorded.mp4"), Body(5000, 2)));
  {
    std::ofstream index(IndexFile(), std::ios::app | std::ios::binary);
    index << "+ Video/torn.mp4 50";
  }

  Restart();
  EXPECT_FALSE(files::Exists(PathOf("/v/unrecorded.mp4")));
  EXPECT_FALSE(FileManager::IsFileDownloaded(Url("/v/unrecorded.mp4")));
  EXPECT_TRUE(FileManager::IsFileDownloaded(Url("/v/kept.mp4")));

  // Rows committed after the torn line are read back whole.
  harness_.Server().SetBody("/v/later.mp4", Body(7000, 3));
  ASSERT_TRUE(Fetch({"/v/later.mp4"}));
  Restart();
  EXPECT_TRUE(FileManager::IsFileDownloaded(Url("/v/kept.mp4")));
  EXPECT_TRUE(FileManager::IsFileDownloaded(Url("/v/later.mp4")));
  EXPECT_EQ(harness_.Server().RequestCount("/v/kept.mp4"), 1);
}

TEST_F(CacheDurability, RowsOfABackgroundCommitThatCannotBeWrittenWaitForTheNextCommit) {
  harness_.Server().SetBody("/v/first.mp4", Body(6000, 5));
  harness_.Server().SetBody("/v/second.mp4", Body(6000, 6));
  ASSERT_TRUE(Fetch({"/v/first.mp4"}));
  ASSERT_TRUE(CacheIndex::Current().Commit());
  // The index cannot be opened for writing while the second batch ends.
  const std::string aside = IndexFile() + ".aside";
  ASSERT_EQ(::rename(IndexFile().c_str(), aside.c_str()), 0);
  ASSERT_TRUE(files::CreateDirectories(IndexFile()));
  ASSERT_TRUE(Fetch({"/v/second.mp4"}));
  EXPECT_TRUE(CacheIndex::Current().HasPending());
  EXPECT_FALSE(CacheIndex::Current().Commit());

  ASSERT_EQ(::rmdir(IndexFile().c_str()), 0);
  ASSERT_EQ(::rename(aside.c_str(), IndexFile().c_str()), 0);
  ASSERT_TRUE(CacheIndex::Current().Commit());
  EXPECT_FALSE(CacheIndex::Current().HasPending());
  Restart();
  EXPECT_TRUE(FileManager::IsFileDownloaded(Url("/v/first.mp4")));
  EXPECT_TRUE(FileManager::IsFileDownloaded(Url("/v/second.mp4")));
  EXPECT_EQ(harness_.Server().RequestCount("/v/second.mp4"), 1);
}

TEST_F(CacheDurability, FilesFromBeforeTheIndexAreAdoptedAndARemovedFileIsFetchedAgain) {
  // Cached by a version that synced every file and kept no index.
  ASSERT_TRUE(files::CreateDirectories(files::Join(Utilities::SavePath(), "Video")));
  ASSERT_TRUE(files::WriteFileAtomic(PathOf("/v/old.mp4"), "an old video"));
  ASSERT_FALSE(files::Exists(IndexFile()));
  EXPECT_TRUE(FileManager::IsFileDownloaded(Url("/v/old.mp4")));

  harness_.Server().SetBody("/v/new.mp4", Body(4000, 4));
  ASSERT_TRUE(Fetch({"/v/new.mp4"}));
  FileManager::RemoveFile(Url("/v/new.mp4"));
  ASSERT_TRUE(Fetch({"/v/new.mp4"}));
  FileManager::RemoveFile(Url("/v/new.mp4"));
  Restart();
  EXPECT_TRUE(FileManager::IsFileDownloaded(Url("/v/old.mp4")));
  EXPECT_EQ(files::ReadFile(PathOf("/v/old.mp4")).value_or(""), "an old video");
  EXPECT_FALSE(FileManager::IsFileDownloaded(Url("/v/new.mp4")));
  EXPECT_EQ(harness_.Server().RequestCount("/v/new.mp4"), 2);
}

}  // namespace

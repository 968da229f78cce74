/*
 * Tries a 256 KiB atomic write on a 64 KiB file system, which must fail, keep the old file and
 * remove its temporary one.
 */
#include <gtest/gtest.h>

#include "platform/services/files/FileSystem.h"
#include "support/SmallTmpfs.h"

namespace lumora::files {
namespace {

TEST(FullDisk, AtomicWriteFailsWithDiskFullAndKeepsTheOldFile) {
  test::SmallTmpfs disk(64 * 1024);
  // Mounting can be impossible on a machine; the test then skips instead of failing.
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  const std::string path = disk.Path() + "/save.lumora";
  ASSERT_TRUE(WriteFileAtomic(path, "old save"));

  Status s = WriteFileAtomic(path, std::string(256 * 1024, 'x'));
  ASSERT_FALSE(s);
  EXPECT_NE(s.message().find("disk full"), std::string::npos) << s.message();
  EXPECT_EQ(ReadFile(path).value(), "old save");
  EXPECT_EQ(ListDirectory(disk.Path()).value(), std::vector<std::string>{"save.lumora"});
  // The space came back: a small write works again.
  EXPECT_TRUE(WriteFileAtomic(path, "new save"));
  EXPECT_EQ(ReadFile(path).value(), "new save");
}

}  // namespace
}  // namespace lumora::files

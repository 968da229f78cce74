/*
 * Exercises the file layer on real temporary folders: atomic replacement, streamed writing,
 * deletion, free space, file names made from outside text and the choice of application
 * directories. New content takes the target's name at the end of a write, so a reader sees the old
 * file or the whole new one. Operations report failure through their result, and the tests list
 * folders and read files back to see what was left.
 */
#include "platform/services/files/FileSystem.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "support/TempDir.h"

namespace lumora::files {
namespace {

TEST(AtomicWrite, ReplacesWholeFileAndLeavesNoTemporary) {
  test::TempDir dir;
  const std::string path = dir.File("save.lumora");
  ASSERT_TRUE(WriteFileAtomic(path, "first version, rather long"));
  // The second text is shorter and holds a NUL: 7 bytes must come back, with no tail of the longer
  // first version.
  ASSERT_TRUE(WriteFileAtomic(path, std::string("se\0cond", 7)));
  EXPECT_EQ(ReadFile(path).value(), std::string("se\0cond", 7));
  EXPECT_EQ(ListDirectory(dir.Path()).value(), std::vector<std::string>{"save.lumora"});
  EXPECT_EQ(FileSize(path).value(), 7u);
}

TEST(AtomicWrite, StreamedWriterAppearsOnlyOnCommit) {
  test::TempDir dir;
  const std::string path = dir.File("video.mp4");
  ASSERT_TRUE(WriteFileAtomic(path, "old"));
  std::string expected;
  {
    auto writer = AtomicFileWriter::Open(path);
    ASSERT_TRUE(writer) << writer.message();
    // Pieces both smaller and larger than the write buffer.
    for (size_t size : {10u, 300000u, 7u, 1u << 20}) {
      std::string piece(size, static_cast<char>('a' + size % 26));
      ASSERT_TRUE(writer->Append(piece.data(), piece.size()));
      expected += piece;
    }
    EXPECT_EQ(ReadFile(path).value(), "old");
    ASSERT_TRUE(writer->Commit());
  }
  EXPECT_EQ(ReadFile(path).value(), expected);
  {
    // A writer dropped without Commit must leave the target as it was and take its temporary file
    // with it.
    auto abandoned = AtomicFileWriter::Open(path);
    ASSERT_TRUE(abandoned);
    ASSERT_TRUE(abandoned->Append("partial", 7));
  }  // destroyed without Commit
  EXPECT_EQ(ReadFile(path).value(), expected);
  EXPECT_EQ(ListDirectory(dir.Path()).value(), std::vector<std::string>{"video.mp4"});
}

TEST(FileOps, ErrorsNameThePathAndCause) {
  test::TempDir dir;
  auto missing = ReadFile(dir.File("nope"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.message().find(dir.File("nope")), std::string::npos);
  EXPECT_NE(missing.message().find("No such file"), std::string::npos);
  EXPECT_FALSE(ReadFile(dir.Path()));
  EXPECT_FALSE(WriteFileAtomic(dir.File("no/such/folder/file"), "x"));
  // The trailing slash leaves no file name to write to. DeleteFile likewise refuses a folder.
  EXPECT_FALSE(WriteFileAtomic(dir.Path() + "/", "x"));
  EXPECT_FALSE(DeleteFile(dir.Path()));
}

TEST(FileOps, DeleteAndEmptyDirectories) {
  test::TempDir dir;
  const std::string tree = dir.File("Save");
  ASSERT_TRUE(CreateDirectories(tree + "/Video/deep"));
  ASSERT_TRUE(WriteFileAtomic(tree + "/Video/deep/a", "1"));
  ASSERT_TRUE(WriteFileAtomic(tree + "/b", "2"));

  ASSERT_TRUE(DeleteFile(tree + "/b"));
  EXPECT_FALSE(Exists(tree + "/b"));
  EXPECT_TRUE(DeleteFile(tree + "/b")) << "deleting a missing file is not an error";

  ASSERT_TRUE(EmptyDirectory(tree));
  EXPECT_TRUE(IsDirectory(tree));
  EXPECT_TRUE(ListDirectory(tree)->empty());
  // Emptying needs an existing folder, whereas deleting a missing file or folder succeeds.
  EXPECT_FALSE(EmptyDirectory(dir.File("absent")));

  ASSERT_TRUE(CreateDirectories(tree + "/x"));
  ASSERT_TRUE(DeleteDirectory(tree));
  EXPECT_FALSE(Exists(tree));
  EXPECT_TRUE(DeleteDirectory(tree));
}

TEST(FileOps, FreeSpaceIsPositiveOnARealFolderAndAnErrorOnAMissingOne) {
  test::TempDir dir;
  EXPECT_GT(FreeSpace(dir.Path()).value(), 0u);
  EXPECT_FALSE(FreeSpace(dir.File("absent")));
}

TEST(SafeFileName, ReducesOutsideTextToOneHarmlessName) {
  // Separators, colons and control characters become underscores, and so do leading dots. In the
  // second case the inner ".." may stay, since without a slash beside it, it names no parent
  // folder. An empty name becomes "_", so there is something to create.
  const std::pair<std::string, std::string> cases[] = {
      {"clip.mp4", "clip.mp4"},
      {"../../etc/passwd", "___.._etc_passwd"},
      {"..", "__"},
      {".", "_"},
      {"", "_"},
      {"a/b\\c:d", "a_b_c_d"},
      {std::string("x\0y\n", 4), "x_y_"},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(SafeFileName(input), expected) << input;
  const std::string longName = SafeFileName(std::string(500, 'n'));
  EXPECT_LE(longName.size(), 200u);
  // Both names are cut, yet they differ: the shortened form depends on the whole input, so long
  // names with the same beginning stay apart.
  EXPECT_NE(longName, SafeFileName(std::string(501, 'n')));
}

TEST(AppDirectories, OverridesWinOverXdgWhichWinsOverHome) {
  const char* oldData = getenv("XDG_DATA_HOME");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = oldData ? oldData : "";
  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  // A relative XDG path is ignored, so the config folder falls back to the one under HOME.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  auto dirs = ResolveAppDirectories();
  EXPECT_EQ(dirs.data, "/xdg/data/lumora");
  const char* home = getenv("HOME");
  EXPECT_EQ(dirs.config, std::string(home ? home : "/tmp") + "/.config/lumora");
  dirs = ResolveAppDirectories("/d", "/c");
  EXPECT_EQ(dirs.data, "/d");
  EXPECT_EQ(dirs.config, "/c");
  // Relative ones are taken against the working directory: the cache checks the paths it
  // hands the player against its absolute folders.
  const std::string cwd = std::filesystem::current_path().string();
  // The leading ./, the conf/.. pair and the trailing slash are folded away, leaving the working
  // directory plus /c.
  dirs = ResolveAppDirectories("d", "./conf/../c/");
  EXPECT_EQ(dirs.data, cwd + "/d");
  EXPECT_EQ(dirs.config, cwd + "/c");
  if (oldData)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");

  test::TempDir dir;
  ASSERT_TRUE(SetAppDirectories({dir.File("data"), dir.File("config")}));
  EXPECT_EQ(DataDir(), dir.File("data"));
  EXPECT_TRUE(IsDirectory(ConfigDir()));
}

}  // namespace
}  // namespace lumora::files

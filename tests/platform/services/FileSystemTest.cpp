/*
 * Runs the file helpers against real temporary folders: atomic writes, error texts, deletion, name
 * cleaning, and how the app's folders are chosen and checked. Results are read back from disk, and
 * listing the folder makes a leftover temporary file fail a test too. The folder-choice tests
 * change HOME and the XDG variables of the whole process, so they rely on the tests in one process
 * running one after another.
 */
#include "platform/services/files/FileSystem.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "support/TempDir.h"

namespace lumora::files {
namespace {

TEST(AtomicWrite, ReplacesWholeFileAndLeavesNoTemporary) {
  test::TempDir dir;
  const std::string path = dir.File("save.lumora");
  ASSERT_TRUE(WriteFileAtomic(path, "first version, rather long"));
  // The explicit length of 7 keeps the NUL inside the string; the literal alone would end at "se".
  // These contents are also shorter than the first version, so old bytes left behind would show in
  // the read and in the size.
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
      // Each size gets its own letter (10 gives 'k', 300000 'm', 7 'h', 1 MiB 'w'), so a piece
      // lost, repeated or out of order changes the result.
      std::string piece(size, static_cast<char>('a' + size % 26));
      ASSERT_TRUE(writer->Append(piece.data(), piece.size()));
      expected += piece;
    }
    // More than 1.3 million bytes are appended by now, yet the target must still read as the old
    // file until Commit.
    EXPECT_EQ(ReadFile(path).value(), "old");
    ASSERT_TRUE(writer->Commit());
  }
  EXPECT_EQ(ReadFile(path).value(), expected);
  {
    // The inner block destroys this writer before the checks below, so they see what its
    // destructor leaves behind: the committed contents and no temporary file.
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
  // A folder cannot be read as a file or removed by DeleteFile, and WriteFileAtomic neither
  // creates missing parent folders nor accepts a path without a file name.
  EXPECT_FALSE(ReadFile(dir.Path()));
  EXPECT_FALSE(WriteFileAtomic(dir.File("no/such/folder/file"), "x"));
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
  // An absent folder is an error here, while DeleteFile and DeleteDirectory count an absent target
  // as success.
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
  // Separators, colons and control characters each become one '_', and so do leading dots, while
  // later dots stay. In "../../etc/passwd" the first two dots and the slash give "___", the next
  // ".." survives, and the remaining slashes become '_'. An empty name turns into "_".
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
  // Both inputs are over the limit and differ only in length, so cutting alone would make them
  // equal; the shortened name has to depend on the whole input.
  const std::string longName = SafeFileName(std::string(500, 'n'));
  EXPECT_LE(longName.size(), 200u);
  EXPECT_NE(longName, SafeFileName(std::string(501, 'n')));
}

// Without HOME the home comes from the password database, never from a shared folder.
TEST(AppDirectories, WithoutHomeTheHomeIsTheUsersOwnFromThePasswordDatabase) {
  const char* oldHome = getenv("HOME");
  // Copied before setenv runs, because the storage getenv points to may change then. Afterwards
  // oldHome serves only to tell whether HOME was set.
  const std::string saved = oldHome ? oldHome : "";
  passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr) << "the user running the tests has no entry";
  const std::string own = entry->pw_dir;
  for (const char* home : {static_cast<const char*>(nullptr), "", "relative/home"}) {
    SCOPED_TRACE(home ? home : "unset");
    home ? setenv("HOME", home, 1) : unsetenv("HOME");
    EXPECT_EQ(HomeFolder(), own);
    // XDG_CONFIG_HOME wins over the home folder, so the config path follows from HomeFolder only
    // while that variable is unset.
    if (!getenv("XDG_CONFIG_HOME")) {
      EXPECT_EQ(ResolveAppDirectories().config, own + "/.config/lumora");
    }
  }
  setenv("HOME", "/home/elsewhere", 1);
  EXPECT_EQ(HomeFolder(), "/home/elsewhere");
  oldHome ? setenv("HOME", saved.c_str(), 1) : unsetenv("HOME");
}

// A settings file names programs the app runs: who else may change it, or a folder on the
// way to it, decides whether it is read.
TEST(AppDirectories, WhoElseMayWriteAPathOrAFolderOnTheWay) {
  lumora::test::TempDir dir;
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    fs::perms folder;
    fs::perms file;
    bool othersMay;
  };
  using P = fs::perms;
  const P privateDir =
      P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec;
  const P plainFile = P::owner_read | P::owner_write | P::group_read | P::others_read;
  // In a sticky folder other users cannot rename or delete a file they do not own, so the last
  // case counts as the user's own although anyone may add files beside it.
  const Case cases[] = {
      {"the user's own", privateDir, plainFile, false},
      {"a folder anyone may write", P::all, plainFile, true},
      {"a file anyone may write", privateDir, plainFile | P::others_write, true},
      {"a sticky shared folder on the way, the file the user's", P::all | P::sticky_bit, plainFile,
       false},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.File("c" + std::to_string(++round));
    const std::string file = folder + "/settings.json";
    ASSERT_TRUE(CreateDirectories(folder));
    ASSERT_TRUE(WriteFileAtomic(file, "{}"));
    // Modes are set explicitly once the file exists, so the umask cannot remove the bits under
    // test.
    fs::permissions(file, c.file);
    fs::permissions(folder, c.folder);
    EXPECT_EQ(WhoElseMayWrite(file).has_value(), c.othersMay) << WhoElseMayWrite(file).value_or("");
    fs::permissions(folder, privateDir);
  }
  // Giving a folder away takes root, so other users skip this part. Only the folder changes owner,
  // which must be enough: its owner can replace the entries in it.
  if (geteuid() == 0) {
    // Planted by another user: their folder, their file.
    const std::string folder = dir.File("planted");
    ASSERT_TRUE(CreateDirectories(folder));
    ASSERT_TRUE(WriteFileAtomic(folder + "/settings.json", "{}"));
    ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
    const auto who = WhoElseMayWrite(folder + "/settings.json");
    ASSERT_TRUE(who);
    EXPECT_NE(who->find("belongs to another user"), std::string::npos) << *who;
  }
}

TEST(AppDirectories, OverridesWinOverXdgWhichWinsOverHome) {
  const char* oldData = getenv("XDG_DATA_HOME");
  const std::string saved = oldData ? oldData : "";
  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  // A relative XDG path counts as unset, so config falls back to the home folder.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  auto dirs = ResolveAppDirectories();
  EXPECT_EQ(dirs.data, "/xdg/data/lumora");
  EXPECT_EQ(dirs.config, HomeFolder() + "/.config/lumora");
  // Overrides are used as they stand, without the "/lumora" that is added to XDG and home folders.
  dirs = ResolveAppDirectories("/d", "/c");
  EXPECT_EQ(dirs.data, "/d");
  EXPECT_EQ(dirs.config, "/c");
  // Relative ones are taken against the working directory: the cache checks the paths it
  // hands the player against its absolute folders.
  const std::string cwd = std::filesystem::current_path().string();
  dirs = ResolveAppDirectories("d", "./conf/../c/");
  EXPECT_EQ(dirs.data, cwd + "/d");
  EXPECT_EQ(dirs.config, cwd + "/c");
  if (oldData)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
  unsetenv("XDG_CONFIG_HOME");

  test::TempDir dir;
  // The test creates neither folder itself, so the config folder found below was made by this
  // call.
  ASSERT_TRUE(SetAppDirectories({dir.File("data"), dir.File("config")}));
  EXPECT_EQ(DataDir(), dir.File("data"));
  EXPECT_TRUE(IsDirectory(ConfigDir()));
}

}  // namespace
}  // namespace lumora::files

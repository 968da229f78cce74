// scripts/check-deps on small source trees: it passes the repository as it stands and
// fails, naming the files, on a circle, on an include the dependency list does not name and
// on a listed dependency that nothing includes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

const std::string kScript = std::string(LUMORA_SOURCE_DIR) + "/scripts/check-deps";

// Writes `files` (path under the root -> text) and returns the script's result there.
test::ProcessResult CheckTree(const std::map<std::string, std::string>& files) {
  // The tree must outlive the script run: dir is destroyed after the return value has been made.
  // Each stream is a temporary that closes at the end of its statement, so the text is written out
  // before the script reads it.
  test::TempDir dir;
  for (const auto& [path, text] : files) {
    const std::filesystem::path full = dir.Path() + "/" + path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full) << text;
  }
  return test::RunProcess({kScript, dir.Path()}, 30);
}

// The list most cases share: high may include low, but low may not include high. The folders
// common and platform are not listed, yet the first case includes from both and expects exit code
// 0.
constexpr const char* kList = R"(
lumora_subsystem(low)
lumora_subsystem(high DEPS low)  # high may include low
)";

TEST(CheckDeps, TheRepositoryAsItStandsPasses) {
  auto result = test::RunProcess({kScript, LUMORA_SOURCE_DIR}, 30);
  EXPECT_EQ(result.exitCode, 0) << result.err;
}

// Each case is a whole source tree with the exit code expected and the pieces of text that
// standard error must contain. The circle case puts a comment above its include and spaces around
// the #, so finding src/low/B.cpp:2 shows both that lines count from 1 and that a loosely spaced
// include is still read. The case with top, mid and low shows that a permission does not pass on:
// top lists mid and mid lists low, but top may not include low itself.
TEST(CheckDeps, NamesTheCircleAndTheMissingOrUnusedDependencyWithTheirFiles) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> files;
    int exitCode;
    std::vector<std::string> mentions;
  } cases[] = {
      {"downward includes only",
       {{"src/CMakeLists.txt", kList},
        {"src/high/A.cpp", "#include \"low/B.h\"\n#include \"platform/X.h\"\n"},
        {"src/low/B.h", "#include \"common/C.h\"\n#include <vector>\n"}},
       0,
       {}},
      {"a circle",
       {{"src/CMakeLists.txt", kList},
        {"src/high/A.cpp", "#include \"low/B.h\"\n"},
        {"src/low/B.cpp", "// the loop\n  #  include \"high/A.h\"\n"}},
       1,
       {"include circle between folders: high -> low -> high", "src/high/A.cpp:1",
        "src/low/B.cpp:2", "low/ may not include high/"}},
      {"an include the list does not allow",
       {{"src/CMakeLists.txt", kList}, {"src/common/Util.h", "#include \"low/B.h\"\n"}},
       1,
       {"common/ may not include low/ (src/common/Util.h:1)"}},
      {"a circle in the list itself",
       {{"src/CMakeLists.txt", "lumora_subsystem(a DEPS b)\nlumora_subsystem(b DEPS a)\n"}},
       1,
       {"src/CMakeLists.txt declares a circle: a -> b -> a"}},
      {"an include reached only through another folder's list",
       {{"src/CMakeLists.txt",
         "lumora_subsystem(low)\nlumora_subsystem(mid DEPS low)\nlumora_subsystem(top DEPS mid)\n"},
        {"src/top/T.cpp", "#include \"mid/M.h\"\n#include \"low/L.h\"\n"},
        {"src/mid/M.h", "#include \"low/L.h\"\n"}},
       1,
       {"top/ may not include low/ (src/top/T.cpp:2): its DEPS in src/CMakeLists.txt do not "
        "list it"}},
      {"a listed dependency that nothing includes",
       {{"src/CMakeLists.txt", "lumora_subsystem(low)\nlumora_subsystem(high DEPS low)\n"},
        {"src/high/A.cpp", "#include \"platform/X.h\"\n"}},
       1,
       {"src/CMakeLists.txt: high lists low in its DEPS, but nothing in src/high/ includes low/"}},
      {"a folder missing from the list",
       {{"src/CMakeLists.txt", kList}, {"src/extra/E.cpp", "#include \"low/B.h\"\n"}},
       1,
       {"src/extra/ is not in the lumora_subsystem list"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = CheckTree(c.files);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    // A substring is enough, so other messages may stand beside it; a case with no mentions checks
    // the exit code alone.
    for (const std::string& text : c.mentions)
      EXPECT_NE(result.err.find(text), std::string::npos) << text << "\n" << result.err;
  }
}

}  // namespace
}  // namespace lumora

// The desktop's wish for less motion, read from a fake environment (variables, files and
// what gsettings answers), and the process's own environment running real programs with
// their time-out.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/services/system/DesktopMotion.h"

namespace {

namespace fs = std::filesystem;
using lumora::system::DesktopEnvironment;
using lumora::system::DesktopMotion;
using lumora::system::ReadDesktopMotion;

// Answers from plain maps, so a case fully decides what the reader finds and nothing of the real
// desktop leaks in. The list of sizes is mutable because the interface's methods are const.
class FakeDesktop final : public DesktopEnvironment {
 public:
  std::map<std::string, std::string> variables;
  std::map<std::string, std::string> files;
  std::optional<std::string> gsettings;  // its answer, or it cannot run
  mutable std::vector<size_t> sizesAsked;

  std::optional<std::string> Variable(const char* name) const override {
    const auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> ReadFile(const std::string& path, size_t maxBytes) const override {
    // Noted before the lookup, so requests for files that do not exist are held to the bound as
    // well.
    sizesAsked.push_back(maxBytes);
    const auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second.substr(0, maxBytes);
  }
  std::optional<std::string> Output(const std::vector<std::string>& argv,
                                    std::chrono::milliseconds) const override {
    // Only the program's name is looked at; its arguments and the time-out are ignored. An empty
    // gsettings stands for a program that is missing or fails.
    if (argv.empty() || argv[0] != "gsettings") return std::nullopt;
    return gsettings;
  }
};

// The variables, files and gsettings answer of one imagined desktop, with the wish that must be
// read from them.
struct Case {
  const char* name;
  std::map<std::string, std::string> variables;
  std::map<std::string, std::string> files;
  std::optional<std::string> gsettings;
  DesktopMotion expected;
};

constexpr const char* kGtk3 = "/home/kid/.config/gtk-3.0/settings.ini";
constexpr const char* kGtk4 = "/home/kid/.config/gtk-4.0/settings.ini";
constexpr const char* kKde = "/home/kid/.config/kdeglobals";

TEST(DesktopMotion, TheFirstSourceThatAnswersDecides) {
  const std::map<std::string, std::string> home = {{"HOME", "/home/kid"}};
  // insert leaves existing keys alone, so a case that gave its own HOME would keep it.
  auto with = [&home](std::map<std::string, std::string> more) {
    more.insert(home.begin(), home.end());
    return more;
  };
  // The rows put sources in conflict to fix their order: the variable beats gsettings, gsettings
  // beats GTK's file, GTK 4 beats GTK 3, and on KDE its own factor comes before gsettings. A
  // source that is absent or makes no sense is passed over. The meanings run in opposite
  // directions: "1" in the variable asks for less motion, while "false" from gsettings does so by
  // switching animations off.
  const Case cases[] = {
      {"nothing says anything", home, {}, std::nullopt, DesktopMotion::NoWish},
      {"the variable on",
       with({{"LUMORA_REDUCED_MOTION", "1"}}),
       {},
       "true\n",
       DesktopMotion::Reduced},
      {"the variable off beats GNOME",
       with({{"LUMORA_REDUCED_MOTION", " Off "}}),
       {},
       "false\n",
       DesktopMotion::Full},
      {"a variable that says nothing is passed over",
       with({{"LUMORA_REDUCED_MOTION", "maybe"}}),
       {},
       "false\n",
       DesktopMotion::Reduced},
      {"GNOME without animations", home, {}, "false\n", DesktopMotion::Reduced},
      {"GNOME with animations",
       home,
       {{kGtk3, "[Settings]\ngtk-enable-animations=0\n"}},
       "true\n",
       DesktopMotion::Full},
      {"gsettings answers nonsense: GTK's file",
       home,
       {{kGtk3, "[Settings]\ngtk-enable-animations = false\n"}},
       "@mb nothing",
       DesktopMotion::Reduced},
      {"GTK 4's file before GTK 3's",
       home,
       {{kGtk4, "[Settings]\ngtk-enable-animations=true\n"},
        {kGtk3, "[Settings]\ngtk-enable-animations=false\n"}},
       std::nullopt,
       DesktopMotion::Full},
      {"a key in another section says nothing",
       home,
       {{kGtk3, "[Other]\ngtk-enable-animations=false\n[Settings]\ngtk-theme-name=A\n"}},
       std::nullopt,
       DesktopMotion::NoWish},
      {"on KDE its factor comes before gsettings' default",
       with({{"XDG_CURRENT_DESKTOP", "KDE"}}),
       {{kKde, "[KDE]\nAnimationDurationFactor=0\n"}},
       "true\n",
       DesktopMotion::Reduced},
      {"KDE's factor read on another desktop last",
       with({{"XDG_CURRENT_DESKTOP", "GNOME"}}),
       {{kKde, "[General]\nx=1\n[KDE]\nAnimationDurationFactor=0.0\n"}},
       std::nullopt,
       DesktopMotion::Reduced},
      {"a slower KDE is still motion",
       with({{"XDG_CURRENT_DESKTOP", "KDE"}}),
       {{kKde, "[KDE]\nAnimationDurationFactor=2.5\n"}},
       "false\n",
       DesktopMotion::Full},
      {"a KDE factor that is no number says nothing",
       with({{"XDG_CURRENT_DESKTOP", "KDE"}}),
       {{kKde, "[KDE]\nAnimationDurationFactor=nan\n"}},
       std::nullopt,
       DesktopMotion::NoWish},
      {"XDG_CONFIG_HOME is where the files are",
       with({{"XDG_CONFIG_HOME", "/cfg"}}),
       {{"/cfg/gtk-3.0/settings.ini", "[Settings]\ngtk-enable-animations=0"}},
       std::nullopt,
       DesktopMotion::Reduced},
      {"a relative XDG_CONFIG_HOME is ignored",
       with({{"XDG_CONFIG_HOME", "cfg"}}),
       {{kGtk3, "[Settings]\ngtk-enable-animations=0"}},
       std::nullopt,
       DesktopMotion::Reduced},
      {"no home and no config folder: only gsettings",
       {},
       {{kGtk3, "[Settings]\ngtk-enable-animations=0"}},
       std::nullopt,
       DesktopMotion::NoWish},
      {"bytes that are no text",
       home,
       {{kGtk3, std::string("[Settings]\n\xff\xfe\0=\x01", 16)}},
       std::nullopt,
       DesktopMotion::NoWish},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new desktop for each case, so the sizes noted belong to this case alone.
    FakeDesktop desktop;
    desktop.variables = c.variables;
    desktop.files = c.files;
    desktop.gsettings = c.gsettings;
    EXPECT_EQ(ReadDesktopMotion(desktop), c.expected);
    for (size_t asked : desktop.sizesAsked)
      EXPECT_LE(asked, lumora::system::kMaxSettingsFileBytes) << "every file read is bounded";
  }
}

// --- The process's own environment ---

class ProcessDesktop : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Ids are reused, so a folder left by an earlier run is cleared first.
    dir_ = fs::temp_directory_path() / ("lumora-desktop-motion-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Script(const std::string& name, const std::string& body) {
    const fs::path path = dir_ / name;
    // The stream is a temporary and closes at the end of this statement. The script has to be
    // closed before it is run, since Linux refuses to execute a file that is still open for
    // writing.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    // A newly written file is not executable, so without this each script would fail to start.
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }

  const DesktopEnvironment& env_ = DesktopEnvironment::Process();
  fs::path dir_;
};

TEST_F(ProcessDesktop, AProgramsOutputOnlyWhenItSucceedsInTime) {
  using namespace std::chrono_literals;
  // The output comes back as written, with its line end, so it is the reader's task to cope with
  // it.
  EXPECT_EQ(env_.Output({Script("says", "echo false"), "get"}, 2s), "false\n");
  // The script does print an answer, but its exit code of 1 makes that answer worthless.
  EXPECT_EQ(env_.Output({Script("fails", "echo false; exit 1")}, 2s), std::nullopt);
  EXPECT_EQ(env_.Output({(dir_ / "missing").string()}, 2s), std::nullopt);

  const auto start = std::chrono::steady_clock::now();
  // It prints before it hangs, so a partial answer must be thrown away too. exec turns the shell
  // itself into sleep, so stopping the started process leaves no child behind.
  EXPECT_EQ(env_.Output({Script("hangs", "echo false; exec sleep 30")}, 200ms), std::nullopt);
  // The limit lies well above the 200 ms time-out, to allow for a slow machine, and well below the
  // 30 s that the program would take by itself.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "a hanging program is stopped";
}

TEST_F(ProcessDesktop, FilesAreReadWithinTheirBoundAndOnlyWhenRegular) {
  const fs::path big = dir_ / "big.ini";
  std::ofstream(big) << std::string(200000, 'a');
  // A file that is too long is cut, not refused: of 200000 bytes the first 1000 come back.
  EXPECT_EQ(env_.ReadFile(big.string(), 1000)->size(), 1000u);
  EXPECT_EQ(env_.ReadFile((dir_ / "none").string(), 1000), std::nullopt);
  EXPECT_EQ(env_.ReadFile(dir_.string(), 1000), std::nullopt) << "a folder";
  const fs::path fifo = dir_ / "fifo";
  // Opening a pipe for reading normally blocks until a writer appears, so a reader that did not
  // guard against this would hang here instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(env_.ReadFile(fifo.string(), 1000), std::nullopt) << "a pipe nobody writes to";
}

}  // namespace

// lumora-library: makes a Lumora library from a folder of videos (each sub-folder a group),
// checks one, and writes the static files a web server needs to publish one. Uses the
// ffmpeg and ffprobe commands. See Library.h for the layout.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Jobs.h"
#include "Library.h"
#include "Report.h"

namespace {

// Printed to standard output for --help, and after the problem on standard error by Usage.
constexpr const char* kUsage =
    "usage: lumora-library [--jobs N] SOURCE [LIBRARY]    make or update LIBRARY from SOURCE\n"
    "       lumora-library --check [--jobs N] [LIBRARY]  verify a library\n"
    "       lumora-library --publish [SOURCE] [LIBRARY]  (make and) publish for a web server\n"
    "\n"
    "Each sub-folder of SOURCE is a group named after it; every video file in it (any format\n"
    "ffmpeg reads) becomes one of its videos, and group.png or group.jpg its picture. Videos\n"
    "are converted only when they need it (to H.264/AAC in MP4, at most 1080p). A second run\n"
    "does only what changed, by content. LIBRARY is ~/Videos/Lumora by default, where\n"
    "`lumora --my-library` finds it.\n"
    "\n"
    "  --jobs N     files worked on at once (default: the number of processors)\n"
    "  --check      every address resolves, every file has its size and plays\n"
    "  --publish    also write remote-config.json, online.txt and the push topic file\n"
    "  --quiet      no progress line\n"
    "Exit status: 0 done, 1 done but some files had problems (each named on standard\n"
    "error), 2 nothing done (usage, an unwritable library), 130 interrupted.\n";

// Returns the exit status for a usage error, so that main can return the call itself.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "lumora-library: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// An unset or empty HOME gives "./Videos/Lumora", under the current directory.
std::string DefaultLibrary() {
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/Videos/Lumora";
}

}  // namespace

int main(int argc, char** argv) {
  enum class Mode { Build, Check, Publish } mode = Mode::Build;
  // hardware_concurrency may return 0 when the number is not known; at least one job is needed.
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  bool quiet = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--check") {
      // --check and --publish set the same variable, so the last one given wins.
      mode = Mode::Check;
    } else if (arg == "--publish") {
      mode = Mode::Publish;
    } else if (arg == "--quiet") {
      quiet = true;
    } else if (arg == "--jobs" || arg.rfind("--jobs=", 0) == 0) {
      // "--jobs 4" uses up the next argument, while "--jobs=4" is cut after its seven-character
      // prefix. A missing number becomes an empty string, which from_chars refuses.
      std::string value = arg == "--jobs" ? (i + 1 < argc ? argv[++i] : "") : arg.substr(7);
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), jobs);
      // The end test refuses trailing text: "4x" parses as 4 but stops before the x.
      if (ec != std::errc() || end != value.data() + value.size() || jobs < 1 || jobs > 256)
        return Usage("--jobs expects a number from 1 to 256, got '" + value + "'");
    } else if (arg.rfind("-", 0) == 0 && arg != "-") {
      return Usage("unknown option '" + arg + "'");
    } else {
      paths.push_back(arg);
    }
  }
  // The progress line rewrites itself with terminal control codes, so it is left out when standard
  // error goes to a file or a pipe.
  library::Report report(!quiet && isatty(STDERR_FILENO));
  library::InstallStopHandlers();
  if (mode == Mode::Check) {
    if (paths.size() > 1) return Usage("--check takes one library folder");
    return library::Check(paths.empty() ? DefaultLibrary() : paths[0], jobs, report);
  }
  // With one folder or none, --publish takes an existing library as it stands.
  if (mode == Mode::Publish && paths.size() <= 1)
    return library::Publish(paths.empty() ? DefaultLibrary() : paths[0], report);
  // Publishing gets this far only with two or more folders, so it always names both source and
  // library; a plain build may leave the library out.
  if (paths.empty() || paths.size() > 2) return Usage("expects SOURCE [LIBRARY]");
  library::BuildOptions options{paths[0], paths.size() == 2 ? paths[1] : DefaultLibrary(), jobs};
  const int built = library::Build(options, report);
  // Results 0 and 1 both leave a library to publish, the latter with some files in trouble. From 2
  // up, which includes 130 for an interrupted run, publishing is skipped.
  if (mode != Mode::Publish || built >= 2) return built;
  const int published = library::Publish(options.out, report);
  // A failed publish decides the status; otherwise the build's own result stands, so a build that
  // gave 1 still exits with 1 after publishing well.
  return published != 0 ? published : built;
}

/*
 * Finds out whether the desktop asks for reduced motion, and can do so on a worker thread.
 * ReadDesktopMotion asks its sources in turn, and the first that says anything other than NoWish
 * wins: the app's own variable, the KDE file when on KDE, gsettings, the GTK files, then the KDE
 * file. They reach the system only through DesktopEnvironment, so another implementation can stand
 * in for the process. DesktopMotionRequest runs this on its own thread and posts the answer to the
 * main-thread queue, with a shared flag to call it off.
 */
#include "platform/services/system/DesktopMotion.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/core/Ascii.h"
#include "platform/core/ThreadName.h"
#include "platform/services/mainthread/MainThreadQueue.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so the child gets
// this process's environment.
extern char** environ;

namespace lumora::system {
namespace {

// What the answers of gsettings and the setting files may be.
constexpr size_t kMaxOutputBytes = 4096;

// Text that is all white space returns early, as there would be no last character to measure to.
// For " a b" and a line break, first is 1 and last is 3, so the length 3 - 1 + 1 keeps "a b".
std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// "true", "1", "yes", "on" and their opposites, in any case; anything else says nothing.
std::optional<bool> Switch(std::string_view word) {
  // Trimming matters for command output, where the word is followed by a line break.
  const std::string w = ascii::ToLower(Trim(word));
  if (w == "1" || w == "true" || w == "yes" || w == "on") return true;
  if (w == "0" || w == "false" || w == "no" || w == "off") return false;
  return std::nullopt;
}

// The value of `key` in `[section]` of an INI file, the last one written.
std::optional<std::string> IniValue(const std::string& text, std::string_view section,
                                    std::string_view key) {
  std::optional<std::string> found;
  bool inSection = false;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == ';') continue;
    if (trimmed.front() == '[') {
      // Every header line sets the flag anew, so a section that appears twice is read in both
      // places. Names are compared exactly, including case.
      inSection = trimmed == "[" + std::string(section) + "]";
      continue;
    }
    // Splits at the first equals sign, so a value may contain more of them.
    const auto equals = trimmed.find('=');
    if (!inSection || equals == std::string::npos) continue;
    if (Trim(std::string_view(trimmed).substr(0, equals)) == key)
      found = Trim(std::string_view(trimmed).substr(equals + 1));
  }
  return found;
}

// A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification asks, and HOME is
// used instead. An empty result means there is no folder to look in, which callers must test
// before they append a file name.
std::string ConfigHome(const DesktopEnvironment& env) {
  if (auto xdg = env.Variable("XDG_CONFIG_HOME"); xdg && !xdg->empty() && (*xdg)[0] == '/')
    return *xdg;
  if (auto home = env.Variable("HOME"); home && !home->empty()) return *home + "/.config";
  return {};
}

DesktopMotion FromAnimationsOn(std::optional<bool> on) {
  if (!on) return DesktopMotion::NoWish;
  return *on ? DesktopMotion::Full : DesktopMotion::Reduced;
}

// The sense is the opposite of the desktop settings: on means Reduced here, while animations on
// means Full. An unreadable word counts as NoWish, so the search goes on.
DesktopMotion FromVariable(const DesktopEnvironment& env) {
  const auto value = env.Variable("LUMORA_REDUCED_MOTION");
  if (!value) return DesktopMotion::NoWish;
  const auto reduced = Switch(*value);
  if (!reduced) return DesktopMotion::NoWish;
  return *reduced ? DesktopMotion::Reduced : DesktopMotion::Full;
}

DesktopMotion FromKde(const DesktopEnvironment& env, const std::string& config) {
  if (config.empty()) return DesktopMotion::NoWish;
  const auto text = env.ReadFile(config + "/kdeglobals", kMaxSettingsFileBytes);
  if (!text) return DesktopMotion::NoWish;
  const auto factor = IniValue(*text, "KDE", "AnimationDurationFactor");
  if (!factor) return DesktopMotion::NoWish;
  char* end = nullptr;
  const double value = std::strtod(factor->c_str(), &end);
  // Refuses empty text, trailing characters and negative numbers. Writing it as !(value >= 0) also
  // catches NaN, for which every comparison is false. Of the rest, 0 means Reduced and 0.5 means
  // Full.
  if (end == factor->c_str() || *end != '\0' || !(value >= 0)) return DesktopMotion::NoWish;
  return value == 0 ? DesktopMotion::Reduced : DesktopMotion::Full;
}

DesktopMotion FromGsettings(const DesktopEnvironment& env) {
  const auto out = env.Output(
      {"gsettings", "get", "org.gnome.desktop.interface", "enable-animations"}, kCommandTimeout);
  return out ? FromAnimationsOn(Switch(*out)) : DesktopMotion::NoWish;
}

DesktopMotion FromGtk(const DesktopEnvironment& env, const std::string& config) {
  if (config.empty()) return DesktopMotion::NoWish;
  // The newer version is asked first. A missing file, a missing key or an unreadable value moves
  // on to the next one rather than ending the search.
  for (const char* version : {"gtk-4.0", "gtk-3.0"}) {
    const auto text = env.ReadFile(config + "/" + version + "/settings.ini", kMaxSettingsFileBytes);
    if (!text) continue;
    const auto value = IniValue(*text, "Settings", "gtk-enable-animations");
    if (const DesktopMotion answer = FromAnimationsOn(value ? Switch(*value) : std::nullopt);
        answer != DesktopMotion::NoWish)
      return answer;
  }
  return DesktopMotion::NoWish;
}

bool OnKde(const DesktopEnvironment& env) {
  const auto desktop = env.Variable("XDG_CURRENT_DESKTOP");
  // The variable may hold several names separated by colons, so this looks for kde anywhere in it,
  // in any case.
  return desktop && ascii::ToLower(*desktop).find("kde") != std::string::npos;
}

class ProcessEnvironment final : public DesktopEnvironment {
 public:
  std::optional<std::string> Variable(const char* name) const override {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  }

  std::optional<std::string> ReadFile(const std::string& path, size_t maxBytes) const override {
    struct stat info {};
    // A regular file only: a FIFO or device under the config folder would block the read.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // Reads at most maxBytes and cuts the text to what arrived. A longer file is shortened without
    // notice, so a key beyond the limit is not found.
    std::string text(maxBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(maxBytes));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
  }

  std::optional<std::string> Output(const std::vector<std::string>& argv,
                                    std::chrono::milliseconds timeout) const override {
    if (argv.empty()) return std::nullopt;
    int pipeFds[2];
    // O_CLOEXEC closes both original ends in the child at exec. The copy that dup2 makes on
    // standard output does not carry the flag and stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // posix_spawnp takes pointers to mutable characters, so the words are copied. The vector must
    // not change once the pointers are collected, and the list has to end with a null.
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (std::string& w : words)
      args.push_back(w.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // The parent's write end is closed next, on success and failure alike: while it stayed open,
    // read would never report the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (err != 0) {
      ::close(pipeFds[0]);
      return std::nullopt;
    }
    std::string out;
    bool complete = false;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Exactly 4096 bytes are still accepted, since the loop runs once more to see the end. With
    // more, it stops while complete is false, and the output is discarded.
    while (out.size() <= kMaxOutputBytes) {
      // The time left is worked out afresh on each pass, so the timeout covers the whole output
      // and not each read, and interrupted calls do not extend it.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{pipeFds[0], POLLIN, 0};
      const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) break;
      char buffer[512];
      const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Only a read of 0 bytes, the end of the output, counts as complete. A read error leaves
        // it false.
        complete = n == 0;
        break;
      }
      out.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    // The pid cannot have been reused yet, because the child is not reaped until waitpid below.
    // Reaping also keeps it from staying behind as a zombie.
    if (!complete) ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Partial output, death by a signal and a non-zero exit code all count as no answer. That
    // includes a child that could not start the program and exited with 127.
    if (!complete || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
  }
};

}  // namespace

const DesktopEnvironment& DesktopEnvironment::Process() {
  static const ProcessEnvironment env;
  return env;
}

// Blocks while files are read and while gsettings runs, which is why the request calls it on a
// worker.
DesktopMotion ReadDesktopMotion(const DesktopEnvironment& env) {
  if (const DesktopMotion answer = FromVariable(env); answer != DesktopMotion::NoWish)
    return answer;
  const std::string config = ConfigHome(env);
  if (OnKde(env)) {
    if (const DesktopMotion answer = FromKde(env, config); answer != DesktopMotion::NoWish)
      return answer;
  }
  if (const DesktopMotion answer = FromGsettings(env); answer != DesktopMotion::NoWish)
    return answer;
  if (const DesktopMotion answer = FromGtk(env, config); answer != DesktopMotion::NoWish)
    return answer;
  return FromKde(env, config);
}

// --- The request ---

struct DesktopMotionRequest::State {
  // Shared by the request, the worker and the posted function, so it outlives whichever ends
  // first. It only ever goes from true to false, and is atomic because different threads use it.
  std::atomic<bool> wanted{true};
};

DesktopMotionRequest::DesktopMotionRequest(const DesktopEnvironment& env,
                                           std::function<void(DesktopMotion)> onMainThread)
    : state_(std::make_shared<State>()) {
  // The worker holds env by reference, so env must live until the request has been destroyed or
  // assigned over, both of which join the thread.
  worker_ = std::thread([&env, state = state_, done = std::move(onMainThread)]() mutable {
    NameThisThread("desktop-motion");
    const DesktopMotion answer = ReadDesktopMotion(env);
    if (!state->wanted) return;
    MainThreadQueue::Shared().Post([state, done = std::move(done), answer] {
      // Checked again because the request may be dropped between posting and running. Dropping it
      // on the main thread guarantees that the callback does not run afterwards.
      if (state->wanted && done) done(answer);
    });
  });
}

DesktopMotionRequest::DesktopMotionRequest(DesktopMotionRequest&&) noexcept = default;

DesktopMotionRequest& DesktopMotionRequest::operator=(DesktopMotionRequest&& other) noexcept {
  if (this == &other) return *this;
  if (state_) state_->wanted = false;
  // The old worker must be joined before the new one is moved in: assigning to a std::thread that
  // is still joinable ends the program.
  if (worker_.joinable()) worker_.join();
  state_ = std::move(other.state_);
  worker_ = std::move(other.worker_);
  return *this;
}

DesktopMotionRequest::~DesktopMotionRequest() {
  // A moved-from request has no state, hence the test. The flag is cleared before the join so that
  // the worker can skip its post, but the join still waits for a lookup in progress.
  if (state_) state_->wanted = false;
  if (worker_.joinable()) worker_.join();
}

}  // namespace lumora::system

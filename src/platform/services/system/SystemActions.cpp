/*
 * Carries out the app's requests to the operating system and keeps the small process-wide state
 * behind them. The on/off switches are atomics and are read without a lock, while the quit handler
 * and the reported screen size share one mutex. OpenUrl checks the address first, then either
 * prints it or spawns the configured command with the address as its last argument. The device
 * model and the screen size each try their sources in order of preference and end in a fixed
 * fallback.
 */
#include "platform/services/system/SystemActions.h"

#include <SDL.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/core/Ascii.h"
#include "platform/core/Log.h"
#include "platform/core/ThreadName.h"
#include "platform/core/Url.h"
#include "platform/services/settings/Settings.h"

extern char** environ;

namespace lumora::system {
namespace {

std::atomic<bool> gHeadless{false};
std::atomic<bool> gQuitRequested{false};
std::atomic<bool> gKeepAwake{false};

// Function-local statics are built on first use, so a call made while another file's statics are
// being set up still finds them ready.
std::mutex& StateMutex() {
  static std::mutex mutex;
  return mutex;
}
std::function<void()>& QuitHandler() {
  static std::function<void()> handler;
  return handler;
}
ScreenSize& ReportedSize() {
  static ScreenSize size;
  return size;
}

// Splits at whitespace only; quotes and backslashes have no special meaning, so a single argument
// cannot contain a space.
std::vector<std::string> SplitWords(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;)
    words.push_back(w);
  return words;
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
  // The bytes are taken as unsigned, since a signed char would make those from 0x80 up negative
  // and so refuse them as control characters.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  const std::string scheme = url::Scheme(url);
  // substr throws when its start lies past the end; the clamp covers an empty URL, where the start
  // would be at least 1 and the size is 0.
  const std::string_view rest = url.substr(std::min(url.size(), scheme.size() + 1));
  if (scheme == "http" || scheme == "https") return rest.rfind("//", 0) == 0 && rest.size() > 2;
  for (const char* store : {"market", "itms-apps", "itms-appss", "amzn"}) {
    if (scheme == store) return !rest.empty();
  }
  return false;
}

void SetHeadless(bool headless) {
  gHeadless = headless;
}

bool Headless() {
  return gHeadless;
}

Status OpenUrl(const std::string& url) {
  if (!IsOpenableUrl(url))
    return Error{"refusing to open '" + url + "': not an http, https or store address"};
  // The check comes after IsOpenableUrl, so a refused address gives the same error in headless
  // mode.
  if (gHeadless) {
    std::printf("open-url %s\n", url.c_str());
    std::fflush(stdout);
    return Success();
  }
  std::vector<std::string> words =
      SplitWords(Settings::Global().GetString(setting::kOpenUrlCommand));
  if (words.empty()) return Error{"cannot open '" + url + "': OPEN_URL_COMMAND is empty"};
  words.push_back(url);
  // argv points into the strings of words, so words must not change between here and the spawn;
  // that is why the URL is appended first.
  std::vector<char*> argv;
  for (auto& w : words)
    argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (err != 0) return Error{"cannot start " + words[0] + ": " + std::strerror(err)};
  // Reap the opener so no zombie is left; it usually exits at once.
  std::thread([pid, program = words[0]] {
    NameThisThread("link-opener");
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) != 0)
      Log::Warning(program + " exited with status " + std::to_string(WEXITSTATUS(status)));
  }).detach();
  return Success();
}

// The flag is set before the handler runs, so the handler already sees QuitRequested() as true.
// The handler is copied under the lock and called outside it, because one that called
// SetQuitHandler would otherwise deadlock on the mutex.
void Quit() {
  gQuitRequested = true;
  std::function<void()> handler;
  {
    std::lock_guard lock(StateMutex());
    handler = QuitHandler();
  }
  if (handler) handler();
}

bool QuitRequested() {
  return gQuitRequested;
}

void SetQuitHandler(std::function<void()> handler) {
  std::lock_guard lock(StateMutex());
  QuitHandler() = std::move(handler);
}

void ResetQuitRequest() {
  gQuitRequested = false;
}

void SetKeepScreenAwake(bool awake) {
  gKeepAwake = awake;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  if (awake) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
}

bool KeepScreenAwake() {
  return gKeepAwake;
}

std::string DeviceModel() {
  std::ifstream dmi("/sys/devices/virtual/dmi/id/product_name");
  std::string model;
  if (dmi && std::getline(dmi, model)) {
    // The line may end in blanks; a name of nothing but blanks becomes empty and falls through to
    // uname.
    while (!model.empty() && std::isspace(static_cast<unsigned char>(model.back())))
      model.pop_back();
    if (!model.empty()) return model;
  }
  utsname names{};
  if (uname(&names) == 0) return std::string(names.sysname) + " " + names.machine;
  return "unknown";
}

ScreenSize GetScreenSize() {
  {
    std::lock_guard lock(StateMutex());
    // A width of 0 means that nothing was reported, so storing a default ScreenSize brings the
    // fallbacks back.
    if (ReportedSize().width > 0) return ReportedSize();
  }
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0) return {mode.w, mode.h};
  }
  return {1920, 1080};
}

void SetScreenSize(ScreenSize size) {
  std::lock_guard lock(StateMutex());
  ReportedSize() = size;
}

}  // namespace lumora::system

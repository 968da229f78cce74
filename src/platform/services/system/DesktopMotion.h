// The desktop's own wish for less motion on screen, where the environment says one:
//   1. the variable LUMORA_REDUCED_MOTION ("1", "true", "yes", "on", or "0", "false", "no",
//      "off"), for any desktop and for a family's own start-up line;
//   2. on a KDE desktop, kdeglobals' [KDE] AnimationDurationFactor (0: no animations);
//   3. GNOME's org.gnome.desktop.interface enable-animations, through `gsettings`, which
//      other GTK desktops keep too;
//   4. GTK's settings.ini (gtk-4.0, then gtk-3.0) gtk-enable-animations;
//   5. kdeglobals again, for a KDE setting read on another desktop.
// The first that answers decides; none answering is no wish. Files are read from
// XDG_CONFIG_HOME (or ~/.config), at most kMaxSettingsFileBytes of each, and `gsettings` is
// given kCommandTimeout before it is stopped.
//
// Thread: ReadDesktopMotion() blocks for as long as the program it asks takes, so the app
// calls it through DesktopMotionRequest, whose worker ("desktop-motion") hands the answer
// to the main thread through MainThreadQueue. Destroying the request waits for the worker
// (at most the time-out) and drops an answer not yet delivered. The environment given to a
// request must outlive it (Process() lives for the process).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace lumora::system {

// What the reading sees of the machine; tests give it a fake one.
class DesktopEnvironment {
 public:
  virtual ~DesktopEnvironment() = default;
  // An environment variable, or nothing when unset.
  virtual std::optional<std::string> Variable(const char* name) const = 0;
  // The start of a regular file, at most `maxBytes`, or nothing when it cannot be read.
  virtual std::optional<std::string> ReadFile(const std::string& path, size_t maxBytes) const = 0;
  // What a program (found on PATH) writes on standard output when it exits with 0 within
  // `timeout`; nothing when it cannot start, fails or is too slow (it is then stopped).
  virtual std::optional<std::string> Output(const std::vector<std::string>& argv,
                                            std::chrono::milliseconds timeout) const = 0;

  // The process's own environment, files and programs.
  static const DesktopEnvironment& Process();
};

enum class DesktopMotion { NoWish, Reduced, Full };

inline constexpr size_t kMaxSettingsFileBytes = 64 * 1024;
inline constexpr std::chrono::milliseconds kCommandTimeout{1500};

DesktopMotion ReadDesktopMotion(const DesktopEnvironment& env);

// Reads the desktop's wish on a worker and calls `onMainThread` with it, once, on the main
// thread (through MainThreadQueue).
class DesktopMotionRequest {
 public:
  DesktopMotionRequest() = default;
  DesktopMotionRequest(const DesktopEnvironment& env,
                       std::function<void(DesktopMotion)> onMainThread);
  DesktopMotionRequest(DesktopMotionRequest&&) noexcept;
  DesktopMotionRequest& operator=(DesktopMotionRequest&&) noexcept;
  DesktopMotionRequest(const DesktopMotionRequest&) = delete;
  DesktopMotionRequest& operator=(const DesktopMotionRequest&) = delete;
  ~DesktopMotionRequest();

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread worker_;
};

}  // namespace lumora::system

// ScriptPlayer: plays parsed script commands as input, through the same Input::Feed path as
// the devices. A command fires in the first frame whose time is at or after its own.
// A tap presses in one frame and releases in the next, a hold releases after its seconds,
// a swipe moves the pointer every frame in between, and a key goes down in one frame and up
// in the next. Thread: main only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Input.h"
#include "platform/ui/InputScript.h"

namespace lumora::ui {

// What the player needs from the running app.
class ScriptHost {
 public:
  virtual ~ScriptHost() = default;
  // The screen point of the node named by `path` (the first active match), if any.
  virtual std::optional<Vec2> ResolvePath(const std::string& path) = 0;
  // Canvas reference coordinates (1920x1080, origin bottom-left) to screen pixels.
  virtual Vec2 ReferenceToScreen(Vec2 reference) = 0;
  virtual void Screenshot(const std::string& file) = 0;
  virtual void Dump(const std::string& file) = 0;
  // hide, show, minimize or restore the window; headless runs ignore it.
  virtual void Window(const std::string& action) = 0;
  // Gives the window (the screen, headless) this size in pixels, as a resize or a rotation.
  virtual void Resize(Vec2 size) = 0;
  virtual void Quit() = 0;
  // One line for standard error, e.g. a path that names no node.
  virtual void Report(const std::string& line) = 0;
};

class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}

  // Feeds everything due at `now` (seconds of app time) into `input`.
  void Update(double now, Input& input, ScriptHost& host);
  bool Finished() const { return next_ >= commands_.size() && pending_.empty(); }
  // The app time at which Update next has something to feed: now while a tap, key or
  // swipe is under way, a hold's release time while one is held; infinity once done.
  double NextDue(double now) const;

 private:
  struct Pending {
    enum class Kind { Release, KeyUp, SwipeStep } kind;
    double time;  // fires at the first frame at or after this time (release, key up)
    int frames;   // or after this many frames have passed (tap release, key up)
    Vec2 from, to;
    double start = 0, duration = 0;
    Key key = Key::Escape;
  };
  void Start(const ScriptCommand& c, double now, Input& input, ScriptHost& host);

  std::vector<ScriptCommand> commands_;
  size_t next_ = 0;
  std::vector<Pending> pending_;
};

}  // namespace lumora::ui

/*
 * Plays a timed list of commands as input events. Each Update first moves on the follow-ups that
 * earlier commands left in pending_ (releases, key-ups, swipe steps), then starts the commands
 * that have come due. Start feeds a command's opening events at once and queues whatever must
 * happen in a later frame, or passes the command to the host. NextDue reads the same two lists to
 * tell when Update has work again.
 */
#include "platform/ui/ScriptPlayer.h"

#include <algorithm>
#include <limits>

namespace lumora::ui {
namespace {

// Frame times are sums of float steps; a command due at 0.5 s must not slip to the next frame
// because the frame clock reads 0.49999999.
constexpr double kTimeSlack = 1e-6;

// A name not listed here, including an empty one, gives Escape.
Key KeyFor(const std::string& name) {
  if (name == "cancel") return Key::Backspace;
  if (name == "left") return Key::Left;
  if (name == "right") return Key::Right;
  if (name == "up") return Key::Up;
  if (name == "down") return Key::Down;
  return Key::Escape;
}

}  // namespace

void ScriptPlayer::Update(double now, Input& input, ScriptHost& host) {
  using T = InputEvent::Type;
  // Earlier commands' follow-ups first, so a tap's release precedes a later press.
  std::vector<Pending> still;
  for (Pending& p : pending_) {
    if (p.kind == Pending::Kind::SwipeStep) {
      // A swipe begun at 2.0 for 0.5 s is at t = 0.2 in a frame at 2.1. A zero duration skips the
      // division and ends at the first step.
      double t = p.duration > 0 ? std::clamp((now - p.start) / p.duration, 0.0, 1.0) : 1.0;
      Vec2 at = p.from + (p.to - p.from) * static_cast<float>(t);
      input.Feed(InputEvent::Pointer(T::PointerMove, at));
      if (t >= 1.0) {
        input.Feed(InputEvent::Pointer(T::PointerUp, p.to));
      } else {
        still.push_back(p);
      }
      continue;
    }
    // The frame count and the time must both have run out. A tap's time has already come when it
    // is queued, so its one frame is what puts the release in the next Update.
    if (p.frames > 0) --p.frames;
    if (p.frames > 0 || now + kTimeSlack < p.time) {
      still.push_back(p);
      continue;
    }
    if (p.kind == Pending::Kind::Release) {
      input.Feed(InputEvent::Pointer(T::PointerUp, p.to));
    } else {
      input.Feed(InputEvent::KeyEvent(T::KeyUp, p.key));
    }
  }
  // This comes before the loop below because Start appends to pending_; assigning afterwards would
  // discard the new follow-ups.
  pending_ = std::move(still);
  // Commands start in list order, so one that is not yet due holds back those behind it.
  while (next_ < commands_.size() && commands_[next_].time <= now + kTimeSlack) {
    Start(commands_[next_++], now, input, host);
  }
}

double ScriptPlayer::NextDue(double now) const {
  double due = next_ < commands_.size() ? commands_[next_].time
                                        : std::numeric_limits<double>::infinity();
  for (const Pending& p : pending_) {
    // A hold also counts as every-frame until its first Update has used up its frame; after that
    // its release time is returned.
    const bool everyFrame = p.kind == Pending::Kind::SwipeStep || p.frames > 0;
    due = std::min(due, everyFrame ? now : p.time);
  }
  return due;
}

void ScriptPlayer::Start(const ScriptCommand& c, double now, Input& input, ScriptHost& host) {
  using T = InputEvent::Type;
  using K = ScriptCommand::Kind;
  auto resolve = [&]() -> std::optional<Vec2> {
    auto point = host.ResolvePath(c.path);
    // A path without a node is reported and its command dropped; the script goes on with the next
    // one.
    if (!point) host.Report("script line " + std::to_string(c.line) + ": no node " + c.path);
    return point;
  };
  switch (c.kind) {
    case K::Tap:
    case K::Press:
    case K::Hold: {
      auto point = resolve();
      if (!point) return;
      input.Feed(InputEvent::Pointer(T::PointerMove, *point));
      input.Feed(InputEvent::Pointer(T::PointerDown, *point));
      if (c.kind == K::Tap) pending_.push_back({Pending::Kind::Release, now, 1, {}, *point});
      if (c.kind == K::Hold) {
        pending_.push_back({Pending::Kind::Release, now + c.duration, 1, {}, *point});
      }
      return;
    }
    case K::Release: {
      auto point = resolve();
      if (!point) return;
      input.Feed(InputEvent::Pointer(T::PointerMove, *point));
      input.Feed(InputEvent::Pointer(T::PointerUp, *point));
      return;
    }
    case K::Swipe: {
      Vec2 from = host.ReferenceToScreen(c.from), to = host.ReferenceToScreen(c.to);
      input.Feed(InputEvent::Pointer(T::PointerMove, from));
      input.Feed(InputEvent::Pointer(T::PointerDown, from));
      Pending p{Pending::Kind::SwipeStep, now + c.duration, 0, from, to};
      p.start = now;
      p.duration = c.duration;
      pending_.push_back(p);
      return;
    }
    case K::Key: {
      Key key = KeyFor(c.key);
      input.Feed(InputEvent::KeyEvent(T::KeyDown, key));
      Pending p{Pending::Kind::KeyUp, now, 1, {}, {}};
      p.key = key;
      pending_.push_back(p);
      return;
    }
    case K::Screenshot:
      host.Screenshot(c.file);
      return;
    case K::Dump:
      host.Dump(c.file);
      return;
    case K::Window:
      if (c.window == "size") {
        // The size is passed on as it stands, without the reference conversion that a swipe's
        // points get.
        host.Resize(c.to);
      } else {
        host.Window(c.window);
      }
      return;
    case K::Quit:
      host.Quit();
      return;
  }
}

}  // namespace lumora::ui

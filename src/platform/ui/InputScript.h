// InputScript: timed input read from a file, one command a line, "SECONDS COMMAND ARGS",
// with '#' starting a comment. Commands:
//   tap PATH | press PATH | release PATH | hold PATH SECONDS
//   swipe X1 Y1 X2 Y2 SECONDS        (canvas reference coordinates, origin bottom-left)
//   key back|cancel|left|right|up|down
//   screenshot FILE | dump FILE | quit
// PATH names a node by its names from a root down, joined by '/'.
//
// Parsing is all-or-nothing: a malformed line fails the whole script with an error naming
// the line. Commands come back ordered by time; lines with equal times keep file order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"
#include "platform/render/Geometry.h"

namespace lumora::ui {

struct ScriptCommand {
  enum class Kind { Tap, Press, Release, Hold, Swipe, Key, Screenshot, Dump, Window, Quit };
  double time = 0;
  Kind kind = Kind::Quit;
  std::string path;     // tap, press, release, hold
  double duration = 0;  // hold, swipe
  render::Vec2 from;    // swipe
  render::Vec2 to;      // swipe
  std::string key;      // back, cancel, left, right, up, down
  std::string file;     // screenshot, dump
  std::string window;   // hide, show, minimize, restore, size (to: the new size);
                        // background, foreground (the `app` command)
  int line = 0;
};

Result<std::vector<ScriptCommand>> ParseInputScript(std::string_view text);
Result<std::vector<ScriptCommand>> LoadInputScript(const std::string& path);

}  // namespace lumora::ui

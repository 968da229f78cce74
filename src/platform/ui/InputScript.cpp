/*
 * Turns the text of an input script into a list of timed commands. LoadInputScript reads the file
 * and hands its text to ParseInputScript, which goes line by line: cut the comment, split at
 * whitespace, read the time, then let the command name decide which arguments are valid and which
 * fields get filled. The first bad line ends the parse with an error, so commands gathered before
 * it are dropped. Sorting by time happens once, after the last line.
 */
#include "platform/ui/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace lumora::ui {
namespace {

// Accepts a token only if the number uses up all of it, so "1.5" passes and "1.5s" fails;
// infinities and NaN are refused too. from_chars ignores the locale, so the decimal separator is a
// point on every machine.
bool ParseNumber(const std::string& text, double& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::istringstream in{std::string(line)};
  for (std::string w; in >> w;)
    words.push_back(w);
  return words;
}

}  // namespace

Result<std::vector<ScriptCommand>> ParseInputScript(std::string_view text) {
  using Kind = ScriptCommand::Kind;
  std::vector<ScriptCommand> commands;
  int lineNumber = 0;
  size_t start = 0;
  // The bound is <= so that text ending in a newline still gets a last, empty pass with start ==
  // text.size(); that pass, like an empty script, leaves through the break below.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // The cut comes before the split, so a '#' inside a path or file name also ends the line
    // there.
    if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    auto w = Words(line);
    if (w.empty()) {
      if (end == text.size()) break;
      continue;
    }
    auto fail = [&](const std::string& why) {
      return Error{"script line " + std::to_string(lineNumber) + ": " + why};
    };
    ScriptCommand c;
    c.line = lineNumber;
    if (!ParseNumber(w[0], c.time) || c.time < 0) return fail("expected a time in seconds");
    if (w.size() < 2) return fail("missing command");
    const std::string& name = w[1];
    size_t args = w.size() - 2;
    auto needArgs = [&](size_t n) { return args == n; };
    if (name == "tap" || name == "press" || name == "release") {
      if (!needArgs(1)) return fail(name + " takes one node path");
      c.kind = name == "tap" ? Kind::Tap : name == "press" ? Kind::Press : Kind::Release;
      c.path = w[2];
    } else if (name == "hold") {
      if (!needArgs(2)) return fail("hold takes a node path and seconds");
      c.kind = Kind::Hold;
      c.path = w[2];
      if (!ParseNumber(w[3], c.duration) || c.duration < 0) return fail("bad hold seconds");
    } else if (name == "swipe") {
      if (!needArgs(5)) return fail("swipe takes X1 Y1 X2 Y2 SECONDS");
      double v[5];
      for (int i = 0; i < 5; ++i) {
        if (!ParseNumber(w[2 + i], v[i])) return fail("bad number '" + w[2 + i] + "'");
      }
      if (v[4] < 0) return fail("bad swipe seconds");
      c.kind = Kind::Swipe;
      c.from = {static_cast<float>(v[0]), static_cast<float>(v[1])};
      c.to = {static_cast<float>(v[2]), static_cast<float>(v[3])};
      c.duration = v[4];
    } else if (name == "key") {
      static const char* kKeys[] = {"back", "cancel", "left", "right", "up", "down"};
      if (!needArgs(1) || std::find(std::begin(kKeys), std::end(kKeys), w[2]) == std::end(kKeys)) {
        return fail("key takes back, cancel, left, right, up or down");
      }
      c.kind = Kind::Key;
      c.key = w[2];
    } else if (name == "screenshot" || name == "dump") {
      if (!needArgs(1)) return fail(name + " takes a file name");
      c.kind = name == "screenshot" ? Kind::Screenshot : Kind::Dump;
      c.file = w[2];
    } else if (name == "window" && args == 3 && w[2] == "size") {
      // This branch must stay ahead of the plain window branch, which knows only one-word actions.
      // "window size 800" has two arguments, so it skips this branch and fails in the next one.
      double width = 0, height = 0;
      if (!ParseNumber(w[3], width) || !ParseNumber(w[4], height) || width < 1 || height < 1 ||
          width > 16384 || height > 16384) {
        return fail("window size takes a width and a height in pixels");
      }
      c.kind = Kind::Window;
      c.window = "size";
      c.to = {static_cast<float>(width), static_cast<float>(height)};
    } else if (name == "window") {
      static const char* kActions[] = {"hide", "show", "minimize", "restore"};
      if (!needArgs(1) ||
          std::find(std::begin(kActions), std::end(kActions), w[2]) == std::end(kActions)) {
        return fail("window takes hide, show, minimize, restore or size WIDTH HEIGHT");
      }
      c.kind = Kind::Window;
      c.window = w[2];
    } else if (name == "app") {
      // The system's background and foreground events, as SDL gives them on phones and tablets.
      if (!needArgs(1) || (w[2] != "background" && w[2] != "foreground")) {
        return fail("app takes background or foreground");
      }
      // Shares Kind::Window with the window command; the word stored in `window` tells the two
      // apart.
      c.kind = Kind::Window;
      c.window = w[2];
    } else if (name == "quit") {
      if (!needArgs(0)) return fail("quit takes no arguments");
      c.kind = Kind::Quit;
    } else {
      return fail("unknown command '" + name + "'");
    }
    commands.push_back(std::move(c));
    if (end == text.size()) break;
  }
  // Must be a stable sort: "2 quit", "1 tap A", "1 tap B" has to come back as A, B, quit, and a
  // plain sort could swap the two taps.
  std::stable_sort(commands.begin(), commands.end(),
                   [](const ScriptCommand& a, const ScriptCommand& b) { return a.time < b.time; });
  return commands;
}

Result<std::vector<ScriptCommand>> LoadInputScript(const std::string& path) {
  // Binary mode hands over the bytes unchanged; the '\r' of a Windows line ending is dropped
  // later, as the word split treats it as whitespace.
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{"cannot read script " + path};
  std::stringstream buffer;
  buffer << in.rdbuf();
  return ParseInputScript(buffer.str());
}

}  // namespace lumora::ui

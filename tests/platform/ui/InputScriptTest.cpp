/*
 * Checks input scripts in two stages: text is parsed into a list of commands sorted by time, and a
 * player then carries out that list as the clock advances. Pointer and key commands end up in an
 * Input object, the others in calls to a host, here one that writes them to a log. In each frame
 * Input starts the frame first, the player then updates it, and only after that are the button
 * edges read.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>

#include "platform/ui/InputScript.h"
#include "platform/ui/ScriptPlayer.h"

namespace lumora::ui {
namespace {

using Kind = ScriptCommand::Kind;

// The lines are out of order on purpose, so that sorting shows. The comment and the blank line
// yield no command, which leaves eleven.
TEST(InputScript, ParsesEveryCommandSortedByTimeWithComments) {
  auto parsed = ParseInputScript(
      "# a comment line\n"
      "2.5 tap Canvas/Gallery/Content/0   # trailing comment\n"
      "0 key back\n"
      "1 swipe 100 200 900 200 0.5\n"
      "1 hold Canvas/Settings 2\n"
      "3 screenshot out.png\n"
      "3 dump tree.json\n"
      "\n"
      "4 press A\n"
      "4.1 release A\n"
      "4.5 window minimize\n"
      "4.6 window size 1080 2340\n"
      "5 quit");
  ASSERT_TRUE(parsed) << parsed.message();
  const auto& c = *parsed;
  ASSERT_EQ(c.size(), 11u);
  EXPECT_EQ(c[0].kind, Kind::Key);
  EXPECT_EQ(c[0].key, "back");
  EXPECT_EQ(c[1].kind, Kind::Swipe);
  EXPECT_EQ(c[1].from, (render::Vec2{100, 200}));
  EXPECT_EQ(c[1].to, (render::Vec2{900, 200}));
  EXPECT_DOUBLE_EQ(c[1].duration, 0.5);
  EXPECT_EQ(c[2].kind, Kind::Hold) << "equal times keep file order";
  EXPECT_DOUBLE_EQ(c[2].duration, 2);
  EXPECT_EQ(c[3].kind, Kind::Tap);
  EXPECT_EQ(c[3].path, "Canvas/Gallery/Content/0");
  // Line numbers count from 1 and include comment lines, and a command keeps its number when
  // sorting moves it.
  EXPECT_EQ(c[3].line, 2);
  EXPECT_EQ(c[4].file, "out.png");
  EXPECT_EQ(c[5].kind, Kind::Dump);
  EXPECT_EQ(c[6].kind, Kind::Press);
  EXPECT_EQ(c[7].kind, Kind::Release);
  EXPECT_EQ(c[8].kind, Kind::Window);
  EXPECT_EQ(c[8].window, "minimize");
  EXPECT_EQ(c[9].kind, Kind::Window);
  EXPECT_EQ(c[9].window, "size");
  // `window size` hands over its width and height in `to`, the field that holds the end point of a
  // swipe.
  EXPECT_EQ(c[9].to, (render::Vec2{1080, 2340}));
  EXPECT_EQ(c[10].kind, Kind::Quit);
}

TEST(InputScript, MalformedLinesFailWithTheirLineNumber) {
  struct Case {
    const char* text;
    const char* fragment;
  };
  for (const Case& c : std::vector<Case>{{"x tap A", "line 1: expected a time"},
                                         {"-1 tap A", "line 1: expected a time"},
                                         {"1", "missing command"},
                                         {"\n1 jump A", "line 2: unknown command 'jump'"},
                                         {"1 tap", "one node path"},
                                         {"1 hold A", "hold takes"},
                                         {"1 hold A -2", "bad hold seconds"},
                                         {"1 swipe 1 2 3", "swipe takes"},
                                         {"1 swipe 1 2 3 z 1", "bad number 'z'"},
                                         {"1 key escape", "key takes"},
                                         {"1 screenshot", "file name"},
                                         {"1 window", "window takes"},
                                         {"1 window close", "window takes"},
                                         {"1 window size 800", "window takes"},
                                         {"1 window size 0 600", "window size takes"},
                                         {"1 window size 800 x", "window size takes"},
                                         {"1 app sleep", "app takes"},
                                         {"1 quit now", "no arguments"}}) {
    auto parsed = ParseInputScript(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_NE(parsed.message().find(c.fragment), std::string::npos)
        << c.text << " -> " << parsed.message();
  }
  // A file that cannot be opened gives a failed result, just as a bad line does.
  EXPECT_FALSE(LoadInputScript("/nonexistent/script.txt"));
}

// Stands in for the application. Paths resolve from the `nodes` map, and the remaining actions go
// to a single log, so their order can be checked across kinds.
class FakeHost : public ScriptHost {
 public:
  std::map<std::string, Vec2> nodes;
  std::vector<std::string> log;
  std::optional<Vec2> ResolvePath(const std::string& path) override {
    auto it = nodes.find(path);
    // An unknown path is an ordinary answer, not an error: the player reports it and goes on with
    // the script.
    if (it == nodes.end()) return std::nullopt;
    return it->second;
  }
  // Half scale makes the conversion visible: the swipe to 400 in the script must end at 200 on the
  // screen.
  Vec2 ReferenceToScreen(Vec2 ref) override { return ref * 0.5f; }
  void Screenshot(const std::string& f) override { log.push_back("screenshot " + f); }
  void Dump(const std::string& f) override { log.push_back("dump " + f); }
  void Window(const std::string& a) override { log.push_back("window " + a); }
  void Resize(Vec2 s) override {
    log.push_back("resize " + std::to_string(int(s.x)) + "x" + std::to_string(int(s.y)));
  }
  void Quit() override { log.push_back("quit"); }
  void Report(const std::string& line) override { log.push_back(line); }
};

struct Recorder {
  Input input;
  std::vector<std::string> frames;
};

// Seventeen frames, 0.1 s apart, cover 0 to 1.6 s. The tap is down in frame 1 and up in frame 2,
// the hold down in 3 and up in 5 (0.3 + 0.2 s), the back key down in 8 and up in 9, and the swipe
// runs from 10 to 12.
TEST(ScriptPlayer, TapHoldKeyAndSwipeFeedInputFrameByFrame) {
  FakeHost host;
  host.nodes["Canvas/Button"] = {50, 60};
  auto script = ParseInputScript(
      "0.1 tap Canvas/Button\n"
      "0.3 hold Canvas/Button 0.2\n"
      "0.8 key back\n"
      "1.0 swipe 0 0 400 0 0.2\n"
      "1.5 tap Canvas/Missing\n"
      "1.6 screenshot a.png\n"
      "1.6 window hide\n"
      "1.6 window size 800 600\n"
      "1.6 quit\n");
  ASSERT_TRUE(script) << script.message();
  ScriptPlayer player(*script);
  Recorder rec;
  std::vector<Vec2> swipePoints;
  std::vector<double> due;
  for (int i = 0; i < 17; ++i) {
    // Must come before Update: it clears the edges of the last frame, and run afterwards it would
    // wipe out what the player has just fed in.
    rec.input.BeginFrame();
    player.Update(i * 0.1, rec.input, host);
    // Asked after Update, so it tells what is left to do once this frame's commands have run.
    due.push_back(player.NextDue(i * 0.1));
    std::string s;
    if (rec.input.GetButtonDown("Fire1")) s += "down ";
    if (rec.input.GetButtonUp("Fire1")) s += "up ";
    if (rec.input.GetKeyDown(Key::Escape)) s += "back ";
    if (rec.input.GetKeyUp(Key::Escape)) s += "back-up ";
    if (i >= 10 && i <= 12) swipePoints.push_back(rec.input.PointerPosition());
    rec.frames.push_back(s);
  }
  std::vector<std::string> expected = {"",    "down ", "up ",   "down ",    "",      "up ",
                                       "",    "",      "back ", "back-up ", "down ", "",
                                       "up ", "",      "",      "",         ""};
  EXPECT_EQ(rec.frames, expected);
  ASSERT_EQ(swipePoints.size(), 3u);
  EXPECT_EQ(swipePoints[0], (Vec2{0, 0}));
  EXPECT_NEAR(swipePoints[1].x, 100, 0.01) << "halfway, in screen pixels";
  EXPECT_EQ(swipePoints[2], (Vec2{200, 0}));
  // One report for the missing node, then the four commands at 1.6 s, which run in the same frame
  // and in file order.
  ASSERT_EQ(host.log.size(), 5u);
  EXPECT_NE(host.log[0].find("no node Canvas/Missing"), std::string::npos) << host.log[0];
  EXPECT_EQ(host.log[1], "screenshot a.png");
  EXPECT_EQ(host.log[2], "window hide");
  EXPECT_EQ(host.log[3], "resize 800x600");
  EXPECT_EQ(host.log[4], "quit");
  EXPECT_TRUE(player.Finished());
  // What a sleeping loop must wake for: the next command, or the next frame while a
  // follow-up (a tap's release, a swipe's steps) is under way.
  EXPECT_NEAR(due[0], 0.1, 1e-9);
  EXPECT_NEAR(due[1], 0.1, 1e-9) << "the tap's release is due at once";
  EXPECT_NEAR(due[2], 0.3, 1e-9);
  // Although the hold lasts until 0.5 s, the answer right after the press is the current time, so
  // the loop runs one more frame before it may sleep.
  EXPECT_NEAR(due[3], 0.3, 1e-9) << "a release waits at least one frame";
  EXPECT_NEAR(due[4], 0.5, 1e-9) << "then the hold's release time";
  EXPECT_NEAR(due[6], 0.8, 1e-9);
  // Nothing is left to wait for, so a loop that sleeps until this time is not woken by the script.
  EXPECT_EQ(due[16], std::numeric_limits<double>::infinity());
}

}  // namespace
}  // namespace lumora::ui

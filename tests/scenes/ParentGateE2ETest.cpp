// The parent gate in the running app: the sample library on loopback, headless, on the
// virtual clock, driven by input scripts. The questions come from a fixed seed, so the test
// knows where the right answer sits; headless, an opened page is an "open-url" line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "promotion/ParentGate.h"
#include "support/Process.h"
#include "support/SampleLibraryRun.h"
#include "support/TreeDump.h"
#include "ui/NodePaths.h"

namespace {

namespace fs = std::filesystem;
using lumora::test::DumpShows;
using lumora::test::DumpText;

// The test process and the app must be given the same seed: Questions() feeds it to its own
// ParentGate and Run() hands it to the app as PARENT_GATE_SEED. If the two differed, the taps on
// right and wrong answers would land on arbitrary buttons.
constexpr std::uint32_t kSeed = 7;
// These node paths serve twice: the input scripts use them to say what to tap or hold, and the
// checks use them to look nodes up in the dumped trees.
constexpr const char* kSettings = node_paths::kSettingsButtonPath;
constexpr const char* kMoreAppsHold = node_paths::kMoreAppButtonPath;
const std::string kBadge = std::string(node_paths::kSettingsButtonPath) + "/PushLinkBadge/Badge";
constexpr const char* kSettingsPopup = node_paths::kSettingsPopupPath;
const std::string kSettingsClose = std::string(node_paths::kSettingsCardPath) + "/CloseButton";
const std::string kRateUs = std::string(node_paths::kSettingsCardPath) + "/RateUsButton";
const std::string kPrivacy = std::string(node_paths::kSettingsCardPath) + "/PrivacyButton";
constexpr const char* kGate = node_paths::kParentGatePath;
// Task, Locked, Hold and Wrong are alternative faces of one card. The tests tell the gate's state
// by which of them a dump shows, so a check that one is shown is often paired with a check that
// another is not.
const std::string kTask = std::string(node_paths::kParentGateCardPath) + "/Task";
const std::string kLocked = std::string(node_paths::kParentGateCardPath) + "/Locked";
const std::string kHold = std::string(node_paths::kParentGateCardPath) + "/Hold";
const std::string kWrong = std::string(node_paths::kParentGateCardPath) + "/Wrong";
const std::string kHoldButton = std::string(node_paths::kParentGateCardPath) + "/Hold/HoldButton";
const std::string kGateClose = std::string(node_paths::kParentGateCardPath) + "/CloseButton";

// The questions the app asks, in order, for kSeed.
std::vector<ParentGate::Question> Questions(int count) {
  // A gate local to the test replays the app's sequence. Entry i matches the app's question only
  // while the app asks once per opening with a question; an opening that meets the lock uses up
  // none.
  ParentGate gate(kSeed);
  std::vector<ParentGate::Question> out;
  for (int i = 0; i < count; ++i) {
    gate.Ask(0);
    // Stored before the next Ask moves the gate on to another question.
    out.push_back(gate.Current());
  }
  return out;
}

// Path of one answer button on the card; index runs from 0 to 3, the same numbering as
// correctIndex and answers.
std::string Answer(int index) {
  return (std::string(node_paths::kParentGateCardPath) + "/Task/Answers/Answer_") +
         std::to_string(index);
}
std::string Right(const ParentGate::Question& q) {
  return Answer(q.correctIndex);
}
std::string Wrong(const ParentGate::Question& q) {
  // Two places on, wrapped to 0..3, can never be the correct button: a correct index of 3 gives 5
  // % 4 = 1.
  return Answer((q.correctIndex + 2) % 4);
}

// The pages opened, in order.
std::vector<std::string> OpenedUrls(const std::string& out) {
  // Works on the whole captured output after the run, so it picks out the page lines and drops
  // whatever else the app printed.
  std::vector<std::string> urls;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 matches only at the start of the line. The prefix is 9 characters long
    // with its space, so substr(9) leaves just the address.
    if (line.rfind("open-url ", 0) == 0) urls.push_back(line.substr(9));
  }
  return urls;
}

// Lets a test check the page without spelling out the address in front of it. The size comparison
// has to come first: with a tail longer than s the unsigned subtraction would wrap round and
// compare would throw.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Each test writes a whole script up front, lets the app play it to the end, and only then reads
// the dumps and the output. Nothing can be checked or changed midway, so the script times alone
// decide which state a dump catches. A new step needs enough room before the next dump for the
// card to change.
class ParentGateRun : public ::testing::Test, protected lumora::test::SampleLibraryRun {
 protected:
  ParentGateRun() : SampleLibraryRun("gate-e2e") {}
  // A fatal failure here keeps the test body from running, so no test starts without its sample
  // library.
  void SetUp() override { ASSERT_TRUE(ok()); }

  // Hides the base class's Run, hence the qualified call below. runFor is an upper limit that the
  // tests set several seconds past the script's own "quit", for example 35 against 26.3.
  lumora::test::ProcessResult Run(const std::string& script, double runFor,
                                  const std::vector<std::string>& extra = {}) {
    // The exit.json dump is asked for in each run; its "time" tells when the app ended.
    std::vector<std::string> args = {"--dump-tree", Dir() + "exit.json", "--set",
                                     "PARENT_GATE_SEED=" + std::to_string(kSeed)};
    // Extra arguments go after the fixed ones, and a further setting needs its own "--set" in
    // front, as the hold-mode test passes it.
    args.insert(args.end(), extra.begin(), extra.end());
    return SampleLibraryRun::Run(script, runFor, args);
  }
  // Writes into the run's directory under the name that Dump() is later given. The name is joined
  // to Dir() as it is, with no separator added.
  std::string DumpAt(double at, const std::string& name) const {
    return std::to_string(at) + " dump " + Dir() + name + "\n";
  }
  // One script line, a time in seconds and then a command: Line(17, "tap X") gives "17.000000 tap
  // X". The closing newline is what lets the pieces be chained with +.
  static std::string Line(double at, const std::string& command) {
    return std::to_string(at) + " " + command + "\n";
  }
  // The settings popup, open from 16.2 s on.
  static std::string OpenSettings() { return Line(14, std::string("hold ") + kSettings + " 2.2"); }
  // Three wrong answers in a row through the rate-us button, from `at` on; each miss is
  // said on the card for a moment before it closes. The third, at `at + 5.5`, locks.
  static std::string ThreeMisses(double at, const std::vector<ParentGate::Question>& q) {
    std::string s;
    for (int i = 0; i < 3; ++i) {
      // With `at` = 17 the button is tapped at 17, 19.5 and 22 and the wrong answers at 17.5, 20
      // and 22.5. The two seconds between an answer and the next tap let the card close first; a
      // shorter gap could tap into a gate that is still open. q needs at least three entries.
      s += Line(at + 2.5 * i, std::string("tap ") + kRateUs);
      s += Line(at + 2.5 * i + 0.5, "tap " + Wrong(q[i]));
    }
    return s;
  }
};

TEST_F(ParentGateRun, ARightAnswerOpensThePageAndAWrongOneClosesTheGateWithNothingOpened) {
  // One question for each opening, in script order: rate-us takes q[0], privacy q[1] and more-apps
  // q[2].
  const auto q = Questions(3);
  // The wrong tap at 17.7 is looked at twice: after 0.5 s, while the card still says so, and after
  // 1.8 s, when the gate has gone.
  const std::string script = OpenSettings() +                                  //
                             Line(17, std::string("tap ") + kRateUs) +         //
                             DumpAt(17.6, "asked.json") +                      //
                             Line(17.7, "tap " + Wrong(q[0])) +                //
                             DumpAt(18.2, "wrong.json") +                      //
                             DumpAt(19.5, "closed.json") +                     //
                             Line(19.8, std::string("tap ") + kPrivacy) +      //
                             Line(20.5, "tap " + Right(q[1])) +                //
                             DumpAt(21, "passed.json") +                       //
                             Line(21.3, std::string("tap ") + kSettingsClose) +  //
                             Line(22.3, std::string("hold ") + kMoreAppsHold + " 2.2") +
                             DumpAt(25, "more-apps.json") +  //
                             Line(25.1, "key back") +        //
                             DumpAt(25.6, "back.json") +     //
                             Line(26.3, "quit");
  const auto result = Run(script, 35);
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const auto asked = Dump("asked.json");
  // A dump that could not be read comes back as a discarded value. Checking the first one stops
  // the test with the app's error output rather than a string of misleading failures.
  ASSERT_FALSE(asked.is_discarded()) << result.err;
  EXPECT_TRUE(DumpShows(asked, kTask));
  EXPECT_FALSE(DumpShows(asked, kLocked));
  EXPECT_FALSE(DumpShows(asked, kHold));
  EXPECT_EQ(DumpText(asked, std::string(kTask) + "/Question"), "What is " + q[0].text + "?");
  // Comparing all four labels in order also proves that the app and the local gate agree on where
  // each answer sits, which the taps rely on.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(DumpText(asked, Answer(i) + "/Label"), std::to_string(q[0].answers[i])) << i;
  }

  const auto wrong = Dump("wrong.json");
  EXPECT_TRUE(DumpShows(wrong, kWrong)) << "a wrong answer says so";
  EXPECT_FALSE(DumpShows(wrong, kTask));
  EXPECT_EQ(DumpText(wrong, std::string(kWrong) + "/Text"), "That is not the answer");
  const auto closed = Dump("closed.json");
  EXPECT_FALSE(DumpShows(closed, kGate)) << "and then closes the gate";
  EXPECT_TRUE(DumpShows(closed, kSettingsPopup)) << "leaving the settings as they were";
  EXPECT_FALSE(DumpShows(Dump("passed.json"), kGate));

  // The more-apps hold button asks too; back closes the gate and does not quit.
  const auto moreApps = Dump("more-apps.json");
  EXPECT_TRUE(DumpShows(moreApps, kTask));
  EXPECT_EQ(DumpText(moreApps, std::string(kTask) + "/Question"), "What is " + q[2].text + "?");
  EXPECT_FALSE(DumpShows(Dump("back.json"), kGate));
  // Back is pressed at 25.1 and the script quits at 26.3. Had back ended the app, the time in the
  // exit dump would be close to 25.1.
  EXPECT_GT(Dump("exit.json")["time"].get<double>(), 26.2) << "quit by the script, not by back";

  const auto opened = OpenedUrls(result.out);
  // Three openings but one page: rate-us was answered wrongly and more-apps was left by back. The
  // count is asserted before opened[0] is read.
  ASSERT_EQ(opened.size(), 1u) << result.out;
  EXPECT_TRUE(EndsWith(opened[0], "/pages/privacy.html")) << opened[0];
}

TEST_F(ParentGateRun, ThreeWrongAnswersInARowLockTheGateForAMinute) {
  // Three questions to miss and a fourth for after the lock.
  const auto q = Questions(4);
  // The lock runs from 22.5 to 82.5. The visit at 73 falls inside it and the one at 83 half a
  // second after it, so the two dumps stand on either side of its end.
  const std::string script = OpenSettings() + ThreeMisses(17, q) +  // locked at 22.5 s
                             DumpAt(23, "locked.json") +                     //
                             Line(23.1, std::string("tap ") + kGateClose) +  //
                             Line(73, std::string("tap ") + kRateUs) +       //
                             DumpAt(73.5, "still-locked.json") +             //
                             Line(73.6, std::string("tap ") + kGateClose) +  //
                             Line(83, std::string("tap ") + kRateUs) +       //
                             DumpAt(83.5, "unlocked.json") +                 //
                             Line(84, "tap " + Right(q[3])) +                //
                             Line(85, "quit");
  const auto result = Run(script, 95);
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const auto locked = Dump("locked.json");
  ASSERT_FALSE(locked.is_discarded()) << result.err;
  EXPECT_TRUE(DumpShows(locked, kLocked)) << "the third miss shows the lock on the card";
  EXPECT_FALSE(DumpShows(locked, kTask)) << "no question within the lock";
  // Half a second into the lock 59.5 s are left, which the card shows as 60.
  EXPECT_EQ(DumpText(locked, std::string(kLocked) + "/Countdown"), "Try again in 60 s");

  const auto stillLocked = Dump("still-locked.json");
  EXPECT_TRUE(DumpShows(stillLocked, kLocked));
  EXPECT_FALSE(DumpShows(stillLocked, kTask));
  const std::string countdown = DumpText(stillLocked, std::string(kLocked) + "/Countdown");
  // 82.5 - 73.5 leaves 9 s. A slight delay in handling the third tap leaves a little more, which
  // may show as 10, so both are accepted.
  EXPECT_TRUE(countdown == "Try again in 9 s" || countdown == "Try again in 10 s") << countdown;

  const auto unlocked = Dump("unlocked.json");
  EXPECT_TRUE(DumpShows(unlocked, kTask)) << "a minute later the task is back";
  // q[3], not q[4]: the visit during the lock asked nothing and so used up no question.
  EXPECT_EQ(DumpText(unlocked, std::string(kTask) + "/Question"), "What is " + q[3].text + "?");

  const auto opened = OpenedUrls(result.out);
  ASSERT_EQ(opened.size(), 1u) << result.out;
  EXPECT_TRUE(EndsWith(opened[0], "/pages/rate-us.html")) << opened[0];
}

TEST_F(ParentGateRun, ALockOutOutlastsARestart) {
  const auto q = Questions(3);
  // Locks at 22.5 and quits half a second later, with nearly the whole minute still to run.
  const auto first = Run(OpenSettings() + ThreeMisses(17, q) + Line(23, "quit"), 33);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // A second process in the same fixture, so it finds what the first one stored. Its script starts
  // again from zero, and no answer is tapped because no question should come up.
  const auto second = Run(OpenSettings() + Line(17, std::string("tap ") + kRateUs) +
                              DumpAt(17.5, "restarted.json") + Line(18, "quit"),
                          30);
  ASSERT_EQ(second.exitCode, 0) << second.err;
  const auto restarted = Dump("restarted.json");
  ASSERT_FALSE(restarted.is_discarded()) << second.err;
  EXPECT_TRUE(DumpShows(restarted, kLocked));
  EXPECT_FALSE(DumpShows(restarted, kTask));
  EXPECT_TRUE(OpenedUrls(first.out).empty());
  EXPECT_TRUE(OpenedUrls(second.out).empty());
}

TEST_F(ParentGateRun, InHoldModeTheGateIsATwoSecondHold) {
  // The tap at 17.5 is far too short to count. The hold from 18.5 lasts until 20.7, past the two
  // seconds, and the dump at 21.2 follows it.
  const std::string script = OpenSettings() +                                 //
                             Line(17, std::string("tap ") + kRateUs) +        //
                             Line(17.5, std::string("tap ") + kHoldButton) +  //
                             DumpAt(18, "tapped.json") +                      //
                             Line(18.5, std::string("hold ") + kHoldButton + " 2.2") +
                             DumpAt(21.2, "held.json") +                         //
                             Line(21.5, std::string("tap ") + kSettingsClose) +  //
                             Line(22.5, std::string("hold ") + kMoreAppsHold + " 2.2") +
                             DumpAt(25.5, "more-apps.json") +  //
                             Line(26, "quit");
  const auto result = Run(script, 35, {"--set", "PARENT_GATE=hold"});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const auto tapped = Dump("tapped.json");
  ASSERT_FALSE(tapped.is_discarded()) << result.err;
  EXPECT_TRUE(DumpShows(tapped, kHold)) << "a tap does not pass";
  EXPECT_FALSE(DumpShows(tapped, kTask));
  EXPECT_FALSE(DumpShows(Dump("held.json"), kGate));
  EXPECT_FALSE(DumpShows(Dump("more-apps.json"), kGate))
      << "the more-apps button's own hold was the gate";

  const auto opened = OpenedUrls(result.out);
  // Both pages open, in script order. In question mode the same more-apps hold brings up the card;
  // here it leads straight to its page.
  ASSERT_EQ(opened.size(), 2u) << result.out;
  EXPECT_TRUE(EndsWith(opened[0], "/pages/rate-us.html")) << opened[0];
  EXPECT_TRUE(EndsWith(opened[1], "/pages/more-apps.html")) << opened[1];
}

TEST_F(ParentGateRun, APushLinkWaitsBehindTheBadgeUntilAGrownUpPassesTheGate) {
  // This install has seen no message yet, so the demo's message (with its "promo" link)
  // arrives at start-up.
  fs::create_directories(root() / "config");
  // The directory must exist first, as ofstream creates none. The unnamed stream closes at the end
  // of the statement, so the file is complete before the app starts.
  std::ofstream(root() / "config" / "push-state.json") << R"({"topics":{"lm_all":0}})";
  const auto q = Questions(2);
  // The settings stay closed here: the badge itself is tapped, once for each of the two questions.
  const std::string script = DumpAt(16, "waiting.json") +                //
                             Line(16.1, std::string("tap ") + kBadge) +  //
                             Line(16.6, "tap " + Wrong(q[0])) +          //
                             DumpAt(18.3, "wrong.json") +                //
                             Line(18.5, std::string("tap ") + kBadge) +  //
                             Line(19, "tap " + Right(q[1])) +            //
                             DumpAt(19.5, "opened.json") +               //
                             Line(20, "quit");
  const auto result = Run(script, 30);
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const auto waiting = Dump("waiting.json");
  ASSERT_FALSE(waiting.is_discarded()) << result.err;
  EXPECT_TRUE(DumpShows(waiting, kBadge));
  // The message has arrived, yet the gate comes up only when the badge is tapped.
  EXPECT_FALSE(DumpShows(waiting, kGate));
  const auto wrong = Dump("wrong.json");
  EXPECT_TRUE(DumpShows(wrong, kBadge)) << "a wrong answer leaves the link waiting";
  EXPECT_FALSE(DumpShows(wrong, kGate));
  EXPECT_FALSE(DumpShows(Dump("opened.json"), kBadge));

  const auto opened = OpenedUrls(result.out);
  // One page in the whole run, so neither the message's arrival nor the wrong answer opened the
  // link.
  ASSERT_EQ(opened.size(), 1u) << result.out;
  EXPECT_TRUE(EndsWith(opened[0], "/promo/MoreAppData.json")) << opened[0];
}

}  // namespace

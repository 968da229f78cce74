// The parents' corner in the running app: the sample library on loopback, headless, on the
// virtual clock, driven by an input script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/SampleLibraryRun.h"
#include "ui/NodePaths.h"
#include "support/TreeDump.h"

namespace {

namespace fs = std::filesystem;

// Drives the whole app as a separate process and judges it from outside. A test writes a script of
// timed taps, holds and dumps, Run plays it and adds one more dump at exit, and the checks then
// read the JSON node trees left in the run's directory. Nothing is checked while the app runs, so
// a state that matters needs its own dump, placed after the action before it has finished.
constexpr const char* kSettings = node_paths::kSettingsButtonPath;
constexpr const char* kExit = node_paths::kExitButtonPath;
const std::string kFirstVideo =
    std::string(node_paths::kGalleryContentPath) + "/Group_0/Videos/Video_0";
const std::string kFirstVideoPlay =
    std::string(node_paths::kGalleryContentPath) + "/Group_0/Videos/Video_0/Status/Play";
const std::string kFirstVideoDownload =
    std::string(node_paths::kGalleryContentPath) + "/Group_0/Videos/Video_0/Status/Download";
const std::string kGateHold = std::string(node_paths::kParentGateCardPath) + "/Hold/HoldButton";
constexpr const char* kDialogYes = "PopUpContainer/UIPopupBox/ContainerPanel/YesButton";
constexpr const char* kDialogText = "PopUpContainer/UIPopupBox/ContainerPanel/Description";
constexpr const char* kToastText = "ToastContainer/UIToastNotification/Strip/ToastText";

// The base is inherited protected, so the test bodies, which derive from this class, can still
// call Dir, Dump and Shown.
class ParentAreaRun : public ::testing::Test, protected lumora::test::SampleLibraryRun {
 protected:
  ParentAreaRun() : SampleLibraryRun("parent-e2e") {}
  void SetUp() override { ASSERT_TRUE(ok()); }
  lumora::test::ProcessResult Run(const std::string& script, double runFor,
                                  std::vector<std::string> extra = {}) {
    // Dir() has to end in a separator, since file names are appended to it as they are. The vector
    // came in by value, so the caller's list stays unchanged.
    extra.insert(extra.end(), {"--dump-tree", Dir() + "exit.json"});
    return SampleLibraryRun::Run(script, runFor, extra);
  }
  // The first node named `name` anywhere in a dump.
  static const nlohmann::json* Find(const nlohmann::json& node, const std::string& name) {
    // Depth first, the node itself before its children, so of two nodes with one name the earlier
    // in the tree wins. A node without a name reads as empty instead of throwing.
    if (node.value("name", "") == name) return &node;
    if (!node.contains("children")) return nullptr;
    for (const auto& child : node["children"]) {
      if (const auto* found = Find(child, name)) return found;
    }
    return nullptr;
  }
  // The result points into the dump, so the dump has to outlive it, and it has to have parsed.
  static const nlohmann::json* FindIn(const nlohmann::json& dump, const std::string& name) {
    for (const auto& root : dump["roots"]) {
      if (const auto* found = Find(root, name)) return found;
    }
    return nullptr;
  }
};

TEST_F(ParentAreaRun, HoldingSettingsThenEraseBringsTheGalleryBackWithoutDownloads) {
  const std::string dir = Dir();
  // Each dump of a hold's result waits for the hold to end: the settings hold runs from 23 to 25.2
  // and is dumped at 25.5, the gate's from 26.1 to 28.3 and is dumped at 28.8. PARENT_GATE=hold
  // lets a fixed script pass the gate without having to know the answer to a question.
  const auto result = Run(std::string("13 tap ") + kFirstVideo + "\n" +                  //
                              "20 dump " + dir + "downloaded.json\n" +                     //
                              "20.2 tap " + kSettings + "\n" +                             //
                              "22.5 dump " + dir + "after-tap.json\n" +                    //
                              "23 hold " + kSettings + " 2.2\n" +                          //
                              "25.5 dump " + dir + "settings.json\n" +                     //
                              std::string("25.6 tap ") + node_paths::kSettingsCardPath + "/EraseButton\n" +  //
                              "26 dump " + dir + "gate.json\n" +                           //
                              "26.1 hold " + kGateHold + " 2.2\n" +                        //
                              "28.8 dump " + dir + "confirm.json\n" +                      //
                              "29 tap " + kDialogYes + "\n" +                              //
                              "29.6 dump " + dir + "freed.json\n" +                        //
                              "40 dump " + dir + "reloaded.json\n" +                       //
                              "40.1 quit\n",
                          50, {"--set", "PARENT_GATE=hold"});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  // The tapped video was downloaded: its item offers to play it.
  const auto downloaded = Dump("downloaded.json");
  ASSERT_FALSE(downloaded.is_discarded()) << result.err;
  EXPECT_TRUE(Shown(downloaded, kFirstVideoPlay));
  EXPECT_FALSE(Shown(downloaded, kFirstVideoDownload));

  // A tap opens nothing.
  const auto afterTap = Dump("after-tap.json");
  ASSERT_FALSE(afterTap.is_discarded());
  const auto* popup = FindIn(afterTap, "SettingsPopup");
  // The closed popup is still in the tree, only inactive, so a missing node is an error here.
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE((*popup)["active"].get<bool>());

  // The hold opens the popup over its dimming layer.
  const auto settings = Dump("settings.json");
  ASSERT_FALSE(settings.is_discarded()) << result.err;
  popup = FindIn(settings, "SettingsPopup");
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE((*popup)["activeInHierarchy"].get<bool>());
  EXPECT_NE(FindIn(settings, "PopupBackground"), nullptr);

  // Erase asks the gate, then asks whether to erase, with the size; only yes erases, and the
  // toast tells what went.
  EXPECT_TRUE(Shown(Dump("gate.json"), std::string(node_paths::kParentGateCardPath) + "/Hold"));
  const auto confirm = Dump("confirm.json");
  ASSERT_FALSE(confirm.is_discarded());
  EXPECT_FALSE(Shown(confirm, node_paths::kParentGatePath));
  EXPECT_TRUE(Shown(confirm, kDialogYes));
  const std::string question = lumora::test::DumpText(confirm, kDialogText);
  EXPECT_EQ(question.rfind("Erase every downloaded video? This frees ", 0), 0u) << question;
  EXPECT_NE(question.find(" MB."), std::string::npos) << question;
  // The prefix is 41 characters long and the closing full stop is one more, so a 48-character
  // question ending in "1.2 MB." leaves "1.2 MB". The numbers have to follow any change of the
  // wording.
  const std::string size = question.substr(41, question.size() - 42);
  EXPECT_NE(size, "0 MB") << "one video was downloaded";
  EXPECT_EQ(lumora::test::DumpText(Dump("freed.json"), kToastText), "Freed " + size);
  // The downloads are gone, and the video scene comes back with the item offering the
  // download again and the popup closed.
  EXPECT_FALSE(fs::exists(root() / "data" / "Save" / "Video"));
  const auto reloaded = Dump("reloaded.json");
  ASSERT_FALSE(reloaded.is_discarded());
  EXPECT_EQ(reloaded["activeScene"], "Video");
  EXPECT_FALSE(Shown(reloaded, kFirstVideoPlay));
  EXPECT_TRUE(Shown(reloaded, kFirstVideoDownload));
  popup = FindIn(reloaded, "SettingsPopup");
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE((*popup)["active"].get<bool>());
  // Unlike the popup, the dimming layer is absent from the tree when closed, so here a null result
  // is the pass.
  EXPECT_EQ(FindIn(reloaded, "PopupBackground"), nullptr);
}

TEST_F(ParentAreaRun, ATapOnExitStaysAndAHoldQuits) {
  // The hold is scripted from 17 to 19.2. The quit at 30 only ends a run in which the hold did
  // nothing.
  const auto result = Run(std::string("14 tap ") + kExit + "\n" +  //
                              "17 hold " + kExit + " 2.2\n" +      //
                              "30 quit\n",
                          40);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Written when the app ends, by the option Run adds, so its time is the moment of quitting.
  const auto exit = Dump("exit.json");
  ASSERT_FALSE(exit.is_discarded());
  // Quit at the end of the hold, not at the tap and not at the script's own quit.
  EXPECT_GT(exit["time"].get<double>(), 19.0);
  EXPECT_LT(exit["time"].get<double>(), 19.5);
}

}  // namespace

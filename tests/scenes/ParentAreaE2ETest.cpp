// The parents' corner in the running app: the demo library on loopback, headless, on the
// virtual clock, driven by an input script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TreeDump.h"

namespace {

namespace fs = std::filesystem;
using lumora::test::LumoraBinary;
using lumora::test::RunProcess;

constexpr const char* kSettings = "VideoCanvas/TopBar/Left/SettingsButton";
constexpr const char* kExit = "VideoCanvas/TopBar/Left/ExitButton";
constexpr const char* kGateHold = "ParentCanvas/ParentGate/Card/Hold/HoldButton";
constexpr const char* kDialogYes = "PopUpContainer/UIPopupBox/ContainerPanel/YesButton";
constexpr const char* kDialogText = "PopUpContainer/UIPopupBox/ContainerPanel/Description";
constexpr const char* kToastText = "ToastContainer/UIToastNotification/Strip/ToastText";
constexpr const char* kFirstVideo = "VideoCanvas/VideoSystem/Gallery/Content/Group_0/Videos/Video_0";
constexpr const char* kFirstVideoPlay =
    "VideoCanvas/VideoSystem/Gallery/Content/Group_0/Videos/Video_0/Status/Play";
constexpr const char* kFirstVideoDownload =
    "VideoCanvas/VideoSystem/Gallery/Content/Group_0/Videos/Video_0/Status/Download";

class ParentAreaRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("lumora-parent-e2e-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  lumora::test::ProcessResult Run(const std::string& script, double runFor,
                                  const std::vector<std::string>& extra = {}) {
    const fs::path file = root_ / "script.txt";
    std::ofstream(file) << script;
    std::vector<std::string> args = {LumoraBinary(), "--demo", "--headless", "--virtual-clock",
                                     "--run-for", std::to_string(runFor), "--data-dir",
                                     (root_ / "data").string(), "--config-dir",
                                     (root_ / "config").string(), "--script", file.string(),
                                     "--dump-tree", (root_ / "exit.json").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunProcess(args, 180);
  }
  nlohmann::json Dump(const std::string& name) const {
    std::ifstream in(root_ / name);
    return nlohmann::json::parse(in, nullptr, false);
  }
  // The first node named `name` anywhere in a dump.
  static const nlohmann::json* Find(const nlohmann::json& node, const std::string& name) {
    if (node.value("name", "") == name) return &node;
    if (!node.contains("children")) return nullptr;
    for (const auto& child : node["children"]) {
      if (const auto* found = Find(child, name)) return found;
    }
    return nullptr;
  }
  static const nlohmann::json* FindIn(const nlohmann::json& dump, const std::string& name) {
    for (const auto& root : dump["roots"]) {
      if (const auto* found = Find(root, name)) return found;
    }
    return nullptr;
  }

  // Whether the node at `path` (names from a root down) is active in the hierarchy.
  static bool ActiveAt(const nlohmann::json& dump, const std::string& path) {
    const nlohmann::json* node = nullptr;
    size_t from = 0;
    for (bool first = true; from <= path.size(); first = false) {
      const size_t slash = std::min(path.find('/', from), path.size());
      const std::string name = path.substr(from, slash - from);
      const nlohmann::json& level = first ? dump["roots"] : (*node)["children"];
      node = nullptr;
      for (const auto& child : level) {
        if (child.value("name", "") == name) {
          node = &child;
          break;
        }
      }
      if (!node) return false;
      from = slash + 1;
    }
    return node && (*node)["activeInHierarchy"].get<bool>();
  }

  fs::path root_;
};

TEST_F(ParentAreaRun, HoldingSettingsThenEraseBringsTheGalleryBackWithoutDownloads) {
  const std::string dir = root_.string() + "/";
  const auto result = Run(std::string("13 tap ") + kFirstVideo + "\n" +                  //
                              "20 dump " + dir + "downloaded.json\n" +                     //
                              "20.2 tap " + kSettings + "\n" +                             //
                              "22.5 dump " + dir + "after-tap.json\n" +                    //
                              "23 hold " + kSettings + " 2.2\n" +                          //
                              "25.5 dump " + dir + "settings.json\n" +                     //
                              "25.6 tap ParentCanvas/SettingsPopup/Card/EraseButton\n" +   //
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
  EXPECT_TRUE(ActiveAt(downloaded, kFirstVideoPlay));
  EXPECT_FALSE(ActiveAt(downloaded, kFirstVideoDownload));

  // A tap opens nothing.
  const auto afterTap = Dump("after-tap.json");
  ASSERT_FALSE(afterTap.is_discarded());
  const auto* popup = FindIn(afterTap, "SettingsPopup");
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
  EXPECT_TRUE(ActiveAt(Dump("gate.json"), "ParentCanvas/ParentGate/Card/Hold"));
  const auto confirm = Dump("confirm.json");
  ASSERT_FALSE(confirm.is_discarded());
  EXPECT_FALSE(ActiveAt(confirm, "ParentCanvas/ParentGate"));
  EXPECT_TRUE(ActiveAt(confirm, kDialogYes));
  const std::string question = lumora::test::DumpText(confirm, kDialogText);
  EXPECT_EQ(question.rfind("Erase every downloaded video? This frees ", 0), 0u) << question;
  EXPECT_NE(question.find(" MB."), std::string::npos) << question;
  const std::string size = question.substr(41, question.size() - 42);
  EXPECT_NE(size, "0 MB") << "one video was downloaded";
  EXPECT_EQ(lumora::test::DumpText(Dump("freed.json"), kToastText), "Freed " + size);
  // The downloads are gone, and the video scene comes back with the item offering the
  // download again and the popup closed.
  EXPECT_FALSE(fs::exists(root_ / "data" / "Save" / "Video"));
  const auto reloaded = Dump("reloaded.json");
  ASSERT_FALSE(reloaded.is_discarded());
  EXPECT_EQ(reloaded["activeScene"], "Video");
  EXPECT_FALSE(ActiveAt(reloaded, kFirstVideoPlay));
  EXPECT_TRUE(ActiveAt(reloaded, kFirstVideoDownload));
  popup = FindIn(reloaded, "SettingsPopup");
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE((*popup)["active"].get<bool>());
  EXPECT_EQ(FindIn(reloaded, "PopupBackground"), nullptr);
}

TEST_F(ParentAreaRun, ATapOnExitStaysAndAHoldQuits) {
  const auto result = Run(std::string("14 tap ") + kExit + "\n" +  //
                              "17 hold " + kExit + " 2.2\n" +     //
                              "30 quit\n",
                          40);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto exit = Dump("exit.json");
  ASSERT_FALSE(exit.is_discarded());
  // Quit at the end of the hold, not at the tap and not at the script's own quit.
  EXPECT_GT(exit["time"].get<double>(), 19.0);
  EXPECT_LT(exit["time"].get<double>(), 19.5);
}

}  // namespace

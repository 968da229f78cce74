/*
 * Runs the built program as a child process in demo mode and judges it by its exit code and the
 * files it leaves behind. The dumped node tree is compared with the cached catalogue, so the
 * expected numbers of blocks and videos come from the run itself and not from constants.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/Process.h"

namespace {

namespace fs = std::filesystem;
using lumora::test::LumoraBinary;
using lumora::test::RunProcess;

// A file that cannot be opened gives an empty string, which the JSON parser then rejects with an
// exception that fails the test.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Finds the first node named `name` in a tree dump.
const nlohmann::json* FindNode(const nlohmann::json& node, const std::string& name) {
  if (!node.is_object()) return nullptr;
  // The node itself is tried before its children, depth first. The returned pointer refers into
  // the dump, which must outlive it.
  if (node.value("name", "") == name) return &node;
  if (!node.contains("children")) return nullptr;
  for (const auto& child : node["children"]) {
    if (const auto* found = FindNode(child, name)) return found;
  }
  return nullptr;
}

TEST(LumoraStartup, DemoRunLeavesTheSplashForVideoWithTheServedCatalogue) {
  // The process id keeps runs at the same time out of each other's directory.
  const fs::path temp =
      fs::temp_directory_path() / ("lumora-startup-e2e-" + std::to_string(getpid()));
  fs::remove_all(temp);
  fs::create_directories(temp);
  auto result =
      RunProcess({LumoraBinary(), "--demo", "--headless", "--virtual-clock", "--run-for", "20",
                  "--data-dir", (temp / "data").string(), "--config-dir",
                  (temp / "config").string(), "--dump-tree", (temp / "tree.json").string()},
                 120);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto tree = nlohmann::json::parse(ReadAll(temp / "tree.json"));
  EXPECT_EQ(tree["activeScene"], "Video");

  // The cached catalogue is the sample library's, with its addresses filled in.
  const auto catalogue = nlohmann::json::parse(ReadAll(temp / "data" / "videoData.json"));
  ASSERT_TRUE(catalogue["Rhymes"].is_array());
  const size_t groups = catalogue["Rhymes"].size();
  EXPECT_GT(groups, 0u);
  EXPECT_EQ(catalogue["Rhymes"][0]["GroupThumbnail"].get<std::string>().find("{{BASE_URL}}"),
            std::string::npos);

  // The video scene shows one block per catalogue group, each with its group's videos.
  const nlohmann::json* content = nullptr;
  for (const auto& root : tree["roots"]) {
    // Looked up below "Gallery", so that a node called "Content" elsewhere in the tree is not
    // taken.
    if (const auto* gallery = FindNode(root, "Gallery")) content = FindNode(*gallery, "Content");
  }
  ASSERT_NE(content, nullptr) << tree.dump();
  // Stops the test on a mismatch, which keeps the indexing in the loop within both lists.
  ASSERT_EQ((*content)["children"].size(), groups);
  for (size_t g = 0; g < groups; ++g) {
    const auto* videos = FindNode((*content)["children"][g], "Videos");
    ASSERT_NE(videos, nullptr);
    EXPECT_EQ((*videos)["children"].size(), catalogue["Rhymes"][g]["VideosList"].size()) << g;
  }
  fs::remove_all(temp);
}

}  // namespace

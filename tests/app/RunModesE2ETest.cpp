#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/Process.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

using test::LumoraBinary;
using test::RunProcess;

TEST(LumoraRunModes, VirtualClockRunForWritesTheTreeDumpAtExit) {
  test::TempDir dir;
  const std::string dump = dir.File("tree.json");

  // Ten minutes of app time must pass on the virtual clock well inside the time-out.
  std::vector<std::string> args = {
      LumoraBinary(), "--headless", "--virtual-clock", "--run-for", "600", "--dump-tree", dump};
  for (auto& a : test::IsolatedAppArgs(dir.Path()))
    args.push_back(a);
  auto result = RunProcess(args, 60);
  ASSERT_EQ(result.exitCode, 0) << result.err;

  std::ifstream in(dump);
  ASSERT_TRUE(in) << "no dump written";
  auto tree = nlohmann::json::parse(in);
  EXPECT_EQ(tree["frame"], 36000);
  EXPECT_NEAR(tree["time"].get<double>(), 600.0, 1e-6);
  EXPECT_TRUE(tree["activeScene"].is_string());
  ASSERT_TRUE(tree["roots"].is_array());
  for (const auto& root : tree["roots"]) {
    for (const char* key :
         {"name", "active", "activeInHierarchy", "persistent", "components", "children"}) {
      EXPECT_TRUE(root.contains(key)) << key;
    }
  }
}

TEST(LumoraRunModes, UnwritableDumpPathFailsWithOneLine) {
  test::TempDir dir;
  std::vector<std::string> args = {
      LumoraBinary(), "--headless",  "--virtual-clock",           "--run-for",
      "0.1",          "--dump-tree", "/nonexistent-dir/tree.json"};
  for (auto& a : test::IsolatedAppArgs(dir.Path()))
    args.push_back(a);
  auto result = RunProcess(args, 30);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("tree dump"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace lumora

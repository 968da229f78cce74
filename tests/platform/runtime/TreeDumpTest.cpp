/*
 * Builds a small scene, runs three frames and compares the engine's JSON dump with a literal tree.
 * The dump nests children under their parents, lists component type names in the order they were
 * added, and lets a component write fields into its node's object.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/runtime/Engine.h"

namespace lumora {
namespace {

struct Label : Component {
  std::string text = "Hello";
  void DumpFields(nlohmann::json& node) const override { node["text"] = text; }
};
struct Plain : Component {};

TEST(TreeDump, NodesWithFlagsComponentsChildrenAndComponentFields) {
  Engine engine;
  engine.RegisterScene("Video", [](Scene&) {
    Node* canvas = Node::Create("Canvas");
    Node* title = Node::Create("Title", canvas);
    title->AddComponent<Plain>();
    title->AddComponent<Label>();
    title->SetActive(false);
    Node::Create("Keeper")->MarkPersistent();
  });
  ASSERT_TRUE(engine.LoadScene("Video").ok());
  engine.RunFrames(3);

  auto expected = nlohmann::json::parse(R"({
    "activeScene": "Video", "frame": 3, "time": 0.05,
    "roots": [
      {"name": "Canvas", "active": true, "activeInHierarchy": true, "persistent": false,
       "components": [],
       "children": [
         {"name": "Title", "active": false, "activeInHierarchy": false, "persistent": false,
          "components": ["Plain", "Label"], "text": "Hello", "children": []}]},
      {"name": "Keeper", "active": true, "activeInHierarchy": true, "persistent": true,
       "components": [], "children": []}]})");
  auto tree = engine.DumpTree();
  EXPECT_NEAR(tree["time"].get<double>(), 0.05, 1e-9);
  // JSON equality compares numbers exactly, and the clock after three frames may miss 0.05 by a
  // rounding error, so the time is checked with a tolerance first and then pinned.
  tree["time"] = 0.05;
  EXPECT_EQ(tree, expected) << tree.dump(2);
}

}  // namespace
}  // namespace lumora

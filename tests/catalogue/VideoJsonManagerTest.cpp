/*
 * Checks that the snap positions built from the widths of a content node's blocks are running
 * negative sums, added to the list the manager already holds.
 */
#include "catalogue/VideoJsonManager.h"

#include <gtest/gtest.h>

#include "platform/runtime/Engine.h"
#include "platform/runtime/Node.h"
#include "platform/ui/RectTransform.h"

namespace {

using lumora::Node;

TEST(VideoJsonManagerSnapValues, BlockWidthsGiveTheStartOfEachBlockAndAppendOnEachCall) {
  lumora::Engine engine;
  auto* manager = Node::Create("Catalogue")->AddComponent<VideoJsonManager>();
  engine.RunFrame();  // first active: the initial 0
  EXPECT_EQ(VideoJsonManager::Instance.Get(), manager);
  ASSERT_EQ(manager->AllScrollerValue, std::vector<float>{0});

  Node* content = Node::Create("Content");
  lumora::ui::RectTransform::Of(content)->SetGeometry({{0, 0}, {0, 0}, {0, 0}, {}, {1000, 300}});
  for (float width : {400.0f, 600.0f}) {
    Node* block = Node::Create("Block", content);
    lumora::ui::RectTransform::Of(block)->SetGeometry({{0, 0}, {0, 0}, {0, 0}, {}, {width, 300}});
  }
  manager->GetScrollerSnapValues(*content);
  // Widths 400 and 600 give 0 - 400 = -400, then -400 - 600 = -1000.
  EXPECT_EQ(manager->AllScrollerValue, (std::vector<float>{0, -400, -1000}));
  manager->GetScrollerSnapValues(*content);
  // The second call starts its sum from 0 again, but keeps the old entries and adds no new 0.
  EXPECT_EQ(manager->AllScrollerValue, (std::vector<float>{0, -400, -1000, -400, -1000}));
}

}  // namespace

// The parents' Children page in the video scene, as a parent uses it: reached only through
// the gate, adding and naming a child, approving by age and group by group, and removing a
// child only after the confirmation. Real preference store, virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parents/ParentGateView.h"
#include "parents/ProfilesPage.h"
#include "platform/runtime/Engine.h"
#include "promotion/SettingsButtonHandler.h"
#include "storage/Profiles.h"
#include "support/VideoSceneBench.h"
#include "ui/NodePaths.h"

namespace {

using lumora::Node;
using lumora::test::VideoSceneBench;

const std::string kPage = node_paths::kProfilesPagePath;
const std::string kBody = kPage + "/Card/Body/";
const std::string kAnswers = std::string(node_paths::kParentGateCardPath) + "/Task/Answers/Answer_";

class ProfilesPage : public ::testing::Test {
 protected:
  void SetUp() override {
    VideoCollection catalogue = bench_.MakeCatalogue({1, 1, 1});
    (*catalogue.Rhymes)[0].Ages = "2-4";
    (*catalogue.Rhymes)[2].Ages = "2-4";
    (*catalogue.Rhymes)[1].Ages = "5-7";
    bench_.SetCatalogue(catalogue);
    ASSERT_TRUE(bench_.LoadVideoScene());
    Node* canvas = bench_.engine().FindNode(node_paths::kParentCanvas);
    Node* page = canvas ? canvas->Find(node_paths::kProfilesPage) : nullptr;
    ASSERT_NE(page, nullptr);
    view_ = page->GetComponent<scenes::ProfilesView>();
    Node* gate = canvas ? canvas->Find(node_paths::kParentGate) : nullptr;
    gate_ = gate ? gate->GetComponent<scenes::ParentGateView>() : nullptr;
    ASSERT_TRUE(view_ && gate_);
  }
  // The settings popup, then "Children".
  void TapChildren() {
    bench_.engine().FindComponent<SettingsButtonHandler>()->ActivateSettingsPanel();
    bench_.engine().RunFrame();
    bench_.TapPath(node_paths::kProfilesButtonPath);
  }
  void Tap(const std::string& part) {
    Node* node = bench_.ui().ResolvePath(kBody + part);
    ASSERT_TRUE(node && node->ActiveInHierarchy()) << part;
    bench_.Tap(node);
  }
  bool PageShown() const { return view_->GetNode()->ActiveInHierarchy(); }

  VideoSceneBench bench_;
  scenes::ProfilesView* view_ = nullptr;
  scenes::ParentGateView* gate_ = nullptr;
};

TEST_F(ProfilesPage, OpensOnlyThroughTheGate) {
  TapChildren();
  EXPECT_TRUE(gate_->IsShown());
  EXPECT_FALSE(PageShown());
  // A wrong answer opens nothing.
  const int right = gate_->Gate().Current().correctIndex;
  bench_.TapPath(kAnswers + std::to_string((right + 1) % 4));
  EXPECT_FALSE(PageShown());
  // The gate says the answer is wrong, then closes.
  bench_.engine().Advance(scenes::ParentGateView::kMissSeconds + 0.1);
  EXPECT_FALSE(PageShown());
  TapChildren();
  bench_.TapPath(kAnswers + std::to_string(gate_->Gate().Current().correctIndex));
  EXPECT_TRUE(PageShown());
}

TEST_F(ProfilesPage, AddNameApproveByAgeAndByGroupThenRemoveAfterConfirming) {
  view_->Show();
  bench_.engine().RunFrame();
  Tap("AddProfile");
  Profiles stored = Profiles::Load();
  ASSERT_EQ(stored.All().size(), 2u);
  const int child = stored.All().back().Id;
  EXPECT_EQ(view_->Selected(), child) << "the new tile is the one edited";
  EXPECT_EQ(stored.ActiveId(), Profiles::kFirstId) << "adding does not switch";

  Tap("RenameButton");
  for (const char* key : {"Key_M", "Key_I", "Key_A"})
    bench_.TapPath(kPage + "/NamePad/Card/" + key);
  bench_.TapPath(kPage + "/NamePad/Card/Done");
  EXPECT_EQ(Profiles::Load().Find(child)->Name, "Mia");
  Tap("Avatar_5");
  EXPECT_EQ(Profiles::Load().Find(child)->Avatar, 5);

  // One tap on a band approves its groups, and new groups then wait for the parent.
  Tap("Ages_2-4");
  ChildProfile profile = *Profiles::Load().Find(child);
  EXPECT_EQ(profile.ApprovedGroups, (std::vector<std::string>{"Group 0", "Group 2"}));
  EXPECT_FALSE(profile.ShowNewGroups);
  EXPECT_FALSE(profile.MaySee("Group 1"));
  // A group's chip flips that group alone.
  Tap("Group_1");
  profile = *Profiles::Load().Find(child);
  EXPECT_TRUE(profile.MaySee("Group 0") && profile.MaySee("Group 1") && profile.MaySee("Group 2"));
  Tap("Group_0");
  EXPECT_FALSE(Profiles::Load().Find(child)->MaySee("Group 0"));
  Tap("ShowNewButton");
  EXPECT_TRUE(Profiles::Load().Find(child)->ShowNewGroups);
  // The first child was not touched.
  EXPECT_TRUE(Profiles::Load().Find(Profiles::kFirstId)->MaySee("Group 0"));

  // Removing asks; "Keep" keeps, "Remove" removes.
  Tap("RemoveButton");
  Node* confirm = bench_.ui().ResolvePath(kPage + "/ConfirmRemove");
  ASSERT_TRUE(confirm && confirm->ActiveInHierarchy());
  bench_.TapPath(kPage + "/ConfirmRemove/Card/Keep");
  EXPECT_FALSE(confirm->ActiveInHierarchy());
  EXPECT_EQ(Profiles::Load().All().size(), 2u);
  Tap("RemoveButton");
  bench_.TapPath(kPage + "/ConfirmRemove/Card/Remove");
  EXPECT_EQ(Profiles::Load().All().size(), 1u);
  EXPECT_FALSE(Profiles::Load().Find(child));
  bench_.engine().RunFrame();
  EXPECT_EQ(bench_.ui().ResolvePath(std::string(kBody) + "RemoveButton"), nullptr)
      << "the last child cannot be removed";
}

}  // namespace

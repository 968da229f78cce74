// A banner never covers a control: with a banner of the adaptive size along the bottom of
// the screen, every control of the open video panel (its buttons, slider and filmstrip
// cards) lies above the banner, at the screen sizes of common laptops and a full HD screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "browsing/VideoSystemPanel.h"
#include "catalogue/VideoJsonManager.h"
#include "platform/render/NullRenderer.h"
#include "platform/runtime/Engine.h"
#include "platform/services/ads/BannerView.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "playback/FilmStripController.h"
#include "playback/ThumbnailHelper.h"
#include "playback/VideoPanel.h"
#include "scenes/BannerClearance.h"
#include "support/VideoSceneBench.h"

namespace {

using lumora::Node;
using lumora::Vec2;
using lumora::test::VideoSceneBench;
namespace ui = lumora::ui;
namespace ads = lumora::ads;

// The controls under `root` that a finger can reach on screen.
void CollectControls(Node* root, Vec2 screen, std::vector<Node*>& out) {
  if (!root->ActiveInHierarchy()) return;
  const bool control = root->GetComponent<ui::Selectable>() ||
                       root->GetComponent<ThumbnailHelper>();
  if (control) {
    const ui::RectF r = ui::RectTransform::Find(root)->WorldRect();
    if (r.XMax() > 0 && r.x < screen.x && r.YMax() > 0 && r.y < screen.y) out.push_back(root);
  }
  for (const auto& child : root->Children())
    CollectControls(child.get(), screen, out);
}

TEST(BannerClearance, NoControlOfTheVideoPanelLiesUnderTheBanner) {
  for (const Vec2 screen : {Vec2{1280, 720}, Vec2{1366, 768}, Vec2{1920, 1080}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(screen.x)) + "x" +
                 std::to_string(static_cast<int>(screen.y)));
    lumora::system::SetScreenSize({static_cast<int>(screen.x), static_cast<int>(screen.y)});
    VideoSceneBench bench(std::make_unique<lumora::render::NullRenderer>(screen));
    bench.SetCatalogue(bench.MakeCatalogue({6}));
    ASSERT_TRUE(bench.LoadVideoScene());
    bench.Run(1.5);
    const VideoGroup& group = VideoJsonManager::Instance->rootObject.Rhymes->front();
    bench.engine().FindComponent<VideoSystemPanel>()->ReadyVideoPlayer(
        group.VideosList[0].VideoUrl, group.VideosList, group.VideosList[0], group.GroupName);
    bench.Run(1.5);
    auto* panel = bench.engine().FindComponent<VideoPanel>();
    ASSERT_TRUE(panel && panel->IsPanelActive);

    // The banner the ad layer makes: full width, its height adapted to the screen.
    const ads::BannerView banner(
        "unit", ads::AdSize::CurrentOrientationAnchoredAdaptive(ads::AdSize::kFullWidth),
        ads::AdPosition::Bottom);
    const ui::RectF shown = banner.ScreenRect(screen);
    ASSERT_GT(shown.height, 30);
    auto* clearance = panel->GetNode()->GetComponent<scenes::BannerClearance>();
    ASSERT_NE(clearance, nullptr);
    clearance->bannerHeight = [&] { return shown.height; };
    if (auto* strip = bench.engine().FindComponent<FilmStripController>()) strip->OnShowFilmStripDrag();
    bench.Run(1.5);

    std::vector<Node*> controls;
    CollectControls(panel->GetNode(), screen, controls);
    ASSERT_GE(controls.size(), 8u) << "the bar's buttons and the filmstrip's cards";
    for (Node* n : controls) {
      const ui::RectF r = ui::RectTransform::Find(n)->WorldRect();
      EXPECT_GE(r.y, shown.YMax() - 0.5f) << n->Name() << " lies under the banner";
    }
    clearance->bannerHeight = [] { return 0.f; };
    bench.Run(0.2);
    EXPECT_EQ(clearance->Lift(), 0) << "no banner, no strip";
  }
  lumora::system::SetScreenSize({1920, 1080});
}

}  // namespace

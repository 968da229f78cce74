// Every language's texts fit their boxes: the parents' corner (settings card, gate, offline
// page, rate-us and promotion panels) and the break screen are built in each language, and
// each text is set in its font at its size and wrap width, as the renderer draws it. A text
// wider than its box is cut at the sides; more lines than its box is tall spill over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parents/BreakScreen.h"
#include "parents/OfflineVideosPage.h"
#include "parents/ParentArea.h"
#include "parents/ParentGateView.h"
#include "platform/render/FontLibrary.h"
#include "platform/services/text/Translations.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "promotion/ParentGate.h"
#include "support/AppStorage.h"
#include "support/UiFixture.h"

namespace {

using lumora::Node;
using lumora::text::Translations;
namespace ui = lumora::ui;

// Rounding of glyph edges; a text this close to its box still reads whole.
constexpr float kSlack = 2;

void CheckFits(Node& node, const std::string& path, const std::string& language) {
  const std::string here = path + "/" + node.Name();
  for (ui::Text* text : node.GetComponents<ui::Text>()) {
    if (text->GetText().empty()) continue;
    const auto* rect = ui::RectTransform::Of(&node);
    const auto box = rect->WorldRect();
    const int wrapWidth = text->wrap ? std::max(1, static_cast<int>(std::floor(box.width))) : 0;
    const lumora::render::Image image = lumora::render::FontLibrary::Shared().Rasterize(
        text->GetText(), text->fontSize, text->fontStyle, wrapWidth);
    EXPECT_LE(image.width, box.width + kSlack)
        << language << ": \"" << text->GetText() << "\" is cut at the sides of " << here;
    EXPECT_LE(image.height, box.height + kSlack)
        << language << ": \"" << text->GetText() << "\" spills out of " << here << " ("
        << image.height << " high in " << box.height << ")";
  }
  for (const auto& child : node.Children())
    CheckFits(*child, here, language);
}

class TranslatedTexts : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    Translations::Global().LoadFrom(std::string(LUMORA_BUILD_DIR) + "/locale");
    Translations::Global().Choose(GetParam());
    ASSERT_EQ(Translations::Global().Current(), GetParam());
  }
  void TearDown() override { Translations::Global().Choose({}); }

  lumora::test::AppStorage storage_;
};

TEST_P(TranslatedTexts, FitTheirBoxesOnEveryParentScreenAndTheBreak) {
  lumora::test::UiBench bench;
  Node* holdSlot =
      bench.Rect("HoldButtons", nullptr, {0, 1}, {0, 1}, {0.5f, 0.5f}, {320, -120}, {600, 200});
  Node* iconSlot =
      bench.Rect("MoreAppsSlot", nullptr, {1, 1}, {1, 1}, {0.5f, 0.5f}, {-140, -120}, {200, 200});
  scenes::ParentAreaHooks hooks;
  hooks.isOnline = [] { return false; };
  scenes::ParentArea area = scenes::BuildParentArea(holdSlot, iconSlot, hooks);
  VideoGroup group;
  group.GroupName = "Songs";
  group.VideosList.resize(3);
  scenes::BuildOfflineVideosPage(area, {group});
  scenes::BreakScreenHooks breakHooks;
  breakHooks.isDue = [] { return false; };
  scenes::BuildBreakScreen(std::move(breakHooks));
  bench.Frame();

  // The gate's changing lines at their longest: the longest question of the language, and
  // the countdown at its widest.
  ASSERT_TRUE(area.gate);
  std::string longest;
  for (int left = ParentGate::kLowestFactor; left <= ParentGate::kHighestFactor; ++left) {
    for (int right = ParentGate::kLowestFactor; right <= ParentGate::kHighestFactor; ++right) {
      const std::string sum =
          lumora::text::Fill(lumora::text::Fill(lumora::text::Tr("{left} times {right}"), "left",
                                                ParentGate::NumberWord(left)),
                             "right", ParentGate::NumberWord(right));
      const std::string question =
          lumora::text::Fill(lumora::text::Tr("What is {question}?"), "question", sum);
      if (question.size() > longest.size()) longest = question;
    }
  }
  area.gate->Question->SetText(longest);
  area.gate->Countdown->SetText(
      lumora::text::Fill(lumora::text::Tr("Try again in {seconds} s"), "seconds", "60"));

  bench.ui().ForceUpdateCanvases();
  bench.engine().VisitNodes(
      [&](Node& root) {
        if (root.Parent() == nullptr) CheckFits(root, "", GetParam());
        return false;
      },
      /*includeInactive=*/true);
}

INSTANTIATE_TEST_SUITE_P(Languages, TranslatedTexts,
                         ::testing::Values("en", "de", "es", "fr", "it", "pt_BR"));

}  // namespace

namespace {

// The offline page's rows name the catalogue's groups in the app's language, and change at
// once when a parent picks another one, like the texts of the lookup.
TEST(TranslatedTitles, TheOfflinePagesGroupsFollowAChangeOfLanguageAtOnce) {
  lumora::test::AppStorage storage;
  Translations::Global().LoadFrom(std::string(LUMORA_BUILD_DIR) + "/locale");
  Translations::Global().Choose("en");
  lumora::test::UiBench bench;
  Node* holdSlot =
      bench.Rect("HoldButtons", nullptr, {0, 1}, {0, 1}, {0.5f, 0.5f}, {320, -120}, {600, 200});
  Node* iconSlot =
      bench.Rect("MoreAppsSlot", nullptr, {1, 1}, {1, 1}, {0.5f, 0.5f}, {-140, -120}, {200, 200});
  scenes::ParentAreaHooks hooks;
  hooks.isOnline = [] { return false; };
  scenes::ParentArea area = scenes::BuildParentArea(holdSlot, iconSlot, hooks);
  VideoGroup songs;
  songs.GroupName = "Songs";
  songs.GroupNameByLanguage = {{"es", "Canciones"}, {"de", "Lieder"}};
  songs.VideosList.resize(2);
  VideoGroup plain;
  plain.GroupName = "Rhymes";
  plain.VideosList.resize(1);
  scenes::OfflineVideosPage page = scenes::BuildOfflineVideosPage(area, {songs, plain});
  bench.Frame();
  ASSERT_TRUE(page.view);
  auto name = [&](size_t row) {
    Node* node = page.view->rows.at(row).root->Find("Name");
    return node ? node->GetComponent<ui::Text>()->GetText() : std::string("<none>");
  };
  const struct {
    const char* language;
    const char* first;
  } steps[] = {{"en", "Songs"}, {"es", "Canciones"}, {"de", "Lieder"}, {"fr", "Songs"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.language);
    Translations::Global().Choose(step.language);
    EXPECT_EQ(name(0), step.first);
    EXPECT_EQ(name(1), "Rhymes") << "a group without titles keeps its name";
    nlohmann::json dump;
    page.view->DumpFields(dump);
    EXPECT_EQ(dump["groups"][0]["name"], step.first);
  }
  Translations::Global().Choose({});
}

}  // namespace

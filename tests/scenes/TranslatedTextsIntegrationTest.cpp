// Every language's texts fit their boxes: the parents' corner (settings card, gate, offline
// page, rate-us and promotion panels), the break screen, the dialog, the toast and the
// message strip are built in each language, and each text of the tree dump is set in its
// font at its size and wrap width, as the renderer draws it, inside the dump's rectangle
// (support/TextFit.h). The video scene's texts are read from the app's own dumps in
// LanguageE2ETest.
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
#include "support/ParentHosts.h"
#include "support/TextFit.h"
#include "support/UiFixture.h"
#include "catalogue/VideoJsonManager.h"
#include "playback/TwennigPosters.h"
#include "playback/VideoPlayerDataManager.h"
#include "ui/TriggerToastPopup.h"
#include "ui/UIPopupBox.h"
#include "ui/UIToastNotification.h"
#include "ui/UiTemplates.h"

namespace {

using lumora::Node;
using lumora::text::Translations;
namespace ui = lumora::ui;

void ExpectAllFit(const nlohmann::json& dump, const std::string& language) {
  for (const std::string& fault : lumora::test::TextFitFaults(dump)) ADD_FAILURE() << language << ": " << fault;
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
  scenes::ParentArea area = scenes::BuildParentArea(
      holdSlot, iconSlot, std::make_shared<lumora::test::QuietParentHost>(false), nullptr);
  VideoGroup group;
  group.GroupName = "Songs";
  group.VideosList.resize(3);
  scenes::BuildOfflineVideosPage(area, {group});
  scenes::BuildBreakScreen(std::make_unique<lumora::test::QuietBreakHost>(false));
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
  ExpectAllFit(bench.engine().DumpTree(), GetParam());
}

// The dialog in its three forms, the toast and the message strip with the information
// panel, each filled with every message the app shows in it.
TEST_P(TranslatedTexts, FitTheirBoxesInTheDialogsTheToastAndTheStrip) {
  lumora::test::UiBench bench;
  EnsureUiTemplates(bench.engine());
  lumora::Engine::Get().Instantiate("ToastPopup");
  bench.Frame();
  auto check = [&](const std::string& what) {
    SCOPED_TRACE(what);
    bench.Frame();
    bench.ui().ForceUpdateCanvases();
    ExpectAllFit(bench.engine().DumpTree(), GetParam());
  };
  using lumora::text::Tr;
  UIPopupBox* dialog = UIPopupBox::Instance();
  ASSERT_NE(dialog, nullptr);
  dialog->SetDataOk(Tr(TwennigPosters::kOfflineText), [] {}, EDialogBoxSizes::Medium_Landscape);
  check("the offline dialog");
  dialog->SetDataYesNo(Tr(TwennigPosters::kOfflineText), [] {}, [] {},
                       EDialogBoxSizes::Medium_Landscape);
  check("a yes/no dialog");

  UIToastNotification* toast = UIToastNotification::Instance();
  ASSERT_NE(toast, nullptr);
  for (const char* message :
       {VideoPlayerDataManager::kOfflineToast, VideoPlayerDataManager::kUnplayableToast}) {
    toast->TriggerToast(Tr(message), 0);
    check(message);
  }

  ASSERT_TRUE(TriggerToastPopup::Instance);
  // The strip's messages for a download that failed (the coordinator's).
  for (const char* message :
       {"No internet connection", "The device is full", "Check your internet connection"}) {
    TriggerToastPopup::Instance->SendToastMessage(Tr(message));
    check(message);
    bench.engine().Advance(TriggerToastPopup::kShowSeconds + 0.1);
  }
  for (const char* message :
       {VideoJsonManager::kOfflineMessage, VideoJsonManager::kServerFailedMessage}) {
    TriggerToastPopup::Instance->EnableInfoPanel(Tr(message), [] {});
    check(message);
  }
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
  scenes::ParentArea area = scenes::BuildParentArea(
      holdSlot, iconSlot, std::make_shared<lumora::test::QuietParentHost>(false), nullptr);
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

// The app in each language, as a family runs it: the sample library on loopback, headless,
// on the virtual clock, with the locale settings of the row (or a language chosen in the
// settings card). The dump's texts must be the catalogue's and fit their boxes, C/POSIX and
// an unknown locale must give English, and the parent gate must ask in the language and let
// a right answer through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "platform/services/text/MessageCatalogue.h"
#include "platform/services/text/Translations.h"
#include "promotion/ParentGate.h"
#include "support/Process.h"
#include "support/SampleLibraryRun.h"
#include "support/TextFit.h"
#include "support/TreeDump.h"
#include "ui/NodePaths.h"

namespace {

namespace fs = std::filesystem;
using lumora::test::DumpShows;
using lumora::test::DumpText;
using lumora::text::Fill;
using lumora::text::MessageCatalogue;

constexpr std::uint32_t kSeed = 11;
constexpr const char* kSettings = node_paths::kSettingsButtonPath;
constexpr const char* kCard = node_paths::kSettingsCardPath;
constexpr const char* kGate = node_paths::kParentGateCardPath;

// A message of the template: its context ("" for none) and English text.
struct Message {
  std::string context, msgid;
};

std::vector<Message> TemplateMessages() {
  std::ifstream in(std::string(LUMORA_SOURCE_DIR) + "/po/lumora.pot");
  std::vector<Message> out;
  std::string context;
  const std::regex line("^(msgctxt|msgid) \"(.*)\"$");
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    if (m[1] == "msgctxt") {
      context = m[2];
    } else {
      if (!m[2].str().empty())
        out.push_back({context, std::regex_replace(m[2].str(), std::regex("\\\\\""), "\"")});
      context.clear();
    }
  }
  return out;
}

// The words of `language` for a message, as the build's catalogue has them.
class Words {
 public:
  explicit Words(const std::string& language) {
    if (language == "en") return;
    auto loaded = MessageCatalogue::Load(std::string(LUMORA_BUILD_DIR) + "/locale/" + language +
                                         "/LC_MESSAGES/lumora.mo");
    EXPECT_TRUE(loaded) << loaded.message();
    if (loaded) catalogue_ = std::move(loaded).value();
  }
  std::string operator()(const std::string& msgid, const std::string& context = {}) const {
    const std::string key = context.empty() ? msgid : context + '\x04' + msgid;
    const std::string* found = catalogue_.Find(key);
    return found ? *found : msgid;
  }

 private:
  MessageCatalogue catalogue_;
};

void CollectTexts(const nlohmann::json& node, const std::string& path,
                  std::map<std::string, std::string>& out) {
  const std::string here =
      path.empty() ? node.value("name", "") : path + "/" + node.value("name", "");
  if (node.contains("text")) out[here] = node["text"].get<std::string>();
  for (const auto& child : node.value("children", nlohmann::json::array()))
    CollectTexts(child, here, out);
}

struct LocaleCase {
  const char* name;
  std::vector<std::string> env;  // NAME=VALUE for the run; the test's own locale is cleared
  const char* language;          // what the app must show
  const char* chosen = nullptr;  // a choice made in the settings card, or none
  const char* startsIn = "en";   // the system's language, where the chip starts

  friend void PrintTo(const LocaleCase& c, std::ostream* out) { *out << c.name; }
};

class LanguageRun : public ::testing::TestWithParam<LocaleCase>,
                    protected lumora::test::SampleLibraryRun {
 protected:
  LanguageRun() : SampleLibraryRun("language-e2e-" + std::string(GetParam().name)) {}
  void SetUp() override { ASSERT_TRUE(ok()); }

  lumora::test::ProcessResult Run(const std::string& script, double runFor) {
    std::vector<std::string> env = {"-u", "LANGUAGE",    "-u", "LC_ALL",
                                    "-u", "LC_MESSAGES", "-u", "LANG"};
    for (const std::string& e : GetParam().env)
      env.push_back(e);
    return SampleLibraryRun::Run(script, runFor,
                                 {"--set", "PARENT_GATE_SEED=" + std::to_string(kSeed)}, env);
  }
  std::string At(double t, const std::string& command) const {
    return std::to_string(t) + " " + command + "\n";
  }
};

TEST_P(LanguageRun, ScreensShowTheCataloguesWordsAndTheGateAsksInTheLanguage) {
  const LocaleCase& c = GetParam();
  const Words words(c.language);
  ParentGate gate(kSeed);
  gate.Ask(0);
  ParentGate::Question q = gate.Current();
  auto right = [](const ParentGate::Question& question) {
    return std::string("tap ") + kGate + "/Task/Answers/Answer_" +
           std::to_string(question.correctIndex);
  };

  std::string script = At(14, std::string("hold ") + kSettings + " 2.2");
  double askAt = 18;
  // A kept choice is made as a parent makes it: taps on the language chip in the card, the
  // first of which asks the gate.
  if (c.chosen) {
    // The chip steps through the languages in this order from the one shown.
    const std::vector<std::string> order = {"en", "de", "es", "fr", "it", "pt_BR"};
    auto index = [&order](const std::string& code) {
      return static_cast<size_t>(std::find(order.begin(), order.end(), code) - order.begin());
    };
    const size_t steps = (index(c.chosen) + order.size() - index(c.startsIn)) % order.size();
    script += At(16.3, std::string("tap ") + kCard + "/LanguageButton") + At(16.6, right(q));
    for (size_t i = 1; i < steps; ++i)
      script += At(16.7 + 0.2 * static_cast<double>(i), std::string("tap ") + kCard + "/LanguageButton");
    // The pass ends with the card: closed and opened again, the card asks the next question.
    gate.Ask(0);
    q = gate.Current();
    script += At(18, std::string("tap ") + kCard + "/CloseButton") +
              At(18.6, std::string("hold ") + kSettings + " 2.2");
    askAt = 21.5;
  }
  script += At(17.8, "dump " + Dir() + "settings.json") +
            At(askAt, std::string("tap ") + kCard + "/RateUsButton") +
            At(askAt + 0.6, "dump " + Dir() + "gate.json") + At(askAt + 0.7, right(q)) +
            At(askAt + 1.5, "quit");
  const auto result = Run(script, 30);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto settings = Dump("settings.json");
  const auto asked = Dump("gate.json");
  ASSERT_FALSE(settings.is_discarded()) << result.err;
  ASSERT_FALSE(asked.is_discarded()) << result.err;

  // Where each screen's texts sit, and the message each one shows.
  const std::string card = kCard;
  const std::vector<std::pair<std::string, Message>> shown = {
      {card + "/Title", {"", "For grown-ups"}},
      {card + "/RateUsButton/Label", {"", "Rate us"}},
      {card + "/PrivacyButton/Label", {"", "Privacy"}},
      {card + "/MoreAppsButton/Label", {"", "More apps"}},
      {card + "/EraseButton/Label", {"", "Erase downloads"}},
      {card + "/QuitButton/Label", {"", "Quit"}},
      {card + "/OfflineButton/Label", {"", "Offline videos"}},
      {card + "/ScreenTimeRow/Label", {"", "Screen time a day"}},
      {card + "/ScreenTimeRow/Chip_Off/Label", {"screen time", "Off"}},
      {card + "/LanguageButton/Label", {"language name", "English"}},
      {std::string(node_paths::kVideoGridPath) + "/Bar/Title", {"", "My videos"}},
      {std::string(node_paths::kVideoGridTabsPath) + "/New/Label", {"", "New"}},
      {std::string(node_paths::kVideoGridTabsPath) + "/Favourites/Label", {"", "Favourites"}},
      {std::string(node_paths::kVideoGridTabsPath) + "/All/Label", {"", "All"}},
  };
  std::map<std::string, std::string> texts;
  for (const auto& root : settings["roots"])
    CollectTexts(root, "", texts);
  for (const auto& [path, message] : shown) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(texts.count(path)) << "no text at " << path;
    EXPECT_EQ(texts[path], words(message.msgid, message.context));
  }
  // Every text of the app's own dumps fits its box: the video scene's (gallery, grid, video
  // panel) as much as the parents' corner and the gate.
  for (const auto* dump : {&settings, &asked}) {
    for (const std::string& fault : lumora::test::TextFitFaults(*dump)) ADD_FAILURE() << fault;
  }
  // No text anywhere is left in English where the language has its own words.
  if (std::string(c.language) != "en") {
    for (const Message& m : TemplateMessages()) {
      const std::string translated = words(m.msgid, m.context);
      if (translated == m.msgid) continue;
      for (const auto& [path, text] : texts)
        EXPECT_NE(text, m.msgid) << path << " is in English";
    }
  }

  const std::string gateCard = kGate;
  EXPECT_TRUE(DumpShows(asked, gateCard + "/Task"));
  EXPECT_EQ(DumpText(asked, gateCard + "/Title"), words("Grown-ups only"));
  const std::string sum = Fill(
      Fill(words("{left} times {right}"), "left", words(ParentGate::NumberWord(q.left), "number")),
      "right", words(ParentGate::NumberWord(q.right), "number"));
  EXPECT_EQ(DumpText(asked, gateCard + "/Task/Question"),
            Fill(words("What is {question}?"), "question", sum));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(DumpText(asked, gateCard + "/Task/Answers/Answer_" + std::to_string(i) + "/Label"),
              std::to_string(q.answers[i]))
        << "answers are digits in every language";
  }
  EXPECT_NE(result.out.find("open-url "), std::string::npos)
      << "the right answer lets the parent through";

  // A choice is kept: the next run starts in it whatever the system says.
  if (c.chosen) {
    const auto again = Run(At(14, std::string("hold ") + kSettings + " 2.2") +
                               At(17, "dump " + Dir() + "again.json") + At(17.5, "quit"),
                           25);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(DumpText(Dump("again.json"), card + "/Title"), words("For grown-ups"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageRun,
    ::testing::Values(LocaleCase{"English", {"LANG=en_US.UTF-8"}, "en"},
                      LocaleCase{"Spanish", {"LANG=es_ES.UTF-8"}, "es"},
                      LocaleCase{"French", {"LC_ALL=fr_FR.UTF-8", "LANG=de_DE.UTF-8"}, "fr"},
                      LocaleCase{"German", {"LC_MESSAGES=de_DE.UTF-8"}, "de"},
                      LocaleCase{"BrazilianPortuguese", {"LANG=pt_BR.UTF-8"}, "pt_BR"},
                      LocaleCase{"Italian", {"LANGUAGE=it:fr", "LANG=en_GB.UTF-8"}, "it"},
                      LocaleCase{"UnknownLocale", {"LANG=tlh_QO.UTF-8"}, "en"},
                      LocaleCase{"CLocale", {"LC_ALL=C", "LANGUAGE=de"}, "en"},
                      LocaleCase{"Posix", {"LANG=POSIX"}, "en"},
                      LocaleCase{"ChosenOverSystem", {"LANG=es_ES.UTF-8"}, "fr", "fr", "es"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

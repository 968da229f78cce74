// The text lookup: plural rules, our reader of msgfmt's files, the language the locale
// settings ask for, and the lookup over the catalogues the build compiles from po/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/services/text/LanguageChoice.h"
#include "platform/services/text/MessageCatalogue.h"
#include "platform/services/text/PluralRule.h"
#include "platform/services/text/Translations.h"

namespace {

namespace fs = std::filesystem;
using lumora::text::MessageCatalogue;
using lumora::text::PluralRule;
using lumora::text::Translations;

TEST(PluralRule, GivesEachLanguagesFormForACount) {
  struct Case {
    const char* header;
    std::map<std::uint64_t, int> forms;
  };
  // In the long rule 111 ends in 1 but 111 % 100 is 11, so it gets form 2, and 12 fails both n%100
  // tests and gets 2 as well, while 22 passes and gets 1. In the last rule '!' binds before '+':
  // for 2 it is !(0) + 0 - 0, which is 1.
  const Case cases[] = {
      {"nplurals=2; plural=(n != 1);", {{0, 1}, {1, 0}, {2, 1}, {21, 1}}},
      {"nplurals=2; plural=(n > 1);", {{0, 0}, {1, 0}, {2, 1}, {100, 1}}},
      {"nplurals=1; plural=0;", {{0, 0}, {1, 0}, {7, 0}}},
      // Three forms with every operator level: ?:, ||, &&, comparisons, %.
      {"nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || "
       "n%100>=20) ? 1 : 2);",
       {{1, 0}, {2, 1}, {4, 1}, {5, 2}, {11, 2}, {12, 2}, {21, 0}, {22, 1}, {111, 2}}},
      {"nplurals=3; plural=n==1 ? 0 : n != 0 && n % 1000000 == 0 ? 1 : 2;",
       {{1, 0}, {0, 2}, {2, 2}, {1000000, 1}}},
      {"nplurals=2; plural=!(n <= 1) + 0 * 2 - 0;", {{0, 0}, {1, 0}, {2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    auto rule = PluralRule::Parse(c.header);
    ASSERT_TRUE(rule) << rule.message();
    for (auto [n, form] : c.forms) EXPECT_EQ(rule->FormFor(n), form) << "n=" << n;
  }
}

TEST(PluralRule, RefusesWhatDoesNotParseAndFallsBackToTheFirstFormAtRunTime) {
  // Each header fails for its own reason: no nplurals, no plural, an unclosed parenthesis, a '?'
  // without ':', zero forms, an unknown variable, and a '!' where an operator between operands is
  // needed.
  for (const char* bad : {"plural=(n != 1);", "nplurals=2;", "nplurals=2; plural=(n != 1",
                          "nplurals=2; plural=n ? 1;", "nplurals=0; plural=0;",
                          "nplurals=2; plural=m;", "nplurals=2; plural=n ! 1;"}) {
    EXPECT_FALSE(PluralRule::Parse(bad)) << bad;
  }
  std::string deep = "nplurals=2; plural=";
  // Each parenthesis would take a recursive parser one call deeper, so without a limit a long
  // header could use up the stack.
  for (int i = 0; i < 5000; ++i) deep += "(";
  EXPECT_FALSE(PluralRule::Parse(deep)) << "nesting is bounded";
  // Division by zero and a form past nplurals give form 0 rather than a fault.
  auto divides = PluralRule::Parse("nplurals=2; plural=1 / (n - 3);");
  ASSERT_TRUE(divides);
  EXPECT_EQ(divides->FormFor(3), 0);
  // Here the count is the form number itself: 5 lies outside 0..1 and gives 0, while 1 is valid
  // and kept.
  auto tooMany = PluralRule::Parse("nplurals=2; plural=n;");
  ASSERT_TRUE(tooMany);
  EXPECT_EQ(tooMany->FormFor(5), 0);
  EXPECT_EQ(tooMany->FormFor(1), 1);
}

class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process ID keeps test processes running side by side out of each other's folder.
    dir_ = fs::temp_directory_path() / ("lumora-mo-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Compiles `po` with the real msgfmt, as the build does.
  std::string Compile(const std::string& po, const char* flags = "") {
    // The names are fixed, so a second Compile in the same test overwrites the first result; load
    // a catalogue before compiling the next.
    const fs::path source = dir_ / "x.po", out = dir_ / "x.mo";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before msgfmt reads it.
    std::ofstream(source) << po;
    const std::string command = std::string("msgfmt ") + flags + " -o '" + out.string() + "' '" +
                                source.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out.string();
  }

  fs::path dir_;
};

// The header sits under the empty msgid and carries the plural rule. "one" appears with and
// without a context, and the last two entries, one fuzzy and one empty, must not be found after
// compiling.
constexpr const char* kPo = R"(msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n==2 ? 1 : 2);\n"

msgid "Hello"
msgstr "Grüß dich"

msgctxt "number"
msgid "one"
msgstr "eins"

msgid "one"
msgstr "ein"

msgid "{n} video"
msgid_plural "{n} videos"
msgstr[0] "{n} Video"
msgstr[1] "{n} Zwei-Video"
msgstr[2] "{n} Videos"

#, fuzzy
msgid "Unsure"
msgstr "Unsicher"

msgid "Untranslated"
msgstr ""
)";

TEST_F(Catalogue, ReadsMessagesContextsAndPluralFormsAsMsgfmtWritesThem) {
  // The second round writes the numbers in big-endian order, so the reader has to take the byte
  // order from the file, not from the host.
  for (const char* flags : {"", "--endianness=big"}) {
    SCOPED_TRACE(flags);
    auto catalogue = MessageCatalogue::Load(Compile(kPo, flags));
    ASSERT_TRUE(catalogue) << catalogue.message();
    ASSERT_NE(catalogue->Find("Hello"), nullptr);
    EXPECT_EQ(*catalogue->Find("Hello"), "Grüß dich");
    EXPECT_EQ(*catalogue->Find("one"), "ein");
    // gettext joins context and msgid with byte 4 into one key, which keeps this "one" apart from
    // the plain one above.
    EXPECT_EQ(*catalogue->Find(std::string("number") + '\x04' + "one"), "eins");
    // Plurals are looked up by their singular msgid; the header's rule sends 1 to form 0, 2 to
    // form 1 and 7 to form 2.
    EXPECT_EQ(*catalogue->FindPlural("{n} video", 1), "{n} Video");
    EXPECT_EQ(*catalogue->FindPlural("{n} video", 2), "{n} Zwei-Video");
    EXPECT_EQ(*catalogue->FindPlural("{n} video", 7), "{n} Videos");
    EXPECT_EQ(catalogue->Find("Unsure"), nullptr) << "msgfmt leaves fuzzy entries out";
    EXPECT_EQ(catalogue->Find("Untranslated"), nullptr);
    EXPECT_EQ(catalogue->Find("Missing"), nullptr);
  }
}

TEST_F(Catalogue, RefusesDamagedFilesWhole) {
  std::ifstream in(Compile(kPo), std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The intact bytes have to load, or the refusals below would prove nothing.
  ASSERT_TRUE(MessageCatalogue::FromBytes(good));
  // Cut anywhere inside the tables or strings, the file is refused, never half read (the
  // last byte is the closing NUL of the last string, which lengths leave out).
  for (size_t cut : {size_t{0}, size_t{3}, size_t{19}, good.size() / 2, good.size() - 2}) {
    // Lengths 0 and 3 are too short for the 4-byte magic number, and 19 ends inside the 28-byte
    // header.
    EXPECT_FALSE(MessageCatalogue::FromBytes(std::string_view(good).substr(0, cut))) << cut;
  }
  std::string wrongMagic = good;
  wrongMagic[0] = 'x';
  EXPECT_FALSE(MessageCatalogue::FromBytes(wrongMagic));
  std::string hugeCount = good;
  // Bytes 8 to 11 of the format hold the number of messages. With four equal bytes it is
  // 0x7f7f7f7f in either byte order, and at 8 bytes an entry the table size no longer fits in 32
  // bits.
  hugeCount[8] = hugeCount[9] = hugeCount[10] = hugeCount[11] = '\x7f';
  EXPECT_FALSE(MessageCatalogue::FromBytes(hugeCount));
  EXPECT_FALSE(MessageCatalogue::Load((dir_ / "absent.mo").string()));
}

TEST(LanguageChoice, FollowsTheLocaleSettingsWithoutTheCLibrary) {
  using Env = std::map<std::string, std::string>;
  const std::vector<std::string> shipped = {"en", "de", "es", "fr", "it", "pt_BR"};
  struct Case {
    Env env;
    const char* language;
  };
  // LC_ALL wins over LC_MESSAGES, which wins over LANG; LANGUAGE is then a list tried in order, so
  // "xx:it:de" gives "it" because "xx" is not shipped. Encoding and '@' suffixes are dropped, and
  // a country we lack falls back to its language, as es_MX does to "es". With no match the answer
  // is "en".
  const Case cases[] = {
      {{}, "en"},
      {{{"LANG", "de_DE.UTF-8"}}, "de"},
      {{{"LANG", "es_MX.UTF-8"}}, "es"},
      {{{"LANG", "fr_CA"}}, "fr"},
      {{{"LANG", "it_IT@euro"}}, "it"},
      {{{"LANG", "pt_BR.UTF-8"}}, "pt_BR"},
      {{{"LANG", "pt_PT.UTF-8"}}, "pt_BR"},  // our one Portuguese
      {{{"LANG", "xx_YY.UTF-8"}}, "en"},
      {{{"LANG", "C"}}, "en"},
      {{{"LANG", "POSIX"}}, "en"},
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, "en"},  // the C locale ignores LANGUAGE
      {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "xx:it:de"}}, "it"},
      {{{"LANGUAGE", "fr"}}, "fr"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, "es"},
      {{{"LC_MESSAGES", "es_ES.UTF-8"}, {"LC_ALL", "it_IT.UTF-8"}}, "it"},
      {{{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, "en"},
      {{{"LANG", "de-AT"}}, "de"},
      {{{"LANG", "../../etc"}}, "en"},
  };
  for (const Case& c : cases) {
    std::string label;
    for (const auto& [k, v] : c.env) label += k + "=" + v + " ";
    SCOPED_TRACE(label);
    // Stands in for getenv, with nullopt for an unset name, so the process's real environment is
    // neither read nor changed.
    auto env = [&c](const char* name) -> std::optional<std::string> {
      auto it = c.env.find(name);
      if (it == c.env.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(lumora::text::MatchLanguage(lumora::text::RequestedLanguages(env), shipped),
              c.language);
  }
}

// The build's own catalogues, through the one lookup.
class BuiltCatalogues : public ::testing::Test {
 protected:
  void SetUp() override {
    translations_.LoadFrom(std::string(LUMORA_BUILD_DIR) + "/locale");
    // Hides the real locale settings, so the results do not depend on the machine running the
    // tests.
    translations_.SetEnvironment([](const char*) { return std::nullopt; });
  }
  // The object is shared by the whole process, so a choice left in place would carry over into the
  // next test.
  void TearDown() override { translations_.Choose({}); }
  Translations& translations_ = Translations::Global();
};

TEST_F(BuiltCatalogues, ShipEveryLanguageWithItsOwnNameAndPlurals) {
  std::vector<std::string> codes;
  for (const auto& language : translations_.Languages()) codes.push_back(language.code + "=" + language.name);
  EXPECT_EQ(codes, (std::vector<std::string>{"en=English", "de=Deutsch", "es=Español",
                                             "fr=Français", "it=Italiano",
                                             "pt_BR=Português (Brasil)"}));
  struct Case {
    const char* language;
    std::uint64_t n;
    const char* text;
  };
  // Zero is plural in English but singular in French, and Italian "video" has the same text in
  // both forms.
  const Case cases[] = {{"en", 1, "1 video"},  {"en", 0, "0 videos"},  {"fr", 0, "0 vidéo"},
                        {"fr", 2, "2 vidéos"}, {"de", 1, "1 Video"},   {"de", 3, "3 Videos"},
                        {"it", 5, "5 video"},  {"es", 1, "1 video"},   {"pt_BR", 1, "1 vídeo"},
                        {"pt_BR", 4, "4 vídeos"}};
  for (const Case& c : cases) {
    translations_.Choose(c.language);
    EXPECT_EQ(lumora::text::TrN("{n} video", "{n} videos", c.n), c.text) << c.language;
  }
}

TEST_F(BuiltCatalogues, AChoiceWinsOverTheSystemAndShownTextsFollowIt) {
  translations_.SetEnvironment([](const char* name) -> std::optional<std::string> {
    if (std::string(name) == "LANG") return "es_ES.UTF-8";
    return std::nullopt;
  });
  EXPECT_EQ(translations_.Current(), "es");
  const std::string spanish = lumora::text::Tr("For grown-ups");
  EXPECT_EQ(spanish, "Para adultos");
  int changes = 0;
  auto token = translations_.OnChanged.Add([&changes] { ++changes; });
  translations_.Choose("de");
  EXPECT_EQ(translations_.Current(), "de");
  EXPECT_EQ(changes, 1);
  // The argument is the Spanish text already on screen, not the msgid, so it has to be traced back
  // to its message first.
  EXPECT_EQ(translations_.Retranslate(spanish), "Für Erwachsene");
  EXPECT_EQ(translations_.Retranslate(lumora::text::TrN("{n} video", "{n} videos", 2)), "2 Videos");
  // Text that did not come from a catalogue gives nullopt, so a caller can tell it apart and leave
  // it as it is.
  EXPECT_EQ(translations_.Retranslate("a group's own name"), std::nullopt);
  translations_.Choose("en");
  EXPECT_EQ(lumora::text::Tr("For grown-ups"), "For grown-ups") << "English wins over the system too";
  translations_.Choose("tlh");
  EXPECT_EQ(translations_.Current(), "es") << "a language we do not ship follows the system";
  EXPECT_EQ(lumora::text::Tr("A text no catalogue has"), "A text no catalogue has");
  // The handler holds a reference to the local counter, while the object outlives this test; left
  // registered, the Choose in TearDown could write to a dead variable.
  translations_.OnChanged.Remove(token);
}

TEST(Fill, ReplacesEveryNamedPlaceholderOnly) {
  // The value contains its own placeholder, so inserted text must not be scanned again: each {a}
  // becomes {a}x once, and {b} stays.
  EXPECT_EQ(lumora::text::Fill("{a} and {a}, not {b}", "a", "{a}x"), "{a}x and {a}x, not {b}");
}

}  // namespace

/*
 * Checks how labels get their translated text and how configuration files are found in the cache.
 * A test writes a data file into the cache, starts a run with a language and an address in the
 * saved record, then builds a label whose design text has the form tag:fallback. The lookup leads
 * from the address to the cached file, and from there to the tag's row and the language's column.
 * The file must be cached before a run's first lookup, because the table then stays in memory.
 */
#include "storage/LocalizedText.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime/Engine.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"
#include "platform/ui/Graphic.h"
#include "storage/ConfigManager.h"
#include "storage/DataFileNaming.h"
#include "storage/LocalDataManager.h"
#include "storage/Utilities.h"
#include "support/AppStorage.h"

namespace {

namespace files = lumora::files;
using lumora::ui::Text;

// The query is not part of the cache key, so this address finds the file stored for the segment
// "Localization.json".
constexpr const char* kLocalizationUrl = "https://127.0.0.1:8080/config/Localization.json?v=3";
// A language's position in Languages selects the column of each binding. "Short" is at index 2,
// where "hello" has "Hi" but "storage_full" has no entry, which gives the missing-column case.
constexpr const char* kTable =
    "{\"Languages\":[\"English\",\"Deutsch\",\"Short\"],"
    "\"LocalizationTextBindings\":{\"storage_full\":[\"Storage Full!\",\"Speicher voll!\"],"
    "\"hello\":[\"Hello\",\"Hallo\",\"Hi\"]},"
    "\"LocalizationAudioBindings\":{\"hello\":[\"https://127.0.0.1/hello.mp3\"]}}";

// Stores `json` where the file cache keeps the data file of `url`, written out by hand
// from the cache's layout: Save/Data/<unique id of the last segment>.json.
void CacheDataFile(const std::string& lastSegment, const std::string& json) {
  // SaveJson also records the digest that loading checks, so a file written without it would be
  // refused. A failed assertion here returns from this helper, not from the calling test.
  ASSERT_TRUE(Utilities::SaveJson(json, Utilities::GenerateUniqueId(lastSegment),
                                  ESaveTypes::Unreadable, Utilities::SavePath() + "/Data",
                                  ".json"));
}

class Localization : public ::testing::Test {
 protected:
  // A new run: the table is loaded once per run.
  void NewRun(const char* language, bool withAddress = true) {
    // The old engine is destroyed first; plain assignment would build the new one while the old
    // one was still alive.
    engine_.reset();
    engine_ = std::make_unique<lumora::Engine>();
    LocalSaveData& data = LocalDataManager::Instance()->SaveData;
    data.CurrentLanguage = language;
    if (withAddress) data.MainConfigData.LocalizationUrl = kLocalizationUrl;
  }
  Text* NewText(const std::string& designText) {
    // The design text has to be in place before LocalizedText is added, because the component
    // reads its tag and fallback from it. The raycast flag starts as true so that a test can see
    // the component clear it.
    lumora::Node* node = lumora::Node::Create("Label");
    Text* text = node->AddComponent<Text>();
    text->raycastTarget = true;
    text->SetText(designText);
    node->AddComponent<LocalizedText>();
    return text;
  }

  // Declared before the engine so that it is destroyed after it: the directories and the
  // preference store outlast the engine's shutdown.
  lumora::test::AppStorage storage_;
  std::unique_ptr<lumora::Engine> engine_;
};

TEST_F(Localization, NewInstallShowsTheFallbacks) {
  NewRun("English", /*withAddress=*/false);
  EXPECT_FALSE(LocalizedText::GetLocalizedText("storage_full"));
  Text* text = NewText("storage_full:Storage Full!");
  EXPECT_EQ(text->GetText(), "Storage Full!");
  EXPECT_FALSE(text->raycastTarget);
  EXPECT_EQ(text->GetNode()->GetComponent<LocalizedText>()->TextTag, "storage_full");
  EXPECT_TRUE(LocalizedText::Data().Languages.empty());
}

TEST_F(Localization, DesignTextsAsTagAndFallback) {
  struct Case {
    const char* language;
    const char* design;
    const char* shown;
    const char* tag;
  };
  // The text splits at colons: the first piece is the tag, the second the fallback, and further
  // pieces are dropped, so "missing:Fallback:extra" shows "Fallback". Without a colon the text
  // stays as it is and the tag is empty.
  const Case cases[] = {
      {"English", "hello:Hi there", "Hello", "hello"},
      {"Deutsch", "hello:Hi there", "Hallo", "hello"},
      {"Français", "hello:Hi there", "Hi there", "hello"},  // language not in the table
      {"Short", "storage_full:Storage Full!", "Storage Full!", "storage_full"},  // no such column
      {"English", "missing:Fallback:extra", "Fallback", "missing"},
      {"English", "missing:", "", "missing"},
      {"English", "Plain text", "Plain text", ""},
      {"English", "", "", ""},
  };
  CacheDataFile("Localization.json", kTable);
  for (const Case& c : cases) {
    // The cached file stays in place across the cases, while each case loads the table afresh in
    // its own run.
    NewRun(c.language);
    Text* text = NewText(c.design);
    EXPECT_EQ(text->GetText(), c.shown) << c.language << " " << c.design;
    EXPECT_EQ(text->GetNode()->GetComponent<LocalizedText>()->TextTag, c.tag) << c.design;
  }
  NewRun("Deutsch");
  EXPECT_EQ(LocalizedText::GetLocalizedText("storage_full"), "Speicher voll!");
  EXPECT_FALSE(LocalizedText::GetLocalizedText("absent"));
  EXPECT_EQ(LocalizedText::Data().LocalizationAudioBindings.at("hello").size(), 1u);
}

// Enabling parses the label's current text again. After the first pass that text is "Storage
// Full!", which has no colon, so the tag becomes empty and the text stays.
TEST_F(Localization, EnabledAgainAfterTheFallbackKeepsTheText) {
  NewRun("English", /*withAddress=*/false);
  Text* text = NewText("storage_full:Storage Full!");
  auto* localized = text->GetNode()->GetComponent<LocalizedText>();
  localized->SetEnabled(false);
  localized->SetEnabled(true);
  EXPECT_EQ(localized->TextTag, "");
  EXPECT_EQ(text->GetText(), "Storage Full!");
}

TEST_F(Localization, TheLoadedEventReappliesOnlyEnabledTexts) {
  CacheDataFile("Localization.json", kTable);
  NewRun("English");
  Text* shown = NewText("hello:Hi there");
  Text* hidden = NewText("hello:Hi there");
  ASSERT_EQ(shown->GetText(), "Hello");
  hidden->GetNode()->GetComponent<LocalizedText>()->SetEnabled(false);
  // The language is looked up when a text is applied, so no new run is needed. The event works
  // from the stored tag "hello", since the label now reads "Hello" and no longer carries one.
  LocalDataManager::Instance()->SaveData.CurrentLanguage = "Deutsch";
  ConfigManager::OnLocalizationTextLoaded().Invoke();
  EXPECT_EQ(shown->GetText(), "Hallo");
  EXPECT_EQ(hidden->GetText(), "Hello");
}

TEST_F(Localization, TableIsLoadedOncePerRunAndDamageGivesAnEmptyOne) {
  CacheDataFile("Localization.json", kTable);
  NewRun("English");
  ASSERT_EQ(LocalizedText::GetLocalizedText("hello"), "Hello");
  const std::string path = Utilities::SavePath() + "/Data/" +
                           Utilities::GenerateUniqueId(std::string("Localization.json")) + ".json";
  // With the file gone, a second correct answer can come from memory alone.
  ASSERT_TRUE(files::DeleteFile(path));
  EXPECT_EQ(LocalizedText::GetLocalizedText("hello"), "Hello") << "kept for the run";

  // The first text is cut-off JSON, the second is valid JSON with an array where an object is
  // needed. Both are stored with a matching digest, so it is the parsing that rejects them.
  for (const char* stored : {"{\"Languages\":", "[\"English\"]"}) {
    CacheDataFile("Localization.json", stored);
    NewRun("English");
    EXPECT_FALSE(LocalizedText::GetLocalizedText("hello")) << stored;
    EXPECT_TRUE(LocalizedText::Data().Languages.empty()) << stored;
  }
  CacheDataFile("Localization.json", kTable);
  std::string content = files::ReadFile(path).value();
  // Flipping one bit and writing past SaveJson leaves the recorded digest as it was, so it no
  // longer matches the file.
  content.back() ^= 1;
  ASSERT_TRUE(files::WriteFileAtomic(path, content));
  NewRun("English");
  EXPECT_FALSE(LocalizedText::GetLocalizedText("hello")) << "digest mismatch";
}

TEST_F(Localization, ConfigurationFilesByName) {
  NewRun("English", /*withAddress=*/false);
  LocalDataManager* manager = LocalDataManager::Instance();
  // An empty text is a present value here, unlike the absent result that an unset address gives
  // below.
  EXPECT_EQ(manager->GetConfigJson(EConfigFileName::ColoringBook), "");
  EXPECT_EQ(manager->GetConfigJson(EConfigFileName::PrecutPuzzle), "");
  EXPECT_FALSE(manager->GetConfigJson(EConfigFileName::OtherApps)) << "address unset";

  manager->SaveData.MainConfigData.OtherAppUrl = "https://127.0.0.1/apps/Other%20Apps.json";
  EXPECT_FALSE(manager->GetConfigJson(EConfigFileName::OtherApps)) << "not cached";
  // The key is made from the segment as written in the address, with %20 left undecoded.
  CacheDataFile("Other%20Apps.json", "{\"apps\":[]}");
  EXPECT_EQ(manager->GetConfigJson(EConfigFileName::OtherApps), "{\"apps\":[]}");

  // The address of the main configuration comes from this setting, not from the saved record as
  // for the other names.
  lumora::ScopedSettingOverride endpoint("CONTENT_CONFIG_URL",
                                         std::string("https://127.0.0.1:9000/content/Main.json"));
  CacheDataFile("Main.json", "{\"version\":2}");
  EXPECT_EQ(manager->GetConfigJson(EConfigFileName::MainConfig), "{\"version\":2}");
  // The text itself would still load; it is the conversion to a typed record that gives absent.
  CacheDataFile("Main.json", "not json");
  EXPECT_FALSE(manager->GetConfig<LocalizationData>(EConfigFileName::MainConfig));

  manager->SaveData.MainConfigData.VideoDataUrl = "videos.json";  // not absolute
  EXPECT_FALSE(manager->GetConfigJson(EConfigFileName::Video));
}

TEST(CachedDataFileNaming, FollowsTheCacheLayout) {
  struct Case {
    const char* url;
    const char* segment;  // null: not absolute
    const char* extension;
    const char* kind;
  };
  // The extension is the piece after the first dot, so "a.b.mp4" gives "b". It is percent-decoded,
  // turning "js%6Fn" into "json" while the segment stays encoded, and the kind is matched by case,
  // so "MP4" is Invalid.
  const Case cases[] = {
      {"https://127.0.0.1/a/clip.mp4?x=1#f", "clip.mp4", "mp4", "Video"},
      {"http://127.0.0.1/a/song.mp3", "song.mp3", "mp3", "Audio"},
      {"https://127.0.0.1/i/pic.png", "pic.png", "png", "Image"},
      {"https://127.0.0.1/data.json", "data.json", "json", "Data"},
      {"https://127.0.0.1/a.b.mp4", "a.b.mp4", "b", "Invalid"},
      {"https://127.0.0.1/x.MP4", "x.MP4", "MP4", "Invalid"},
      {"https://127.0.0.1/noext", "noext", "", "Invalid"},
      {"https://127.0.0.1/%41.js%6Fn", "%41.js%6Fn", "json", "Data"},
      {"https://127.0.0.1", "", "", "Invalid"},
      {"file:///tmp/local.json", "local.json", "json", "Data"},
      {"videos/data.json", nullptr, "", "Invalid"},
      {"", nullptr, "", "Invalid"},
  };
  for (const Case& c : cases) {
    auto segment = UrlLastSegment(c.url);
    if (!c.segment) {
      EXPECT_FALSE(segment) << c.url;
      EXPECT_FALSE(CachedDataFileOf(c.url)) << c.url;
    } else {
      EXPECT_EQ(segment, c.segment) << c.url;
    }
    EXPECT_EQ(UrlExtension(c.url), c.extension) << c.url;
    EXPECT_EQ(UrlKindName(c.url), c.kind) << c.url;
  }
  // Needed from here on because the expected directory lies below the app data directory; the
  // checks above work on the address text alone.
  lumora::test::AppStorage storage;
  auto file = CachedDataFileOf("https://127.0.0.1/config/Localization.json?v=1");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->key, Utilities::GenerateUniqueId(std::string("Localization.json")));
  EXPECT_EQ(file->directory, storage.DataDir() + "/Save/Data");
  EXPECT_EQ(file->extension, ".json");
  // A decoded extension never reaches outside the cache directory.
  EXPECT_FALSE(CachedDataFileOf("https://127.0.0.1/a.%2F..%2F..%2Fx.json"));
}

}  // namespace

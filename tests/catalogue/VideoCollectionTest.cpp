/*
 * Feeds JSON text to VideoCollection::Parse and checks the catalogue that comes back, from
 * defaults for missing members to the refusal of malformed text. The result tests as false on
 * failure and carries a message, so the tests assert it before they reach into Rhymes, which is
 * optional itself. The last test goes on to read ShownName while it switches the language of the
 * process-wide Translations object.
 */
#include "catalogue/VideoCollection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/core/Utf8.h"
#include "platform/services/text/Translations.h"

namespace {

TEST(VideoCollectionParse, MissingMembersTakeTheirDefaults) {
  // Taken before the parse, so the default upload date cannot be smaller than this. The upper
  // bound below leaves five seconds for a slow run.
  const auto before = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  // An empty object is a complete video here, because every member has a default. The unknown
  // member at the end is ignored and does not fail the parse.
  auto parsed = VideoCollection::Parse(R"({"Rhymes":[{"VideosList":[{}]},
                                           {"GroupIcon":"i.png","VideosList":[{}]}],
                                           "Unknown": 5})");
  ASSERT_TRUE(parsed) << parsed.message();
  ASSERT_TRUE(parsed->Rhymes);
  ASSERT_EQ(parsed->Rhymes->size(), 2u);
  const VideoGroup& group = (*parsed->Rhymes)[0];
  EXPECT_EQ(group.GroupName, "$Group$");
  EXPECT_FALSE(group.GroupIcon);
  EXPECT_EQ(group.GroupThumbnail, "");
  ASSERT_EQ(group.VideosList.size(), 1u);
  const VideoData& video = group.VideosList[0];
  EXPECT_EQ(video.VideoName, "$Name$");
  EXPECT_TRUE(video.isFree);
  EXPECT_FALSE(video.isFav);
  EXPECT_EQ(video.VideoUrl, "");
  EXPECT_EQ(video.ThumbnailUrl, "");
  // The parse time, in whole seconds.
  const long long uploaded = std::stoll(video.UploadDate);
  EXPECT_GE(uploaded, before);
  EXPECT_LE(uploaded, before + 5);
  EXPECT_EQ((*parsed->Rhymes)[1].GroupIcon, "i.png");
}

TEST(VideoCollectionParse, ReadsEveryMemberAsWritten) {
  auto parsed = VideoCollection::Parse(R"({"Rhymes":[{"GroupName":"Songs","GroupIcon":"g.png",
      "GroupThumbnail":"t.jpg","VideosList":[{"VideoName":"Baa Baa Black Sheep!","isFree":false,
      "UploadDate":"1700000000","ThumbnailUrl":"v.jpg","VideoUrl":"http://h/v.mp4","CaptionsUrl":"http://h/v.vtt","isFav":true}]}]})");
  ASSERT_TRUE(parsed) << parsed.message();
  const VideoGroup& group = parsed->Rhymes->at(0);
  EXPECT_EQ(group.GroupName, "Songs");
  EXPECT_EQ(group.GroupThumbnail, "t.jpg");
  const VideoData& video = group.VideosList.at(0);
  EXPECT_EQ(video.VideoName, "Baa Baa Black Sheep!");
  EXPECT_FALSE(video.isFree);
  EXPECT_EQ(video.UploadDate, "1700000000");
  EXPECT_EQ(video.ThumbnailUrl, "v.jpg");
  EXPECT_EQ(video.VideoUrl, "http://h/v.mp4");
  EXPECT_EQ(video.CaptionsUrl, "http://h/v.vtt");
  EXPECT_TRUE(video.isFav);
}

TEST(VideoCollectionParse, NullListsReadAsEmptyAndAnAbsentListAsNone) {
  auto nullRhymes = VideoCollection::Parse(R"({"Rhymes":null})");
  ASSERT_TRUE(nullRhymes);
  // A null list gives a present but empty Rhymes, while a missing one, as below, leaves the
  // optional unset. Callers can tell the two apart.
  ASSERT_TRUE(nullRhymes->Rhymes);
  EXPECT_TRUE(nullRhymes->Rhymes->empty());

  auto absent = VideoCollection::Parse("{}");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->Rhymes);
}

TEST(VideoCollectionParse, AGroupWithoutVideosIsDropped) {
  // Empty, null and absent lists alike; the groups around them keep their order.
  auto parsed = VideoCollection::Parse(R"({"Rhymes":[{"GroupName":"A","VideosList":[]},
      {"GroupName":"B","VideosList":[{}]}, {"GroupName":"C","VideosList":null},
      {"GroupName":"D"}, {"GroupName":"E","VideosList":[{},{}]}]})");
  ASSERT_TRUE(parsed) << parsed.message();
  // Of the five groups only B and E hold at least one entry, and they move up to indexes 0 and 1.
  ASSERT_EQ(parsed->Rhymes->size(), 2u);
  EXPECT_EQ(parsed->Rhymes->at(0).GroupName, "B");
  EXPECT_EQ(parsed->Rhymes->at(1).GroupName, "E");

  // Only empty groups: a catalogue with no groups, not an absent list.
  std::string many = R"({"Rhymes":[)";
  // The comma goes before every element but the first, since a trailing comma would make the text
  // invalid and the parse would fail for the wrong reason.
  for (int i = 0; i < 1000; ++i) many += std::string(i ? "," : "") + R"({"VideosList":[]})";
  auto empty = VideoCollection::Parse(many + "]}");
  ASSERT_TRUE(empty) << empty.message();
  ASSERT_TRUE(empty->Rhymes);
  EXPECT_TRUE(empty->Rhymes->empty());
}

TEST(VideoCollectionParse, ALongNameIsCutAtACharacterWithAnEllipsis) {
  // A megabyte of two-byte characters, as a video's and as a group's name.
  std::string name;
  while (name.size() < 1024 * 1024) name += "\xC3\xA9t\xC3\xA9 ";
  // Both names get the same text, so that the loop below can hold each of them to the same
  // expectations.
  const std::string text = R"({"Rhymes":[{"GroupName":")" + name + R"(","VideosList":[)" +
                           R"({"VideoName":")" + name + R"(","VideoUrl":"http://h/v.mp4"}]}]})";
  auto parsed = VideoCollection::Parse(text);
  ASSERT_TRUE(parsed) << parsed.message();
  const VideoGroup& group = parsed->Rhymes->at(0);
  for (const std::string* cut : {&group.GroupName, &group.VideosList.at(0).VideoName}) {
    // The limit in characters, the ellipsis included.
    EXPECT_EQ(lumora::utf8::PrefixBytes(*cut, VideoCollection::kMaxTextChars), cut->size());
    // With the check before it, this pins the length exactly: the whole name fits in kMaxTextChars
    // characters but not in one fewer.
    EXPECT_LT(lumora::utf8::PrefixBytes(*cut, VideoCollection::kMaxTextChars - 1), cut->size());
    EXPECT_EQ(*cut, lumora::utf8::Truncate(name, VideoCollection::kMaxTextChars));
    EXPECT_TRUE(cut->ends_with("\xE2\x80\xA6")) << "no ellipsis";
    // The ellipsis is one character but three bytes in UTF-8, so dropping three bytes leaves the
    // part that was kept, which must be an unchanged start of the original.
    EXPECT_EQ(cut->substr(0, cut->size() - 3), name.substr(0, cut->size() - 3));
  }
  // Addresses are identities, never cut; a name at the limit stays whole.
  EXPECT_EQ(group.VideosList.at(0).VideoUrl, "http://h/v.mp4");
  // Plain ASCII, so bytes and characters agree and the name is exactly as long as the limit
  // allows.
  const std::string atLimit(VideoCollection::kMaxTextChars, 'a');
  auto whole = VideoCollection::Parse(R"({"Rhymes":[{"GroupName":")" + atLimit +
                                      R"(","VideosList":[{}]}]})");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->Rhymes->at(0).GroupName, atLimit);
}

TEST(VideoCollectionParse, TextThatIsNotACatalogueFails) {
  // A wrong type fails the whole parse at whatever depth it stands, as the text "yes" for isFree
  // does. The last case is text that breaks off in the middle of a list.
  for (const char* text :
       {"", "not json", "[1,2]", R"({"Rhymes":"many"})", R"({"Rhymes":[5]})",
        R"({"Rhymes":[{"VideosList":{}}]})", R"({"Rhymes":[{"VideosList":[{"isFree":"yes"}]}]})",
        R"({"Rhymes":[{"GroupName":{}}]})", R"({"Rhymes":[)"}) {
    EXPECT_FALSE(VideoCollection::Parse(text)) << text;
  }
}

TEST(VideoCollectionParse, ADateWrittenAsAWholeNumberReadsAsItsDecimalText) {
  // The second date is the largest unsigned 64-bit number. It does not fit a signed 64-bit integer
  // and would lose digits in a double, so its exact text shows that neither lies on the way.
  auto parsed = VideoCollection::Parse(
      R"({"Rhymes":[{"VideosList":[{"UploadDate":1700000000},{"UploadDate":18446744073709551615}]}]})");
  ASSERT_TRUE(parsed) << parsed.message();
  EXPECT_EQ(parsed->Rhymes->at(0).VideosList.at(0).UploadDate, "1700000000");
  EXPECT_EQ(parsed->Rhymes->at(0).VideosList.at(1).UploadDate, "18446744073709551615");
  EXPECT_FALSE(VideoCollection::Parse(R"({"Rhymes":[{"VideosList":[{"UploadDate":1.5}]}]})"));
}

TEST(VideoCollectionParse, ARepeatedMemberTakesItsLastValue) {
  // The later null also counts as a value: it clears the icon that i.png had set, just as B
  // replaces A.
  auto parsed = VideoCollection::Parse(
      R"({"Rhymes":[{"GroupName":"A","GroupIcon":"i.png","GroupName":"B","GroupIcon":null,
                     "VideosList":[{}]}]})");
  ASSERT_TRUE(parsed) << parsed.message();
  EXPECT_EQ(parsed->Rhymes->at(0).GroupName, "B");
  EXPECT_FALSE(parsed->Rhymes->at(0).GroupIcon);
}

TEST(VideoCollectionParse, TheWholeTextMustBeJsonEvenWhereNothingIsRead) {
  // The last text is not a raw string, so \xff becomes a real byte, one that cannot occur in valid
  // UTF-8. In a raw string it would be a backslash and three letters.
  for (const char* text : {R"({"Rhymes":[],"Unknown":[1,2,]})", R"({"Rhymes":[]} trailing)",
                           R"({"Rhymes":[],"Unknown":tru})", "{\"Rhymes\":[],\"Bad\":\"\xff\"}"}) {
    EXPECT_FALSE(VideoCollection::Parse(text)) << text;
  }
}

}  // namespace

// Titles per language: the app's language picks one, a region or a bare language matches,
// and anything missing or malformed falls back to the default name.
TEST(VideoCollectionParse, TitlesPerLanguageFollowTheAppsLanguageAndFallBack) {
  // The malformed titles here are a number for "de", an empty text for "fr" and a list in place of
  // the object. Unlike a wrong type in the plain members, none of them fails the parse.
  auto parsed = VideoCollection::Parse(R"({"Rhymes":[
    {"GroupName":"Songs","GroupNameByLanguage":{"es":"Canciones","pt-BR":"Músicas","de":7},
     "VideosList":[
       {"VideoName":"Twinkle","VideoNameByLanguage":{"es-MX":"Estrellita","fr":"","it":"Stellina"}},
       {"VideoName":"Plain"},
       {"VideoName":"Odd","VideoNameByLanguage":["es","Raro"]}]}]})");
  ASSERT_TRUE(parsed) << parsed.message();
  const VideoGroup& group = parsed->Rhymes->at(0);
  const auto& videos = group.VideosList;
  lumora::text::Translations& translations = lumora::text::Translations::Global();
  translations.LoadFrom(std::string(LUMORA_BUILD_DIR) + "/locale");
  struct Case {
    const char* language;
    const char* group;
    const char* first;
  };
  // With "es" the group matches exactly and the video through es-MX. With "pt_BR" the underscore
  // still finds pt-BR for the group, while the video has no Portuguese title and shows its
  // default.
  const Case cases[] = {{"en", "Songs", "Twinkle"},     {"es", "Canciones", "Estrellita"},
                        {"pt_BR", "Músicas", "Twinkle"}, {"de", "Songs", "Twinkle"},
                        {"fr", "Songs", "Twinkle"},      {"it", "Songs", "Stellina"}};
  for (const Case& c : cases) {
    // The names are parsed once and ShownName is asked again after each choice, so the language is
    // looked up at the call and not fixed by Parse.
    translations.Choose(c.language);
    SCOPED_TRACE(c.language);
    EXPECT_EQ(group.ShownName(), c.group);
    EXPECT_EQ(videos[0].ShownName(), c.first);
    EXPECT_EQ(videos[1].ShownName(), "Plain");
    EXPECT_EQ(videos[2].ShownName(), "Odd");
    EXPECT_EQ(videos[0].VideoName, "Twinkle") << "the name that keys favourites stays";
  }
  // The language is shared by the whole process, so the last choice of the loop must not carry
  // over into later tests.
  translations.Choose({});
}

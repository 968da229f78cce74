/*
 * Pins how records map to JSON. A record lists its members by name in Fields, and both
 * json::ParseRecord and json::Dump work from that list. Reading is lenient about members: one that
 * is missing or does not fit keeps its default, and only text that is not a JSON object fails as a
 * whole. Writing is exact, down to member order.
 */
#include "platform/services/json/JsonRecord.h"

#include <gtest/gtest.h>

namespace lumora {
namespace {

struct Inner {
  bool Flag = true;
  int Count = 0;
  // Not const, because the same list serves reading, which has to assign to the members, as well
  // as writing.
  template <typename V>
  void Fields(V& v) {
    v("Flag", Flag);
    v("Count", Count);
  }
};

enum class Layer { Sound = 0, Music = 1 };

// Defaults such as 7, -1 and Music differ from zero, so a member that kept its default can be told
// from one that was reset.
struct Record {
  std::string Name = "default";
  int Number = 7;
  float Ratio = 0.5f;
  std::int64_t Big = -1;
  std::vector<std::string> Tags = {"a"};
  Inner Nested;
  std::vector<Inner> Items;
  Layer Kind = Layer::Music;
  std::map<std::string, int> Scores;
  template <typename V>
  void Fields(V& v) {
    v("Name", Name);
    v("Number", Number);
    v("Ratio", Ratio);
    v("Big", Big);
    v("Tags", Tags);
    v("Nested", Nested);
    v("Items", Items);
    v("Kind", Kind);
    v("Scores", Scores);
  }
};

TEST(JsonRecord, MissingNullAndWrongTypedMembersKeepTheirDefaults) {
  struct Case {
    const char* text;
    const char* why;
  };
  // Values are not converted or rounded: "7" is not taken as 7, 2.5 is not cut to 2, and
  // 99999999999 is not clamped or wrapped to fit an int.
  const Case cases[] = {
      {R"({})", "all missing"},
      {R"({"Name": null, "Number": null, "Tags": null, "Nested": null, "Kind": null})", "nulls"},
      {R"({"Name": 5, "Number": "7", "Ratio": "x", "Big": true, "Tags": "a", "Nested": [],
           "Items": {}, "Kind": "Music"})",
       "wrong types"},
      {R"({"Number": 2.5, "Big": 1e300})", "fractions and out of range"},
      {R"({"Number": 99999999999})", "too big for 32 bits"},
  };
  for (const Case& c : cases) {
    auto parsed = json::ParseRecord<Record>(c.text);
    ASSERT_TRUE(parsed) << c.why;
    const Record& r = *parsed;
    EXPECT_EQ(r.Name, "default") << c.why;
    EXPECT_EQ(r.Number, 7) << c.why;
    EXPECT_FLOAT_EQ(r.Ratio, 0.5f) << c.why;
    EXPECT_EQ(r.Big, -1) << c.why;
    EXPECT_EQ(r.Tags, std::vector<std::string>{"a"}) << c.why;
    EXPECT_TRUE(r.Nested.Flag) << c.why;
    EXPECT_TRUE(r.Items.empty()) << c.why;
    EXPECT_EQ(r.Kind, Layer::Music) << c.why;
  }
}

TEST(JsonRecord, ReadsPresentMembersAndSkipsBadArrayElements) {
  // 3.0 is whole and so fits an int. Bad elements are dropped, not replaced by defaults: the 5 in
  // Items goes, and the third element becomes Items[1].
  auto parsed = json::ParseRecord<Record>(R"({"Name": "x", "Number": 3.0, "Ratio": 2,
      "Big": 12345678901, "Tags": ["p", 1, null, "q"], "Nested": {"Count": 4, "Flag": "no"},
      "Items": [{"Count": 1}, 5, {"Flag": false}], "Kind": 0, "Unknown": [1],
      "Scores": {"b": 2, "a": 1, "bad": "x"}})");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->Name, "x");
  EXPECT_EQ(parsed->Number, 3);
  EXPECT_FLOAT_EQ(parsed->Ratio, 2.0f);
  EXPECT_EQ(parsed->Big, 12345678901);
  EXPECT_EQ(parsed->Tags, (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(parsed->Nested.Count, 4);
  EXPECT_TRUE(parsed->Nested.Flag);
  ASSERT_EQ(parsed->Items.size(), 2u);
  EXPECT_EQ(parsed->Items[0].Count, 1);
  EXPECT_FALSE(parsed->Items[1].Flag);
  EXPECT_EQ(parsed->Kind, Layer::Sound);
  EXPECT_EQ(parsed->Scores, (std::map<std::string, int>{{"a", 1}, {"b", 2}}));
}

TEST(JsonRecord, OnlyTextThatIsNotAnObjectFails) {
  for (const char* bad : {"", "{", "[1]", "\"text\"", "{\"a\":1}}"}) {
    EXPECT_FALSE(json::ParseRecord<Record>(bad)) << bad;
  }
}

TEST(JsonRecord, WritesDeclarationOrderWithoutIndentationAndRoundTrips) {
  Record r;
  r.Name = "z\"q";
  r.Items = {Inner{false, 2}};
  // Must be written as 0.1, which reads back as the same float, not with the extra digits of the
  // value widened to double.
  r.Ratio = 0.1f;
  r.Scores = {{"x", 3}};
  const std::string text = json::Dump(r);
  EXPECT_EQ(text, R"({"Name":"z\"q","Number":7,"Ratio":0.1,"Big":-1,"Tags":["a"],)"
                  R"("Nested":{"Flag":true,"Count":0},"Items":[{"Flag":false,"Count":2}],)"
                  R"("Kind":1,"Scores":{"x":3}})");
  auto back = json::ParseRecord<Record>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Ratio, 0.1f);
  // Comparing the dumps covers each listed member at once, since Record has no equality operator.
  EXPECT_EQ(json::Dump(*back), text);

  // JSON has no NaN. The null written in its place would read back as the default, 0.5.
  r.Ratio = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(json::Dump(r).find(R"("Ratio":null)"), std::string::npos);
}

}  // namespace
}  // namespace lumora

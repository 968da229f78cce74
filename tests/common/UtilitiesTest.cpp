/*
 * Pins down the edge cases of the Utilities helpers: parsing, rounding, CSV conversion, file
 * names, list helpers and emptying a directory. The calls are static and independent, so the tests
 * need no shared setup; only the directory test touches the disk, inside a temporary directory.
 */
#include "common/Utilities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "support/TempDir.h"

namespace {

TEST(Utilities, NumberParsingAndRounding) {
  EXPECT_EQ(Utilities::ToInt(" 42 "), 42);
  EXPECT_EQ(Utilities::ToInt("-7"), -7);
  for (const char* bad : {"", "4x", "99999999999", "1.5"})
    EXPECT_EQ(Utilities::ToInt(bad), 0);
  // 4000000000 exceeds a signed 32-bit int but fits an unsigned one; the second argument is what
  // comes back when parsing fails, as for "-1" below.
  EXPECT_EQ(Utilities::TryParseConvinience("4000000000", 9), 4000000000u);
  EXPECT_EQ(Utilities::TryParseConvinience("-1", 9), 9u);
  // Runs of digits are collected and the minus sign is ignored, so "-7" gives 7. A run too large
  // for int is left out, as the next check shows.
  EXPECT_EQ(Utilities::GetIntFromString("a12b-7c"), (std::vector<int>{12, 7}));
  EXPECT_EQ(Utilities::GetIntFromString("v1.99999999999.3"), (std::vector<int>{1, 3}));
  EXPECT_EQ(Utilities::GetIntFromString(""), std::vector<int>{});
  EXPECT_DOUBLE_EQ(Utilities::RoundTo(2.5, 0), 2);
  EXPECT_DOUBLE_EQ(Utilities::RoundTo(3.5, 0), 4);
  // 0.125 is exact in binary, so this is a true tie and goes to the even digit: 0.12, not 0.13.
  EXPECT_DOUBLE_EQ(Utilities::RoundTo(0.125, 2), 0.12);
  EXPECT_DOUBLE_EQ(Utilities::RoundTo(1.23456, 3), 1.235);
  EXPECT_FLOAT_EQ(Utilities::Fraction(200, 15), 30);
  EXPECT_FLOAT_EQ(Utilities::LimitToRange(5, 10, 0), 10) << "the minimum is tested first";
  EXPECT_TRUE(Utilities::DifferenceCompare(1.0f, 1.05f, 0.1f));
  EXPECT_FALSE(Utilities::DifferenceCompare(1.0f, 1.1f, 0.1f));
  for (int i = 0; i < 100; ++i) {
    // The second argument is the reach upwards and the third the reach downwards: 10 - 3 = 7 to 10
    // + 2 = 12.
    float v = Utilities::GetRandomNumberAround(10, 2, 3);
    EXPECT_GE(v, 7);
    EXPECT_LE(v, 12);
  }
}

TEST(Utilities, GetJsonFromCSV) {
  // One input covers several rules: the blank line is skipped, "05" becomes the number 5 because
  // JSON forbids leading zeros, the surplus third field is dropped and the trailing \r\n adds
  // nothing.
  auto json = Utilities::GetJsonFromCSV(std::string("name,age\nTom,5\n\nAnn,05,extra\r\n"));
  ASSERT_TRUE(json.has_value());
  auto parsed = nlohmann::json::parse(*json);
  EXPECT_EQ(parsed, nlohmann::json::parse(R"([{"name":"Tom","age":5},{"name":"Ann","age":5}])"));
  EXPECT_NE(json->find("\n  "), std::string::npos) << "indented";
  EXPECT_FALSE(Utilities::GetJsonFromCSV(std::nullopt).has_value());
  EXPECT_FALSE(Utilities::GetJsonFromCSV(std::string("a\nsay \"hi\"\n")).has_value())
      << "quotes inside fields are not escaped, so the result does not parse";
  EXPECT_EQ(nlohmann::json::parse(*Utilities::GetJsonFromCSV(std::string("a,b\n"))),
            nlohmann::json::array());
}

TEST(Utilities, GetFileNameZipNextOfToEnum) {
  // The name starts after the last slash and ends at the first dot, so "Baby.Shark.mp4" gives
  // "Baby".
  EXPECT_EQ(Utilities::GetFileName("https://cdn.example/videos/Baby.Shark.mp4?v=3"), "Baby");
  EXPECT_EQ(Utilities::GetFileName(""), "");
  EXPECT_EQ(Utilities::GetFileName("relative/path.mp4"), "");
  EXPECT_EQ(Utilities::GetFileName("http://host"), "");

  // Zip stops at the shorter list, so the 3 has no partner and yields nothing.
  auto sums = Utilities::Zip(std::vector<int>{1, 2, 3}, std::vector<int>{10, 20},
                             [](int a, int b) { return a + b; });
  EXPECT_EQ(sums, (std::vector<int>{11, 22}));
  const std::vector<int> list = {1, 2, 3};
  EXPECT_EQ(Utilities::NextOf(list, 3), 1);
  EXPECT_EQ(Utilities::NextOf(list, 1), 2);
  EXPECT_FALSE(Utilities::NextOf(std::vector<int>{}, 1).has_value());
}

TEST(Utilities, EmptyDeletesContentsButKeepsTheDirectory) {
  lumora::test::TempDir dir;
  auto root = std::filesystem::path(dir.Path());
  std::filesystem::create_directories(root / "sub" / "deeper");
  std::ofstream(root / "a.txt") << "x";
  std::ofstream(root / "sub" / "deeper" / "b.txt") << "y";
  ASSERT_TRUE(Utilities::Empty(root.string()).ok());
  EXPECT_TRUE(std::filesystem::is_directory(root));
  EXPECT_TRUE(std::filesystem::is_empty(root));
  EXPECT_FALSE(Utilities::Empty((root / "missing").string()).ok());
}

}  // namespace

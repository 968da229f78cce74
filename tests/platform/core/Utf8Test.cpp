#include "platform/core/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using lumora::utf8::PrefixBytes;
using lumora::utf8::Truncate;

TEST(Utf8Truncate, CutsBetweenCharactersAndEndsInAnEllipsis) {
  struct Case {
    std::string text;
    size_t maxChars;
    std::string expected;
  };
  const std::string e = "\xE2\x80\xA6";
  const Case cases[] = {
      {"abc", 3, "abc"},
      {"abcd", 3, "ab" + e},
      {"", 0, ""},
      {"abc", 0, ""},
      // Two-, three- and four-byte characters are never split.
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\xC3\xA9\xC3\xA9"},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9\xC3\xA9" + e},
      {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 2, "\xE6\x97\xA5" + e},
      {"\xF0\x9F\x90\xB1\xF0\x9F\x90\xB6\xF0\x9F\x90\xAD", 2, "\xF0\x9F\x90\xB1" + e},
      // More bytes than the limit but no more characters: kept whole.
      {"\xF0\x9F\x90\xB1\xF0\x9F\x90\xB6", 2, "\xF0\x9F\x90\xB1\xF0\x9F\x90\xB6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + std::to_string(c.maxChars));
    EXPECT_EQ(Truncate(c.text, c.maxChars), c.expected);
  }
}

TEST(Utf8Truncate, AMegabyteTextBecomesTheLimitInCharacters) {
  std::string text;
  for (int i = 0; i < 350000; ++i) text += "\xC3\xA9";  // 700 KB of two-byte characters
  const std::string cut = Truncate(text, 300);
  EXPECT_EQ(cut.size(), 299u * 2 + 3);
  EXPECT_EQ(PrefixBytes(cut, 1000), cut.size());
  // A stray continuation byte at the start never makes a cut inside a character.
  EXPECT_EQ(PrefixBytes("\x80\xC3\xA9z", 1), 3u);
}

}  // namespace

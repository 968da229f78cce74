/*
 * Checks that lower-casing and prefix matching fold A to Z and leave other bytes alone.
 */
#include "platform/core/Ascii.h"

#include <gtest/gtest.h>

#include <clocale>

namespace lumora::ascii {
namespace {

TEST(Ascii, FoldsOnlyTheLatinCapitalsWhateverTheLocale) {
  // A locale whose tolower() would touch bytes above 0x7f must change nothing here.
  const char* before = std::setlocale(LC_CTYPE, nullptr);
  // The returned name may be overwritten by a later setlocale call, so it is copied before the
  // switch.
  const std::string saved = before ? before : "C";
  std::setlocale(LC_CTYPE, "C.UTF-8");
  // @ and [ sit just outside A to Z, and ` and { just outside a to z, so a range check off by one
  // fails here.
  EXPECT_EQ(ToLower("HTTPS://Host.Example/A_Z@[`{"), "https://host.example/a_z@[`{");
  EXPECT_EQ(ToLower("\xC3\x84\xC3\x96 \xC4\xB0"), "\xC3\x84\xC3\x96 \xC4\xB0");
  EXPECT_EQ(ToLower(""), "");
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Ascii, StartsWithIgnoreCaseFoldsBothSides) {
  struct Case {
    const char* text;
    const char* prefix;
    bool expected;
  } cases[] = {
      {"HTTP://a", "http://", true},
      {"http://a", "HTTP://", true},
      {"https", "https://", false},
      {"ftp://a", "http://", false},
      {"", "", true},
      {"x", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.prefix);
    EXPECT_EQ(StartsWithIgnoreCase(c.text, c.prefix), c.expected);
  }
}

}  // namespace
}  // namespace lumora::ascii

/*
 * Runs a table of addresses through the scheme functions, checking the length, the scheme text and
 * the HTTP test for each.
 */
#include "platform/core/Url.h"

#include <gtest/gtest.h>

#include <string>

namespace lumora::url {
namespace {

TEST(Url, SchemeAndHttpOfEveryKindOfAddress) {
  struct Case {
    const char* url;
    size_t schemeLength;
    const char* scheme;
    bool http;
  } cases[] = {
      {"http://127.0.0.1/a.mp4", 4, "http", true},
      {"HTTPS://Example.org/", 5, "https", true},
      {"hTtP://x", 4, "http", true},
      {"file:///home/a.mp4", 4, "file", false},
      {"itms-apps://app/1", 9, "itms-apps", false},
      {"svn+ssh://h/r", 7, "svn+ssh", false},
      {"market:details?id=x", 6, "market", false},
      {"/home/a.mp4", 0, "", false},
      {"C:\\videos", 1, "c", false},  // a drive letter reads as a scheme, as in any URL parser
      {"1abc://x", 0, "", false},
      {"-x:y", 0, "", false},
      {"http//no-colon", 0, "", false},
      {"https:", 5, "https", false},
      {"", 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(SchemeLength(c.url), c.schemeLength);
    // The scheme comes back in lower case, so "HTTPS" compares equal to "https".
    EXPECT_EQ(Scheme(c.url), c.scheme);
    EXPECT_EQ(IsHttp(c.url), c.http);
  }
  // This compiles only while both functions are constexpr.
  static_assert(IsHttp("http://x") && SchemeLength("ftp://x") == 3);
}

}  // namespace
}  // namespace lumora::url

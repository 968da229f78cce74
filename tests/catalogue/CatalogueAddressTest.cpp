/*
 * Checks how the relative addresses in a catalogue become full ones, first through ResolveAddress
 * alone and then through a parsed VideoCollection. A table feeds pairs of address and base to the
 * function. The second test parses a small catalogue, resolves it in place and reads the address
 * fields back, so resolving is a step of its own that follows a successful parse.
 */
#include <gtest/gtest.h>

#include "catalogue/VideoCollection.h"

namespace {

TEST(CatalogueAddress, RelativeAddressesResolveAgainstTheCatalogues) {
  // A relative address replaces the last path segment of the base once its query and fragment are
  // gone, so videoData.json?v=3#x gives way to videos/a.mp4. A leading slash keeps the scheme and
  // host, and a leading // keeps just the scheme.
  struct Case {
    const char* address;
    const char* base;
    const char* expected;
  } cases[] = {
      {"videos/a.mp4", "https://cdn.example/lumora/videoData.json", "https://cdn.example/lumora/videos/a.mp4"},
      {"videos/a.mp4", "https://cdn.example/lumora/videoData.json?v=3#x", "https://cdn.example/lumora/videos/a.mp4"},
      {"/other/b.jpg", "https://cdn.example/lumora/videoData.json", "https://cdn.example/other/b.jpg"},
      {"//img.example/c.png", "https://cdn.example/lumora/videoData.json", "https://img.example/c.png"},
      {"videos/a.mp4", "http://host:8080", "http://host:8080/videos/a.mp4"},
      {"videos/a.mp4", "file:///home/me/Videos/Lumora/videoData.json", "file:///home/me/Videos/Lumora/videos/a.mp4"},
      // Absolute addresses, empty ones, and everything under a base that is no address stay.
      {"https://elsewhere.example/d.mp4", "https://cdn.example/videoData.json", "https://elsewhere.example/d.mp4"},
      {"", "https://cdn.example/videoData.json", ""},
      {"videos/a.mp4", "", "videos/a.mp4"},
      {"videos/a.mp4", "videoData.json", "videos/a.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address) + " against " + c.base);
    EXPECT_EQ(ResolveAddress(c.address, c.base), c.expected);
  }
}

TEST(CatalogueAddress, EveryAddressOfACatalogueIsResolvedAndTheIdentityFollows) {
  auto parsed = VideoCollection::Parse(R"({"Rhymes": [
    {"GroupName": "G", "GroupIcon": "groups/i.png", "GroupThumbnail": "groups/t.jpg",
     "VideosList": [{"VideoUrl": "videos/v.mp4", "ThumbnailUrl": "thumbnails/v.jpg"}]},
    {"GroupName": "No icon", "VideosList": [{"VideoUrl": "videos/w.mp4"}]}]})");
  ASSERT_TRUE(parsed) << parsed.message();
  parsed->ResolveAddresses("https://cdn.example/l/videoData.json");
  const auto& groups = *parsed->Rhymes;
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(*groups[0].GroupIcon, "https://cdn.example/l/groups/i.png");
  EXPECT_EQ(groups[0].GroupThumbnail, "https://cdn.example/l/groups/t.jpg");
  EXPECT_EQ(groups[0].VideosList[0].VideoUrl, "https://cdn.example/l/videos/v.mp4");
  EXPECT_EQ(groups[0].VideosList[0].ThumbnailUrl, "https://cdn.example/l/thumbnails/v.jpg");
  // What was missing must stay missing: joined to the base, an absent picture would become an
  // address that looks real.
  EXPECT_FALSE(groups[1].GroupIcon.has_value());
  EXPECT_EQ(groups[1].GroupThumbnail, "");
}

}  // namespace

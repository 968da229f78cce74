// How the parents' page writes sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "playback/OfflineGroups.h"

namespace {

// The cases stand on both sides of each switch. Units are decimal, and one decimal is kept until
// rounding would reach 10 (9,949,999 against 9,950,000). 999,500,000 would round to 1000 MB, so it
// moves up to 1.0 GB.
TEST(OfflineGroupsSizeText, ReadsAsTheDeviceCountsWithOneDecimalForSmallFigures) {
  struct Case {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 MB"},
      {1, "< 0.1 MB"},
      {49'999, "< 0.1 MB"},
      {50'000, "0.1 MB"},
      {196'608, "0.2 MB"},
      {4'200'000, "4.2 MB"},
      {9'949'999, "9.9 MB"},
      {9'950'000, "10 MB"},
      {312'000'000, "312 MB"},
      {999'499'999, "999 MB"},
      {999'500'000, "1.0 GB"},
      {1'400'000'000, "1.4 GB"},
      {9'950'000'000, "10 GB"},
      {123'456'789'012, "123 GB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(OfflineGroups::SizeText(c.bytes), c.text);
  }
}

}  // namespace

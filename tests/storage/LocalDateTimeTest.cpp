/*
 * Checks how a moment is turned into text and back, and that the current time follows the system
 * clock. A moment is a count of UTC ticks, so the time zone matters only when text is written or
 * when it is read without an offset. The tests therefore switch the zone for a limited scope and
 * compare moments, not texts, after parsing.
 */
#include "storage/LocalDateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "support/ScopedTimeZone.h"

namespace {

using lumora::test::ScopedTimeZone;

constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";

// Falls back to the unset date on bad text, so the failure is reported without reading an empty
// optional.
LocalDateTime Utc(const char* text) {
  auto parsed = LocalDateTime::ParseRoundTrip(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(LocalDateTime::Unset());
}

TEST(LocalDateTimeText, WritesLocalTimeWithSevenDigitsAndTheOffsetInForce) {
  struct Case {
    const char* zone;
    const char* utc;
    const char* written;
  };
  // The cases cover winter and summer offsets, a local date that falls in the previous year, a
  // half-hour zone and the first tick after the unset date, which must still be written in full.
  const Case cases[] = {
      {kBerlin, "2026-12-23T06:14:01.1234567Z", "2026-12-23T07:14:01.1234567+01:00"},
      {kBerlin, "2026-07-01T00:00:00Z", "2026-07-01T02:00:00.0000000+02:00"},
      {kNewYork, "2027-01-01T03:00:00.5Z", "2026-12-31T22:00:00.5000000-05:00"},
      {"UTC0", "0001-01-01T00:00:00.0000001Z", "0001-01-01T00:00:00.0000001+00:00"},
      {"IST-5:30", "2026-01-01T00:00:00Z", "2026-01-01T05:30:00.0000000+05:30"},
  };
  for (const Case& c : cases) {
    ScopedTimeZone zone(c.zone);
    const LocalDateTime moment = Utc(c.utc);
    EXPECT_EQ(moment.ToRoundTripText(), c.written) << c.zone << " " << c.utc;
    EXPECT_EQ(LocalDateTime::ParseRoundTrip(c.written), moment) << c.written;
  }
  // The unset date is written without fraction or offset, and reading it must not shift it by the
  // local zone.
  EXPECT_EQ(LocalDateTime::Unset().ToRoundTripText(), "0001-01-01T00:00:00");
  EXPECT_EQ(LocalDateTime::ParseRoundTrip("0001-01-01T00:00:00"), LocalDateTime::Unset());
}

// Each text names 06:14:01.5 UTC, for instance 11:44:01.5 at +05:30. In .50000009 the eighth
// decimal is finer than a tick and is dropped.
TEST(LocalDateTimeText, ReadsOtherOffsetsAndShorterForms) {
  ScopedTimeZone zone(kBerlin);
  const LocalDateTime expected = Utc("2026-12-23T06:14:01.5Z");
  for (const char* text : {"2026-12-23T06:14:01.5Z", "2026-12-23T06:14:01.5000000+00:00",
                           "2026-12-23T11:44:01.5+05:30", "2026-12-23T11:44:01.5+0530",
                           "2026-12-23T01:14:01.50000009-05:00",
                           "2026-12-23T07:14:01.5" /* no offset: local time */}) {
    EXPECT_EQ(LocalDateTime::ParseRoundTrip(text), expected) << text;
  }
  EXPECT_EQ(LocalDateTime::ParseRoundTrip("2026-12-23T07:14:01+01"), Utc("2026-12-23T06:14:01Z"));
}

// Covers impossible dates, hour 24, a dot without digits, a one-digit offset and a short year.
// Trailing characters count too: the whole text has to match.
TEST(LocalDateTimeText, RejectsTextThatIsNotADateTime) {
  for (const char* bad :
       {"", "x", "2026-13-01T00:00:00", "2026-02-30T00:00:00", "2026-12-23 07:14:01",
        "2026-12-23T24:00:00", "2026-12-23T07:14:01.", "2026-12-23T07:14:01+1",
        "2026-12-23T07:14:01+01:00x", "2026-12-23T07:14:01Zx", "26-12-23T07:14:01"}) {
    EXPECT_FALSE(LocalDateTime::ParseRoundTrip(bad)) << bad;
  }
}

TEST(LocalDateTimeNow, FollowsTheSystemClockWithoutAVirtualEngine) {
  // std::time may read the coarse clock, a tick behind the one Now() reads; compare with
  // the precise clock on both sides.
  const auto Seconds = [] {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
  const auto before = Seconds();
  const LocalDateTime now = LocalDateTime::Now();
  const auto after = Seconds();
  // Dividing drops the fraction of a second, so equality with either bound is allowed.
  EXPECT_GE(now.utcTicks / LocalDateTime::kTicksPerSecond, before);
  EXPECT_LE(now.utcTicks / LocalDateTime::kTicksPerSecond, after);
}

}  // namespace

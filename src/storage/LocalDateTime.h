// LocalDateTime: a moment as the save record keeps it, with its text in the ISO 8601
// round-trip form: local date and time, seven fractional digits and the local UTC offset
// ("2026-12-23T07:14:01.1234567+01:00"). The unset value, midnight of 1 January of the
// year 1, is written "0001-01-01T00:00:00". Parsing accepts 0 to 7 (or more, cut to 7)
// fractional digits, any offset ("Z", "+01:00", "-0530") and no offset (taken as local
// time).
//
// Now() follows the engine's clock: with a virtual clock it is the wall-clock time of the
// run's first reading plus the app time since, so tests move dates by advancing frames.
// Main thread; the time zone is the process's (TZ).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct LocalDateTime {
  static constexpr std::int64_t kTicksPerSecond = 10'000'000;

  // 100-nanosecond ticks since 1970-01-01T00:00:00 UTC; meaningless when unset.
  std::int64_t utcTicks = 0;
  bool unset = true;

  static LocalDateTime Unset() { return {}; }
  static LocalDateTime FromUtcTicks(std::int64_t ticks) { return {ticks, false}; }
  static LocalDateTime Now();

  bool IsUnset() const { return unset; }
  // This moment plus `seconds`, to the nearest tick. Unset stays unset.
  LocalDateTime AddSeconds(double seconds) const;
  // Ticks of the local wall-clock reading (UTC ticks plus the offset in force then).
  std::int64_t LocalTicks() const;

  std::string ToRoundTripText() const;
  static std::optional<LocalDateTime> ParseRoundTrip(std::string_view text);

  bool operator==(const LocalDateTime&) const = default;
};

// The local UTC offset, in seconds, in force at `unixSeconds`.
std::int32_t LocalUtcOffsetSeconds(std::int64_t unixSeconds);

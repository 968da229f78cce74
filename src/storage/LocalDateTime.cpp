/*
 * Turns moments into local ISO 8601 text and back, and supplies the current time from either the
 * system clock or the engine's virtual one. Everything is held as UTC ticks; the local offset is
 * looked up only when a local reading is needed, so a change of time zone alters the text but not
 * the moment. Writing adds the offset and splits the result into day and time of day, while
 * parsing does the reverse through small cursor helpers. Both directions divide with rounding
 * down, so moments before 1970 fall in the right second and day.
 */
#include "storage/LocalDateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/runtime/Engine.h"

namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr std::int64_t kTicksPerDay = 86'400 * LocalDateTime::kTicksPerSecond;

// Rounds toward negative infinity, where plain division cuts toward zero. One tick before 1970, -1
// / 10,000,000, gives -1 here rather than 0, so it belongs to the last second of 1969.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int64_t SystemNowTicks() {
  using namespace std::chrono;
  return duration_cast<duration<std::int64_t, std::ratio<1, LocalDateTime::kTicksPerSecond>>>(
             system_clock::now().time_since_epoch())
      .count();
}

// Reads exactly `count` digits at `pos`.
bool Digits(std::string_view text, size_t& pos, size_t count, int& out) {
  // On failure `pos` stays where it was, but `out` may hold a partial number, so callers must use
  // it only after success.
  if (pos + count > text.size()) return false;
  out = 0;
  for (size_t i = 0; i < count; ++i) {
    const char c = text[pos + i];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += count;
  return true;
}

bool Expect(std::string_view text, size_t& pos, char c) {
  if (pos >= text.size() || text[pos] != c) return false;
  ++pos;
  return true;
}

}  // namespace

// The C library supplies the offset, daylight saving included, as seconds east of UTC. A time it
// cannot convert counts as offset 0, that is, as UTC.
std::int32_t LocalUtcOffsetSeconds(std::int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  return static_cast<std::int32_t>(local.tm_gmtoff);
}

LocalDateTime LocalDateTime::Now() {
  lumora::Engine* engine = lumora::Engine::Current();
  if (!engine || engine->GetClockKind() != lumora::ClockKind::Virtual)
    return FromUtcTicks(SystemNowTicks());
  // One wall-clock reading per run; app time moves the date from there.
  static std::uint64_t generation = 0;
  static std::int64_t baseTicks = 0;
  const auto appTicks =
      static_cast<std::int64_t>(std::llround(engine->UnscaledTime() * kTicksPerSecond));
  // A new engine generation takes a new base, so a later run does not continue the dates of an
  // earlier one. Subtracting the app time already elapsed makes the first reading equal the system
  // clock: read first at app second 3 and again at 5, the second result is exactly 2 seconds
  // later.
  if (generation != lumora::Engine::Generation()) {
    generation = lumora::Engine::Generation();
    baseTicks = SystemNowTicks() - appTicks;
  }
  return FromUtcTicks(baseTicks + appTicks);
}

LocalDateTime LocalDateTime::AddSeconds(double seconds) const {
  if (unset) return *this;
  // Beyond a few thousand years (or not a number) is a damaged record, not a date.
  constexpr double kLimit = 1e11;
  // NaN has to go first, because clamping would let it through and rounding it to an integer has
  // no defined result. The limit of 1e11 seconds is 1e18 ticks, which fits in 64 bits.
  if (std::isnan(seconds)) seconds = 0;
  seconds = std::clamp(seconds, -kLimit, kLimit);
  return FromUtcTicks(utcTicks +
                      static_cast<std::int64_t>(std::llround(seconds * kTicksPerSecond)));
}

std::int64_t LocalDateTime::LocalTicks() const {
  const std::int64_t offset = LocalUtcOffsetSeconds(FloorDiv(utcTicks, kTicksPerSecond));
  return utcTicks + offset * kTicksPerSecond;
}

std::string LocalDateTime::ToRoundTripText() const {
  if (unset) return "0001-01-01T00:00:00";
  const std::int64_t offset = LocalUtcOffsetSeconds(FloorDiv(utcTicks, kTicksPerSecond));
  const std::int64_t local = utcTicks + offset * kTicksPerSecond;
  // With offset 0, tick -1 gives day -1 and 863,999,999,999 ticks within it, so the text reads
  // 1969-12-31T23:59:59.9999999+00:00.
  const std::int64_t day = FloorDiv(local, kTicksPerDay);
  std::int64_t inDay = local - day * kTicksPerDay;
  const year_month_day date{sys_days{days{day}}};
  const std::int64_t fraction = inDay % kTicksPerSecond;
  inDay /= kTicksPerSecond;
  // The sign is printed separately from the magnitude; otherwise an offset of -1800 seconds would
  // have 0 hours and lose its minus. It comes out as "-00:30".
  const std::int64_t offsetMinutes = (offset < 0 ? -offset : offset) / 60;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%07lld%c%02d:%02d",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(inDay / 3600),
                static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60),
                static_cast<long long>(fraction), offset < 0 ? '-' : '+',
                static_cast<int>(offsetMinutes / 60), static_cast<int>(offsetMinutes % 60));
  return buffer;
}

std::optional<LocalDateTime> LocalDateTime::ParseRoundTrip(std::string_view text) {
  size_t pos = 0;
  int y, mo, d, h, mi, s;
  if (!Digits(text, pos, 4, y) || !Expect(text, pos, '-') || !Digits(text, pos, 2, mo) ||
      !Expect(text, pos, '-') || !Digits(text, pos, 2, d) || !Expect(text, pos, 'T') ||
      !Digits(text, pos, 2, h) || !Expect(text, pos, ':') || !Digits(text, pos, 2, mi) ||
      !Expect(text, pos, ':') || !Digits(text, pos, 2, s))
    return std::nullopt;
  const year_month_day date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                            std::chrono::day{static_cast<unsigned>(d)}};
  // Must come before the conversion to days, which is meaningful only for a real calendar date. 30
  // February is refused here, and so is a leap second written as 60.
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;

  std::int64_t fraction = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    int digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      // Digits past the seventh are consumed but not added, so they are cut rather than rounded.
      // Shorter fractions are scaled up below: ".5" becomes 5,000,000 ticks.
      if (digits < 7) fraction = fraction * 10 + (text[pos] - '0');
      ++digits;
      ++pos;
    }
    if (digits == 0) return std::nullopt;
    for (int i = digits; i < 7; ++i)
      fraction *= 10;
  }

  const std::int64_t wall = sys_days{date}.time_since_epoch().count() * kTicksPerDay +
                            (h * 3600LL + mi * 60LL + s) * kTicksPerSecond + fraction;
  if (pos == text.size()) {
    // No offset: a local reading. The earliest reading is the unset value.
    if (y == 1 && mo == 1 && d == 1 && h == 0 && mi == 0 && s == 0 && fraction == 0) return Unset();
    const std::int64_t wallSeconds = FloorDiv(wall, kTicksPerSecond);
    // The offset depends on the UTC moment, which is not known yet, so it is found in two passes.
    // Suppose the zone moves from +01:00 to +02:00 at 01:00 UTC and the text says 01:30. Taken as
    // UTC, that gives +02:00 and 23:30 the day before; the offset there is +01:00, so the result
    // is 00:30 UTC.
    std::int64_t utc = wall - LocalUtcOffsetSeconds(wallSeconds) * kTicksPerSecond;
    utc = wall - LocalUtcOffsetSeconds(FloorDiv(utc, kTicksPerSecond)) * kTicksPerSecond;
    return FromUtcTicks(utc);
  }
  if (text[pos] == 'Z' && pos + 1 == text.size()) return FromUtcTicks(wall);
  const char sign = text[pos++];
  if (sign != '+' && sign != '-') return std::nullopt;
  int offH = 0, offM = 0;
  if (!Digits(text, pos, 2, offH)) return std::nullopt;
  if (pos < text.size()) {
    if (text[pos] == ':') ++pos;
    if (!Digits(text, pos, 2, offM)) return std::nullopt;
  }
  if (pos != text.size() || offH > 14 || offM > 59) return std::nullopt;
  // A reading east of UTC is ahead of it, so the offset is subtracted. "-0530" makes -19,800
  // seconds and moves the moment 19,800 seconds later than the wall reading.
  const std::int64_t offset = (offH * 3600LL + offM * 60LL) * (sign == '-' ? -1 : 1);
  return FromUtcTicks(wall - offset * kTicksPerSecond);
}

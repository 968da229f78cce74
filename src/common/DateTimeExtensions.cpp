/*
 * Converts between clock points, second counts and their text. Text goes through ParseDouble,
 * which accepts a number only if it fills the whole string apart from outer spaces and a leading
 * plus. Conversions split whole seconds from the fraction with floor, so times before the epoch
 * keep a non-negative fraction.
 */
#include "common/DateTimeExtensions.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace DateTimeExtensions {
namespace {

std::optional<double> ParseDouble(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  // from_chars does not accept a leading plus, so it is removed first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

DateTime FromUnixTime(std::int64_t milliseconds) {
  // The clock's tick length differs between platforms, hence the explicit cast.
  return DateTime(
      std::chrono::duration_cast<DateTime::duration>(std::chrono::milliseconds(milliseconds)));
}

std::optional<DateTime> FromUnixTime(std::string_view seconds) {
  auto value = ParseDouble(seconds);
  // Far beyond any calendar; also keeps the conversion below inside 64 bits.
  if (!value || !std::isfinite(*value) || std::fabs(*value) > 9e9) return std::nullopt;
  // Whole seconds and fraction apart, so no digit is lost to the nanosecond scale.
  double whole = std::floor(*value);
  // -1.25 splits into -2 seconds and 750000000 nanoseconds. A fraction that rounds up to a full
  // 1e9 simply carries into the next second. The 9e9 limit means at most about 9e18 nanoseconds,
  // just under the 64-bit maximum of about 9.22e18.
  auto ns = std::chrono::seconds(static_cast<std::int64_t>(whole)) +
            std::chrono::nanoseconds(std::llround((*value - whole) * 1e9));
  return DateTime(std::chrono::duration_cast<DateTime::duration>(ns));
}

double ToUnixTimeDouble(DateTime time) {
  auto since = time.time_since_epoch();
  auto whole = std::chrono::floor<std::chrono::seconds>(since);
  auto rest = std::chrono::duration_cast<std::chrono::nanoseconds>(since - whole);
  return static_cast<double>(whole.count()) + static_cast<double>(rest.count()) / 1e9;
}

std::string ToUnixTime(DateTime time) {
  char buffer[64];
  // Fixed format without a precision writes the shortest digits that read back as the same double,
  // and never an exponent.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, ToUnixTimeDouble(time),
                                 std::chars_format::fixed);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::string UnixSecondsToInt32Text(double seconds) {
  // NOTE: as the conversion this mirrors, anything that does not fit (infinity included)
  // becomes the smallest 32-bit int.
  double whole = std::trunc(seconds);
  // Truncation comes before the range test, so 2147483647.9 still fits, while 2147483648 gives
  // -2147483648. NaN passes both comparisons and is caught by isfinite.
  if (!std::isfinite(whole) || whole < INT_MIN || whole > INT_MAX) {
    return std::to_string(INT_MIN);
  }
  return std::to_string(static_cast<int>(whole));
}

std::string GetCurrentUnixTime() {
  return UnixSecondsToInt32Text(ToUnixTimeDouble(std::chrono::system_clock::now()));
}

std::optional<double> DifferenceBetweenTwoUnixTime(std::string_view later,
                                                   std::string_view former) {
  auto a = ParseDouble(later);
  auto b = ParseDouble(former);
  if (!a || !b) return std::nullopt;
  return *a - *b;
}

}  // namespace DateTimeExtensions

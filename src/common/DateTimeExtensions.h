// DateTimeExtensions: Unix-time conversions. Times are std::chrono::system_clock points
// (absolute; "local time" is only how they are shown). Text that does not parse as a
// number gives an empty optional.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace DateTimeExtensions {

using DateTime = std::chrono::system_clock::time_point;

DateTime FromUnixTime(std::int64_t milliseconds);
// Seconds (may have a fraction) since the epoch.
std::optional<DateTime> FromUnixTime(std::string_view seconds);
// Seconds since the epoch as text ("1700000000.5"; whole values have no fraction).
std::string ToUnixTime(DateTime time);
double ToUnixTimeDouble(DateTime time);
// Whole seconds since the epoch, as a 32-bit int in decimal text.
std::string GetCurrentUnixTime();
// The same conversion for any number of seconds (exposed for its edge cases).
std::string UnixSecondsToInt32Text(double seconds);
// later - former, both seconds as text.
std::optional<double> DifferenceBetweenTwoUnixTime(std::string_view later, std::string_view former);

}  // namespace DateTimeExtensions

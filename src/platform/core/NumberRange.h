// Numbers from outside (the network, settings, stored files) reach C++'s narrowing rules
// only through here.
//
// `ToRange<T>` gives the value as T, or nothing when T cannot hold it: NaN, an infinity, or
// a magnitude beyond T's range. Converting such a value is undefined behaviour, and a
// float that turns into an infinity freezes every comparison made with it later. Callers
// treat "nothing" as a missing value. Integral targets truncate toward zero.
//
// `ClampSeconds` and `SecondsToDuration` are the one way seconds become a duration: NaN
// and negatives give zero, anything beyond kMaxSeconds gives kMaxSeconds, so that
// `now() + duration` can never overflow the clock (a huge interval that wraps round
// becomes a time in the past, and a wait on it returns at once, again and again).
//
// Thread: any; everything is a pure function.
#pragma once

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace lumora {

// About 31 years: far beyond any time-out or interval, and far inside the steady clock.
inline constexpr double kMaxSeconds = 1e9;

template <typename T>
std::optional<T> ToRange(double value) {
  static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
  if (!std::isfinite(value)) return std::nullopt;
  if constexpr (std::is_floating_point_v<T>) {
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<T>::max())) return std::nullopt;
    return static_cast<T>(value);
  } else {
    // Bounds as powers of two, which a double holds exactly: [-2^d, 2^d) for signed
    // types, [0, 2^d) for unsigned ones.
    const double limit = std::ldexp(1.0, std::numeric_limits<T>::digits);
    const double whole = std::trunc(value);
    const double lowest = std::is_signed_v<T> ? -limit : 0.0;
    if (whole < lowest || whole >= limit) return std::nullopt;
    return static_cast<T>(whole);
  }
}

inline double ClampSeconds(double seconds) {
  if (!(seconds > 0)) return 0;  // NaN too
  return seconds < kMaxSeconds ? seconds : kMaxSeconds;
}

inline std::chrono::steady_clock::duration SecondsToDuration(double seconds) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(ClampSeconds(seconds)));
}

// Whole milliseconds, rounded up, for APIs that count them in a long.
inline long SecondsToMilliseconds(double seconds) {
  return static_cast<long>(std::ceil(ClampSeconds(seconds) * 1000.0));
}

}  // namespace lumora

// What every layer asks of an address before it parses one: where its scheme ends, the
// scheme itself, and whether it is fetched over http or https. Pure functions, any thread;
// an address without a scheme answers 0, "" or false.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Ascii.h"

namespace lumora::url {

// The length of the scheme before the ':' (a letter, then letters, digits, '+', '-' or
// '.'); 0 when `url` has none.
constexpr size_t SchemeLength(std::string_view url) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (url.empty() || !letter(url[0])) return 0;
  for (size_t i = 1; i < url.size(); ++i) {
    const char c = url[i];
    if (c == ':') return i;
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// The scheme in lower case ("https"), "" when there is none.
inline std::string Scheme(std::string_view url) {
  return ascii::ToLower(url.substr(0, SchemeLength(url)));
}

// An http:// or https:// address, in any case.
constexpr bool IsHttp(std::string_view url) {
  return ascii::StartsWithIgnoreCase(url, "http://") ||
         ascii::StartsWithIgnoreCase(url, "https://");
}

}  // namespace lumora::url

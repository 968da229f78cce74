/*
 * Reduces a URL to one spelling by cutting it into parts and joining them again. The scheme comes
 * off first, then query and fragment, then the authority with its user info and port; what is left
 * is the path. Each part after the scheme goes through Escaped, but only a URL with "//" after its
 * scheme also gets its host, port and path tidied. No state is kept between calls.
 */
#include "cache/UrlForm.h"

#include "platform/core/Ascii.h"
#include "platform/core/Url.h"
#include "platform/services/http/UrlEncoding.h"

#include <vector>

namespace {

int HexValue(char c) {
  return lumora::http::HexDigitValue(c);
}

using lumora::ascii::ToLower;

// Escapes what may not stand in a URL and normalises existing escapes to upper case.
std::string Escaped(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because a negative char would fail the range tests below and index kHex out of
    // bounds.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A valid escape is kept, not escaped again, so a second pass changes nothing: "%2f" becomes
    // "%2F", while the lone sign in "100%" becomes "%25".
    if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += '%';
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 2])));
      i += 2;
      continue;
    }
    const bool bad = c <= 0x20 || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' ||
                     c == '^' || c == '`' || c == '{' || c == '|' || c == '}' || c == '%';
    if (bad) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// RFC 3986 section 5.2.4, on a path that starts with '/'.
std::string WithoutDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    const bool last = end == path.size();
    if (segment == ".") {
      // The empty last segment keeps the closing slash: "/a/." gives "/a/", and "/a/b/.." gives
      // "/a/".
      if (last) kept.push_back({});
    } else if (segment == "..") {
      // At the root there is nothing to drop, so "/../a" gives "/a".
      if (!kept.empty()) kept.pop_back();
      if (last) kept.push_back({});
    } else {
      kept.push_back(segment);
    }
    start = end + 1;
  }
  std::string out;
  for (std::string_view segment : kept) {
    out += '/';
    out += segment;
  }
  return out.empty() ? "/" : out;
}

std::string_view DefaultPort(std::string_view scheme) {
  if (scheme == "http") return "80";
  if (scheme == "https") return "443";
  if (scheme == "ftp") return "21";
  return {};
}

}  // namespace

std::optional<std::string> NormalizedAbsoluteUrl(std::string_view url) {
  const size_t schemeLength = lumora::url::SchemeLength(url);
  if (schemeLength == 0) return std::nullopt;
  const std::string scheme = lumora::url::Scheme(url);
  std::string_view rest = url.substr(schemeLength + 1);

  // Query and fragment keep their text apart from escaping.
  std::string_view tail;
  // Cut first, so that a '/', ':' or '@' inside a query is not taken for part of the authority or
  // path.
  if (size_t mark = rest.find_first_of("?#"); mark != std::string_view::npos) {
    tail = rest.substr(mark);
    rest = rest.substr(0, mark);
  }

  std::string out = scheme + ":";
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t pathStart = rest.find('/');
    std::string_view authority = rest.substr(0, pathStart);
    std::string_view path = pathStart == std::string_view::npos ? "" : rest.substr(pathStart);

    std::string_view userInfo;
    if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
      userInfo = authority.substr(0, at + 1);
      authority.remove_prefix(at + 1);
    }
    std::string_view host = authority, port;
    // A bracketed IPv6 literal has colons of its own.
    const size_t hostEnd = authority.starts_with("[") ? authority.find(']') : 0;
    // For "[::1]:8080" the search starts at the bracket, index 4, and finds the port's colon at 5.
    if (size_t colon = authority.find(':', hostEnd == std::string_view::npos ? 0 : hostEnd);
        colon != std::string_view::npos) {
      host = authority.substr(0, colon);
      port = authority.substr(colon + 1);
    }
    out += "//";
    out += Escaped(userInfo);
    out += Escaped(ToLower(host));
    // Ports are compared as text: "80" is dropped for http, "080" stays. A colon with nothing
    // after it goes too.
    if (!port.empty() && port != DefaultPort(scheme)) {
      out += ':';
      out += Escaped(port);
    }
    out += path.empty() ? std::string("/") : WithoutDotSegments(Escaped(path));
  } else {
    out += Escaped(rest);
  }
  out += Escaped(tail);
  return out;
}

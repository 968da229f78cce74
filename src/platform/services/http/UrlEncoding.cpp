/*
 * Percent-encodes and decodes text byte by byte and joins encoded members into queries.
 * QueryString encodes both sides of a member, while WithQuery appends its query as given, so that
 * must be encoded already.
 */
#include "platform/services/http/UrlEncoding.h"

namespace lumora::http {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Decoding is a single pass: "%2F" gives 2 << 4 | 15 = 47, a '/', while "%2541" gives "%41"
    // and is not decoded again. A '+' stays a '+'.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexDigitValue(text[i + 1]), low = HexDigitValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high << 4 | low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::string PercentEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, so bytes from 0x80 up index kHex correctly: 0xC3 becomes "%C3".
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string QueryString(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string out;
  for (const auto& [name, value] : members) {
    if (!out.empty()) out += '&';
    out += PercentEncode(name);
    out += '=';
    out += PercentEncode(value);
  }
  return out;
}

std::string WithQuery(std::string_view base, std::string_view query) {
  std::string out(base);
  // Without a query no bare '?' is added.
  if (query.empty()) return out;
  out += base.find('?') == std::string_view::npos ? '?' : '&';
  out += query;
  return out;
}

}  // namespace lumora::http

// Percent-encoding for building request addresses from outside text.
//
// Thread: any; pure functions. Everything but the unreserved characters (letters, digits,
// '-', '.', '_', '~') is encoded, '/' included, so an encoded value can never add a path
// segment or a query member.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora::http {

std::string PercentEncode(std::string_view text);

// Decodes every "%XY" with two hexadecimal digits; anything else, a stray '%' included,
// is kept as it stands.
std::string PercentDecode(std::string_view text);

// 0..15 for a hexadecimal digit of either case, -1 otherwise.
int HexDigitValue(char c);

// "name=value&name=value" with both sides encoded, in the order given.
std::string QueryString(const std::vector<std::pair<std::string, std::string>>& members);

// `base` + '?' + `query`, or '&' when `base` already has a query.
std::string WithQuery(std::string_view base, std::string_view query);

}  // namespace lumora::http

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

// "name=value&name=value" with both sides encoded, in the order given.
std::string QueryString(const std::vector<std::pair<std::string, std::string>>& members);

// `base` + '?' + `query`, or '&' when `base` already has a query.
std::string WithQuery(std::string_view base, std::string_view query);

}  // namespace lumora::http

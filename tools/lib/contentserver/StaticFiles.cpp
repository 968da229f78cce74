/*
 * Decides which file a request path may reach and how its bytes, type and dates are expressed in
 * HTTP terms. The functions share no state and can be called in any order; input they cannot
 * accept comes back as nullopt, a None range or a generic type instead of an exception. Path
 * lookup checks the text first and then the resolved location, because a symlink can lead out of
 * the root without showing it in the request.
 */
#include "contentserver/StaticFiles.h"

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/core/Ascii.h"

namespace lumora {
namespace {

// Digits only, in effect: from_chars would accept a leading minus, so "-5", the last part of
// "bytes=--5", is refused by the sign test, and text beyond 64 bits by ec.
std::optional<std::int64_t> ParseDigits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

// canonicalRoot must already be an absolute, symlink-free path, since the result of realpath is
// compared with it as plain text.
std::optional<std::string> ResolveInsideRoot(const std::string& canonicalRoot,
                                             std::string_view requestPath) {
  if (requestPath.empty() || requestPath.front() != '/') return std::nullopt;
  // A NUL would end the C string given to realpath early, so the path looked up would differ from
  // the one requested.
  if (requestPath.find('\0') != std::string_view::npos) return std::nullopt;
  std::string joined = canonicalRoot;
  size_t start = 0;
  while (start <= requestPath.size()) {
    size_t end = requestPath.find('/', start);
    if (end == std::string_view::npos) end = requestPath.size();
    std::string_view segment = requestPath.substr(start, end - start);
    start = end + 1;
    // Repeated and trailing slashes vanish here, so "//a.mp4" and "/a.mp4/" both look up "/a.mp4".
    if (segment.empty()) continue;
    if (segment.front() == '.') return std::nullopt;  // "..", "." and hidden files
    joined += '/';
    joined += segment;
  }
  char resolved[PATH_MAX];
  if (realpath(joined.c_str(), resolved) == nullptr) return std::nullopt;
  std::string real(resolved);
  // The separator test keeps siblings out: with root "/srv/content", "/srv/content-old/a" shares
  // the prefix but has '-' where '/' is needed. A request for "/" resolves to the root itself and
  // fails the length test.
  if (real.size() <= canonicalRoot.size() ||
      real.compare(0, canonicalRoot.size(), canonicalRoot) != 0 ||
      real[canonicalRoot.size()] != '/') {
    return std::nullopt;
  }
  struct stat st;
  if (stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return real;
}

RangeRequest ParseRangeHeader(std::string_view header, std::int64_t size) {
  header = Trim(header);
  constexpr std::string_view kPrefix = "bytes=";
  if (header.size() < kPrefix.size() || header.substr(0, kPrefix.size()) != kPrefix) return {};
  std::string_view spec = Trim(header.substr(kPrefix.size()));
  if (spec.find(',') != std::string_view::npos) return {};
  auto dash = spec.find('-');
  if (dash == std::string_view::npos) return {};
  std::string_view firstText = Trim(spec.substr(0, dash));
  std::string_view lastText = Trim(spec.substr(dash + 1));

  RangeRequest request;
  // Suffix form, counted from the end: for 1000 bytes "bytes=-200" gives first 800 and length 200,
  // and "bytes=-5000" is clamped to the whole body.
  if (firstText.empty()) {
    auto suffix = ParseDigits(lastText);
    if (!suffix) return {};
    if (*suffix == 0 || size == 0) return {RangeKind::Unsatisfiable, {}};
    std::int64_t length = std::min(*suffix, size);
    return {RangeKind::Satisfiable, {size - length, length}};
  }
  auto first = ParseDigits(firstText);
  if (!first) return {};
  // An open end runs to the last byte and a later one is clamped: for 1000 bytes "500-" gives
  // length 500, and "900-2000" gives first 900 and length 100.
  std::int64_t last = size - 1;
  if (!lastText.empty()) {
    auto parsed = ParseDigits(lastText);
    if (!parsed || *parsed < *first) return {};
    last = std::min(*parsed, size - 1);
  }
  // Tested after the syntax, so a reversed range such as "5-3" is None whatever the size. An empty
  // body has no valid first byte and ends here for every well-formed start.
  if (*first >= size) return {RangeKind::Unsatisfiable, {}};
  request.kind = RangeKind::Satisfiable;
  request.range = {*first, last - *first + 1};
  return request;
}

std::string ContentTypeFor(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
      {".json", "application/json"},
      {".mp4", "video/mp4"},
      {".m4v", "video/mp4"},
      {".webm", "video/webm"},
      {".mkv", "video/x-matroska"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".gif", "image/gif"},
      {".svg", "image/svg+xml"},
      {".m4a", "audio/mp4"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".wav", "audio/wav"},
      {".html", "text/html; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".css", "text/css"},
      {".js", "text/javascript"},
      {".jsonl", "application/x-ndjson"},
  }};
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  // A dot before the last slash belongs to a directory, so "/v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  const std::string ext = ascii::ToLower(path.substr(dot));
  for (const auto& [known, type] : kTypes) {
    if (ext == known) return std::string(type);
  }
  return "application/octet-stream";
}

std::string HttpDate(std::time_t time) {
  std::tm tm{};
  gmtime_r(&time, &tm);
  char buffer[64];
  std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buffer;
}

// strptime reports where it stopped, and requiring the end of the text there refuses trailing
// characters. timegm reads the fields as UTC, where mktime would apply the local time zone.
std::optional<std::time_t> ParseHttpDate(const std::string& text) {
  std::tm tm{};
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  if (end == nullptr || *end != '\0') return std::nullopt;
  return timegm(&tm);
}

// Inserted text is never searched again, so a baseUrl containing the placeholder cannot loop. In
// "a{{BASE_URL}}/b" the match is at 1 and copying resumes at 13, after the 12 characters of the
// placeholder.
std::string ReplaceBaseUrl(std::string text, std::string_view baseUrl) {
  constexpr std::string_view kPlaceholder = "{{BASE_URL}}";
  size_t at = text.find(kPlaceholder);
  if (at == std::string::npos) return text;
  // One pass into a new text: replacing in place would move the rest at every match.
  std::string out;
  // An eighth extra leaves room for addresses longer than the placeholder; beyond that the string
  // simply grows.
  out.reserve(text.size() + text.size() / 8);
  size_t from = 0;
  while (at != std::string::npos) {
    out.append(text, from, at - from);
    out.append(baseUrl);
    from = at + kPlaceholder.size();
    at = text.find(kPlaceholder, from);
  }
  out.append(text, from, std::string::npos);
  return out;
}

}  // namespace lumora

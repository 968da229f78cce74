// Pure helpers of the content server's file serving: mapping a request path to a file
// inside the root, byte ranges, content types and HTTP dates. No I/O beyond path lookups.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace lumora {

// Maps a decoded request path ("/videos/a.mp4") to the real path of a regular file inside
// `canonicalRoot`. Refuses "..", hidden names (a segment starting with '.'), NUL bytes,
// anything that resolves outside the root (symlinks included) and anything that is not a
// regular file: all of these give nullopt, which the server answers with 404.
std::optional<std::string> ResolveInsideRoot(const std::string& canonicalRoot,
                                             std::string_view requestPath);

struct ByteRange {
  std::int64_t first = 0;
  std::int64_t length = 0;
};

enum class RangeKind { None, Satisfiable, Unsatisfiable };

struct RangeRequest {
  RangeKind kind = RangeKind::None;
  ByteRange range;
};

// Reads a Range header for a body of `size` bytes. A header that is absent, malformed,
// not in bytes or asks for several ranges is None (the whole body is sent, as HTTP
// allows); a single range that starts at or past the end is Unsatisfiable.
RangeRequest ParseRangeHeader(std::string_view header, std::int64_t size);

std::string ContentTypeFor(std::string_view path);

// "Sun, 06 Nov 1994 08:49:37 GMT"; and back, nullopt when the text is not such a date.
std::string HttpDate(std::time_t time);
std::optional<std::time_t> ParseHttpDate(const std::string& text);

// Replaces every "{{BASE_URL}}" in `text` with `baseUrl`.
std::string ReplaceBaseUrl(std::string text, std::string_view baseUrl);

}  // namespace lumora

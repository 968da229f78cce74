// The normalised absolute form of a URL, which names cached files and download batches:
// the same resource written in different ways ("HTTP://Host:80/a/./b.mp4" and
// "http://host/a/b.mp4") gets the same name.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Lower-case scheme and host, no default port, "/" for an empty path over an authority,
// "." and ".." segments resolved, upper-case hex in escapes, and every byte that may not
// stand in a URL (spaces, controls, non-ASCII, a stray '%') percent-encoded. Absent for a
// URL without a scheme.
std::optional<std::string> NormalizedAbsoluteUrl(std::string_view url);

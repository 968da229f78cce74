// Titles per language from a small text file beside a group or a video: `titles.txt` in a
// group's folder names the group, `NAME.titles` beside `NAME.mp4` (any video extension) names
// that video. One title a line, its language code first:
//
//     # Twinkle Twinkle Little Star
//     es: Estrellita
//     pt-BR: Brilha, brilha, estrelinha
//
// UTF-8 (a byte-order mark is allowed), blank lines and lines starting with '#' are passed
// over. A code is a language tag as people write them ("es", "pt_BR", "pt-BR"), kept
// normalised ("pt_BR"); one the app does not speak is kept too and only shows when it does.
// Each line that is not UTF-8, has no ':', has no code or no title, or repeats a code gets
// one problem line and is left out; a file over kMaxTitlesFileBytes is left out whole. A
// title is cut like the catalogue's names (VideoCollection::kMaxTextChars characters) and
// its control characters become spaces.
//
// Thread: the caller's. Problems go to the Report.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "Report.h"

namespace library {

using Titles = std::vector<std::pair<std::string, std::string>>;  // code -> title, file order

inline constexpr size_t kMaxTitlesFileBytes = 64 * 1024;
inline constexpr size_t kMaxTitlesPerFile = 100;
inline constexpr const char* kGroupTitlesFile = "titles.txt";
inline constexpr const char* kVideoTitlesExtension = ".titles";

// The titles of `text`; `where` names the file in problem lines.
Titles ParseTitles(const std::string& text, const std::string& where, Report& report);

// The titles of the file at `path` when it exists (nothing, quietly, when it does not).
Titles ReadTitles(const std::string& path, const std::string& where, Report& report);

}  // namespace library

/*
 * Reads titles files into pairs of language code and title. ReadTitles checks the file's kind and
 * size and loads it; ParseTitles then goes through it line by line, using Trim, IsUtf8 and
 * IsLanguageCode to accept or refuse each one. A refused line costs one problem report and the
 * parse goes on, except at the limit on titles, which ends it.
 */
#include "Titles.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>

#include "catalogue/VideoCollection.h"
#include "platform/core/Utf8.h"
#include "platform/services/text/LanguageChoice.h"

namespace library {
namespace {

// Whether `text` is well-formed UTF-8: no stray continuation, overlong form, surrogate or
// code point above U+10FFFF. The catalogue is JSON, which cannot carry anything else.
bool IsUtf8(std::string_view text) {
  // Reads one code point a turn: the lead byte gives the length and the top bits, and each
  // continuation byte adds six more.
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    std::uint32_t point = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      length = 2;
      point = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      point = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      point = c & 0x07;
    } else {
      return false;
    }
    // A sequence cut off by the end of the text is refused before its bytes are read.
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      point = (point << 6) | (next & 0x3F);
    }
    // The smallest code point that needs each length, indexed by length. The bytes C0 AF decode to
    // 0x2F, below 0x80, and so are an overlong form. Lead bytes F5 to F7 pass the mask above but
    // exceed 0x10FFFF here.
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

// Dropping '\r' as well lets files with Windows line ends parse the same.
std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return std::string(text.substr(first, last - first + 1));
}

// A normalised tag of the shape the app matches: a language of two or three letters and
// perhaps a region of two letters or three digits ("es", "pt_BR", "es_419").
bool IsLanguageCode(const std::string& code) {
  // Without an underscore, substr takes the whole code as the language.
  const auto split = code.find('_');
  const std::string language = code.substr(0, split);
  auto all = [](const std::string& text, int (*is)(int)) {
    for (char c : text)
      if (!is(static_cast<unsigned char>(c))) return false;
    return true;
  };
  if (language.size() < 2 || language.size() > 3 || !all(language, std::isalpha)) return false;
  if (split == std::string::npos) return true;
  const std::string region = code.substr(split + 1);
  return (region.size() == 2 && all(region, std::isalpha)) ||
         (region.size() == 3 && all(region, std::isdigit));
}

}  // namespace

Titles ParseTitles(const std::string& text, const std::string& where, Report& report) {
  Titles titles;
  std::set<std::string> seen;
  std::string_view body = text;
  // Left in place, the mark would become part of the first line and spoil its code or its '#'.
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  std::istringstream lines{std::string(body)};
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    // Blank and comment lines count too, so the number matches what an editor shows.
    ++number;
    const std::string at = where + ": line " + std::to_string(number);
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    if (!IsUtf8(trimmed)) {
      report.Problem(at, "not UTF-8 text; left out");
      continue;
    }
    // Only the first colon splits the line, so "es: Uno: dos" keeps "Uno: dos" as its title.
    const auto colon = trimmed.find(':');
    if (colon == std::string::npos) {
      report.Problem(at, "not \"language: title\"; left out");
      continue;
    }
    // Kept as the user typed it, for the messages and for the test for '.' and '@' below.
    const std::string written = Trim(std::string_view(trimmed).substr(0, colon));
    const std::string code = lumora::text::NormaliseLocale(written);
    // A code is a tag alone: "es", "pt_BR", not a locale with a codeset ("es.UTF-8").
    if (!IsLanguageCode(code) || written.find_first_of(".@") != std::string::npos) {
      report.Problem(at, "\"" + written + "\" is not a language code; left out");
      continue;
    }
    std::string title = Trim(std::string_view(trimmed).substr(colon + 1));
    for (char& c : title) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    if (title.empty()) {
      report.Problem(at, "no title after \"" + written + ":\"; left out");
      continue;
    }
    // Compared after normalising, so two spellings of one tag count as a repeat.
    if (!seen.insert(code).second) {
      report.Problem(at, "a second title for \"" + code + "\"; the first is kept");
      continue;
    }
    // Reached only by a valid line with a new code, so exactly kMaxTitlesPerFile titles raise no
    // problem. Lines after this one are not examined.
    if (titles.size() == kMaxTitlesPerFile) {
      report.Problem(at, "more than " + std::to_string(kMaxTitlesPerFile) +
                             " titles; the rest are left out");
      break;
    }
    titles.emplace_back(code, lumora::utf8::Truncate(title, VideoCollection::kMaxTextChars));
  }
  return titles;
}

Titles ReadTitles(const std::string& path, const std::string& where, Report& report) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  // Also keeps the open below from waiting on a named pipe.
  if (!S_ISREG(info.st_mode)) {
    report.Problem(where, "not a regular file; left out");
    return {};
  }
  if (static_cast<std::uint64_t>(info.st_size) > kMaxTitlesFileBytes) {
    report.Problem(where, "larger than " + std::to_string(kMaxTitlesFileBytes / 1024) +
                              " KiB, too large for titles; left out");
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  // One byte over the limit is asked for, so that a file now too large shows itself by filling it;
  // gcount then gives the length really read.
  std::string text(kMaxTitlesFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  // It may have grown since it was measured.
  if (text.size() > kMaxTitlesFileBytes) {
    report.Problem(where, "larger than " + std::to_string(kMaxTitlesFileBytes / 1024) +
                              " KiB, too large for titles; left out");
    return {};
  }
  return ParseTitles(text, where, report);
}

}  // namespace library

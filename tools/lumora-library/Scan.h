// Reading the source folder: each sub-folder is a group (its name the group's), each video
// file under it (at any depth) one of its videos, and `group.png`/`group.jpg` its picture;
// `titles.txt` in the group's folder and `NAME.titles` beside a video give their titles per
// language (Titles.h).
// Symbolic links are followed once; a link back into a folder already seen, a broken link,
// a folder without videos and a file outside any group each get one problem line.
//
// Thread: the caller's. Errors go to the Report; the scan always returns what it found.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Report.h"
#include "Titles.h"

namespace library {

struct SourceVideo {
  std::string path;      // absolute
  std::string shown;     // relative to the source folder, for messages
  std::string title;     // the file name without its extension
  std::int64_t modified = 0;  // seconds since the epoch: the video's upload date
  std::string hash;      // SHA-256 of the content, filled after the scan
  Titles titles;         // per language, from NAME.titles
};

struct SourceGroup {
  std::string name;
  std::string shown;
  std::optional<std::string> picture;  // absolute path of group.png / group.jpg
  std::string pictureHash;
  Titles titles;  // per language, from titles.txt
  std::vector<SourceVideo> videos;
};

// `skip` is a folder never read (the library itself, when it lies inside the source).
std::vector<SourceGroup> ScanSource(const std::string& source, const std::string& skip,
                                    Report& report);

// Orders names as people do: "Song 2" before "Song 10".
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace library

// Where the file cache keeps the downloaded data file of a URL, in the form the save-file
// layer reads (Utilities::LoadJsonData): key = unique id of the URL's last path segment,
// directory = the save directory joined with the URL's kind name, extension = "." + the
// URL's extension. The cache stores its data files through this function and the content
// configuration reads them through it, so the two can never disagree.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "storage/FileKinds.h"
#include "storage/Utilities.h"

struct DataFileLocation {
  std::string key;
  std::string directory;
  std::string extension;  // with its leading dot
};

// The save form of cached data files.
inline constexpr ESaveTypes kDataFileSaveType = ESaveTypes::Unreadable;

// The last path segment of an absolute URL (no query, no fragment, not decoded); absent
// for a URL that is not absolute.
std::optional<std::string> UrlLastSegment(std::string_view url);
// The part of the last segment between its first and second dot, percent-decoded; empty
// when the segment has no dot.
std::string UrlExtension(std::string_view url);
// The kind of the URL's extension (storage/FileKinds.h); Invalid for a URL that is not
// absolute or whose last segment has no dot.
EFileType UrlFileType(std::string_view url);
// FileTypeName(UrlFileType(url)): "Video", "Audio", "Image", "Data" or "Invalid".
std::string UrlKindName(std::string_view url);

// Absent for a URL that is not absolute or whose extension cannot be part of a file name.
std::optional<DataFileLocation> CachedDataFileOf(std::string_view url);

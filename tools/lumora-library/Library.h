// The library folder lumora-library makes, and the three things it does with one:
//
//   OUT/videoData.json                the catalogue; its addresses are relative to OUT
//   OUT/videos/<hash>.mp4             every video, H.264/AAC in MP4 with its index first
//   OUT/thumbnails/<hash>.jpg         a frame a few seconds into each video
//   OUT/groups/<hash>.jpg, .png       each group's header picture and icon
//   OUT/.lumora-library/state.json    what each source file (by content hash) became
//
// <hash> is the first 16 hex digits of the SHA-256 of the file's own bytes, so a name never
// stands for two contents and web servers may let clients keep such files for ever.
//
// Build runs again on the same folders and does only what changed: sources are known by
// their content hash, not by their dates. The catalogue is written last, by rename, and
// files the new catalogue no longer names are removed only after it is in place, so a run
// killed at any moment leaves the last good catalogue and every file it names.
#pragma once

#include <string>

#include "Report.h"

namespace library {

struct BuildOptions {
  std::string source;
  std::string out;
  int jobs = 1;
};

// Returns the process exit code: 0, 1 when some files had problems (the library is
// written without them), 2 when nothing could be written.
int Build(const BuildOptions& options, Report& report);

// Verifies a library: every address names a file inside it, every file has the size and
// hash its name and the state say, and every video and picture decodes. 0 or 1.
int Check(const std::string& out, int jobs, Report& report);

// Writes the static answers a stock web server gives beside the library (see the README's
// "Publishing a library"): remote settings, push topic, ads, connectivity check.
int Publish(const std::string& out, Report& report);

// The SHA-256 of a file's content in hex; empty when it cannot be read.
std::string HashFile(const std::string& path);

inline constexpr const char* kCatalogueName = "videoData.json";
inline constexpr const char* kStateFolder = ".lumora-library";

}  // namespace library

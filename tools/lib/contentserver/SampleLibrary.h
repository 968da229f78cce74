// The sample content library that demos and tests serve: where the build keeps it, and
// making it with scripts/make-sample-library when it is missing.
//
// Thread: any; making the library blocks for up to a minute the first time and returns at
// once afterwards. Errors: a Status whose message carries the maker's exit status.
#pragma once

#include <string>

#include "platform/core/Result.h"

namespace lumora {

// The build tree this program was built in.
std::string BuildTreeDir();

// <build dir>/data/sample-library.
std::string DefaultSampleLibraryDir();

// The library the package installs, for a program in `programDir`: the package puts the
// program in <prefix>/bin and the library in <prefix>/share/lumora/sample-library, so an
// unpacked or moved install finds its own copy.
std::string InstalledSampleLibraryDir(const std::string& programDir);

// The maker script in the source tree.
std::string SampleLibraryMaker();

// Runs the maker for `dir` (it does nothing when the library is complete).
Status EnsureSampleLibrary(const std::string& dir);

}  // namespace lumora

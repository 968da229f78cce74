// The sample content library that demos and tests serve: where the build keeps it, and
// making it with scripts/make-sample-library when it is missing.
//
// Thread: any; making the library blocks for up to a minute the first time and returns at
// once afterwards. Errors: a Status whose message carries the maker's exit status.
#pragma once

#include <string>

#include "platform/core/Result.h"

namespace lumora {

// <build dir>/data/sample-library.
std::string DefaultSampleLibraryDir();

// The maker script in the source tree.
std::string SampleLibraryMaker();

// Runs the maker for `dir` (it does nothing when the library is complete).
Status EnsureSampleLibrary(const std::string& dir);

}  // namespace lumora

// Library mode: the app on a library folder (what lumora-library makes, or the sample
// library), read in place with no server at all. The folder's catalogue is copied into
// the app's data folder at every start, its addresses are files of the folder that the
// file cache reads where they lie, and remote configuration, push, ads, promotion,
// analytics and the connectivity check are off unless a settings file or `--set` gives
// them an address.
//
// Thread: main thread, before the settings are configured and the app starts. Errors: a
// Result whose message is one line naming the folder and what is wrong with it.
#pragma once

#include <string>

#include "app/CommandLine.h"
#include "platform/core/Result.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"

namespace lumora {

// The folder the run uses, or empty for none: `--library DIR`; else, with `--my-library`,
// the LIBRARY_DIR setting, else `<videos>/Lumora` when it holds a library, else the
// sample library (as --demo finds it); else the LIBRARY_DIR setting. Settings are read
// from the settings files and the command line as the start-up will read them.
Result<std::string> ChooseLibrary(const Options& options);

// `$HOME/Videos/Lumora`, where lumora-library puts a family's library by default.
std::string DefaultUserLibrary();

// Prepares the run on `folder`: checks its catalogue, writes it (addresses made absolute
// file addresses) as the app's cached catalogue in the data folder (`--data-dir`, or
// "library" inside the user's data folder), points the cache at the folder and switches
// the remote services off in `settings` unless the files or the command line set them.
Status StartLibrary(Options& options, const std::string& folder,
                    Settings& settings = Settings::Global());

// The "file://" address of an absolute path, percent-encoded.
std::string FileUrl(const std::string& path);

}  // namespace lumora

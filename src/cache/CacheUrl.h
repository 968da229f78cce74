// CacheUrl: one URL as the file cache reads it, computed once when a request enters the
// cache and carried through its batch to the stored file and the delivery: the normalised
// address, the kind (storage/FileKinds.h), the unique id that names the file and a
// one-URL batch, the local path, and for data the save-file layer's location.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cache/EFileType.h"
#include "storage/DataFileNaming.h"

struct CacheUrl {
  std::string normalised;  // empty when the URL is not absolute
  EFileType kind = EFileType::Invalid;
  std::string id;    // unique id of the normalised form; empty when not absolute
  std::string path;  // GetFilePath's form; empty when not absolute
  std::optional<DataFileLocation> data;  // Data only: where the wrapped text is kept
  // A file of the library folder the app runs on: `path` is the file itself, read in place
  // and never written or removed by the cache.
  bool local = false;

  static CacheUrl Of(std::string_view url);

  // The library folder (an absolute path) whose "file://" addresses are files in place;
  // empty, the default, for none. Set once at start, before the engine runs.
  static void SetLibraryFolder(std::string folder);
  static const std::string& LibraryFolder();
  // The plain path of a "file://" address (or a plain path) inside the library folder;
  // empty when there is no folder or the file lies outside it.
  static std::string LibraryPath(std::string_view pathOrUrl);
};

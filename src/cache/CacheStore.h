// CacheStore: the file cache's files on disk, below both the cache's front (FileManager)
// and its download batches (FMDownloadObject): whether a URL's file is cached, storing a
// finished request's answer, and reading a cached picture, text or sound back. It knows
// nothing of batches or requesters.
//
// Main thread only. Failures are results (or absent), never thrown; the caller decides
// what the user hears.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cache/CacheHandlers.h"
#include "cache/CacheUrl.h"
#include "platform/core/Result.h"
#include "platform/runtime/Task.h"
#include "platform/services/http/HttpClient.h"
#include "storage/Utilities.h"

class CacheStore {
 public:
  static constexpr ESaveTypes DataSaveType = ESaveTypes::Unreadable;

  // The folder of a kind's files under the save directory.
  static std::string Folder(EFileType kind);
  // Whether the entry's file is cached and whole: videos, sounds and pictures are checked
  // against the cache index (CacheIndex.h, which documents what a kill, a power cut and a
  // full disk leave behind), once per run; a damaged one is deleted and counts as missing.
  static bool IsCached(const CacheUrl& entry);
  // The kinds whose files the index records (data files are the save-file layer's).
  static bool IsRecordedKind(EFileType kind);
  // Makes the index ready for files that are not synced one by one (before a batch sends).
  static lumora::Status PrepareIndex();
  // Drops the index's row of a file that is being deleted.
  static void Forget(const std::string& path);
  // Stores a finished request's answer for `entry` (a streamed download is already in
  // place). A storage failure comes back as the error.
  static lumora::Status Store(const CacheUrl& entry, const lumora::HttpRequest& http);

  // The cached picture; an error when the file is missing or undecodable.
  static lumora::Result<std::shared_ptr<const CachedImage>> LoadImage(const CacheUrl& entry);
  // The text of a cached data file; absent when it cannot be read.
  static std::optional<std::string> LoadData(const CacheUrl& entry);
  // A task that loads the sound at `path` as a clip named after the path's base name.
  static lumora::Task LoadClip(std::string path,
                               std::function<void(std::shared_ptr<lumora::AudioClip>)> onLoad,
                               std::function<void(EFailureReason, const std::string&)> onFail);

  // The app's Audio, which decodes clips (per run); it must outlive the run. Without one,
  // loading a sound fails (TECHNICAL).
  static void SetAudio(lumora::Audio* audio);
  // The name a picture is given: its URL's base name, percent-decoded.
  static std::string NameOf(const std::string& url);
};

// FileManager: the file cache. Every remote video, picture, sound and data file is asked
// for here; a request is answered inside the call from the files already cached, or it
// starts (or joins) a download batch (FMDownloadObject) that stores the files under names
// derived from their URLs and then delivers. Failures never come back as errors: the
// failure handler gets a reason and a message.
//
// Layout under the save directory (app data + "/Save"): "Video", "Audio", "Image" hold
// files named by the unique id of the normalised URL plus its extension; "Data" holds data
// files in the save-file layer's wrapped form, named through the shared data-file naming
// (storage/DataFileNaming.h), so IsFileDownloaded never finds them and every data request
// goes to the network while online. "CacheIndex" records the length and checksum of every
// finished file of the first three: files are not synced one by one, and the index is what
// tells, after a kill or a power cut, which of them are whole (CacheIndex.h has the model).
//
// A persistent singleton component; its instance runs the batches' tasks. Main thread
// only. The bookkeeping is static and starts empty with every engine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cache/CacheHandlers.h"
#include "cache/CacheStore.h"
#include "cache/CacheUrl.h"
#include "cache/EFileType.h"
#include "cache/FMDownloadObject.h"
#include "common/GenericSingleton.h"
#include "platform/core/Result.h"
#include "platform/runtime/Task.h"
#include "platform/services/http/HttpClient.h"
#include "storage/Utilities.h"

class FileManager : public GenericSingleton<FileManager>, private FMDownloadObject::Host {
 public:
  static constexpr ESaveTypes DataSaveType = CacheStore::DataSaveType;

  // --- Requests (true when everything was cached and has been delivered) ---
  bool GetVideo(OnVideoComplete onComplete, lumora::Object* owner, FailureHandler onFail,
                ProgressHandler onProgress, bool needDataOnComplete, std::vector<std::string> urls);
  bool GetImage(OnImageComplete onComplete, lumora::Object* owner, FailureHandler onFail,
                ProgressHandler onProgress, bool needDataOnComplete, std::vector<std::string> urls);
  bool GetData(OnDataComplete onComplete, lumora::Object* owner, FailureHandler onFail,
               ProgressHandler onProgress, bool needDataOnComplete, std::vector<std::string> urls);
  bool GetAudio(OnAudioComplete onComplete, lumora::Object* owner, FailureHandler onFail,
                ProgressHandler onProgress, bool needDataOnComplete, std::vector<std::string> urls);

  // --- Bookkeeping ---
  static std::map<std::string, std::shared_ptr<FMDownloadObject>>& CurrentDownloads();
  static std::map<std::string, std::vector<std::string>>& DownloadReferences();
  // An owner's key: its instance id in decimal; empty for no owner, which is never
  // recorded (nothing can release it but a cancellation).
  static std::string OwnerKey(const lumora::Object* owner);

  static bool IsFileDownloaded(const std::string& url);
  static bool IsCached(const CacheUrl& entry);
  static bool IsDownloadInitiated(const std::vector<std::string>& urls);
  // Whether any running batch, of one URL or many, is still fetching the file of `url`. A
  // second batch for it would write the same file at the same time.
  static bool IsFetching(const std::string& url);
  static bool CancelDownload(const std::vector<std::string>& urls);
  // Cancels every running batch of the kind (the kind of a batch's last URL), each failing
  // with SELF; returns how many. Erasing the downloads of a kind calls it first, so that no
  // running batch puts a file back afterwards.
  static int CancelDownloads(EFileType kind);
  // Stops the owner's handlers (completion, failure and progress) of one batch, or of all
  // its batches when `batch` is null; the downloads go on, other requesters still hear.
  static void RemoveReference(const lumora::Object* owner, const FMDownloadObject* batch = nullptr);
  static void RemoveReference(const std::string& ownerKey, const FMDownloadObject* batch);

  // --- Files ---
  static void RemoveFile(const std::string& url);
  // Takes a plain path or the "file://" form that completions hand out.
  static void RemoveSingleFile(const std::string& path);
  // Whether `path` (plain or "file://") names a file in the cache's own folder for `kind`.
  static bool IsCacheFile(const std::string& path, EFileType kind);
  // Whether `path` (plain or "file://") is a file of the library folder (CacheUrl), which
  // plays in place like a cached file but is never removed.
  static bool IsLibraryFile(const std::string& path);
  static void RemoveFolder(EFileType kind);
  // Bytes the files of the kind's folder take, partial downloads included: what erasing
  // the folder would give back.
  static std::uint64_t FolderBytes(EFileType kind);
  static std::string GetFilePath(const std::string& url);
  static EFileType GetFileType(const std::string& url);
  static std::string GetFileFormat(const std::string& url);
  static std::string GetFileName(const std::string& url);
  // The batch id of a request's URLs, or absent when one of them is Invalid.
  static std::optional<std::string> BatchId(const std::vector<std::string>& urls);
  static std::optional<std::string> BatchIdOf(const std::vector<CacheUrl>& entries);

  // The cached picture of `url`; an error when the file is missing or undecodable.
  static lumora::Result<std::shared_ptr<const CachedImage>> LoadImageFromCache(
      const std::string& url);
  static lumora::Result<std::shared_ptr<const CachedImage>> LoadImageFromCache(
      const CacheUrl& entry);
  // The text of a cached data file; absent when it cannot be read.
  static std::optional<std::string> LoadDataFromCache(const CacheUrl& entry);
  // A task that loads the sound at `path` as a clip named after the path's base name.
  static lumora::Task LoadAudioFromCache(
      std::string path, std::function<void(std::shared_ptr<lumora::AudioClip>)> onLoad,
      std::function<void(EFailureReason, const std::string&)> onFail);
  // Images built into the app, by name.
  static void GetLocalImage(const std::function<void(const ImageList&)>& onComplete,
                            const std::function<void(EFailureReason)>& onFail,
                            const std::vector<std::string>& names);

  // Stores a finished request's response (the file of a streamed download is already in
  // place). A storage failure comes back as the error.
  static lumora::Status SaveToCache(const FMRequest& request);
  // The end of a batch, attached to every batch's OnDownloadComplete.
  static void OnComplete(FMDownloadObject& batch);

  // --- Platform hooks (per run; tests and tools) ---
  // The client batches use; the shared one by default.
  static void SetHttpClient(lumora::HttpClient* client);
  static lumora::HttpClient& Http();
  // The app's Audio, which decodes clips; it must outlive the run. Without one, loading a
  // sound fails (TECHNICAL).
  static void SetAudio(lumora::Audio* audio);

 protected:
  bool IsPersistant() const override { return true; }
  // The first cache of a run removes what killed downloads left: temporary files, partial
  // files that cannot be resumed, and finished files that the cache index never recorded
  // (CacheIndex.h). Resumable partial videos stay.
  void OnCreated() override;
  // The index's rows are committed when the last running batch ends, every
  // CacheIndex::kCommitSeconds while batches run, and when the app pauses or quits.
  void OnUpdate() override;
  void OnAppPause(bool paused) override;
  void OnAppQuit() override;
  void OnDestroyed() override;
  // "videoDownloads": the normalised addresses of the videos that running batches fetch.
  void DumpFields(nlohmann::json& node) const override;

 private:
  enum class Delivery { Pending, Done, Content };
  // The shared front of the four requests: starts or joins the download (Pending), or, with
  // every file cached, reports 100 and completes without content when none is wanted (Done);
  // Content means the caller now delivers the cached content itself.
  template <typename Complete>
  Delivery BeginDelivery(const Complete& onComplete, lumora::Object* owner,
                         const FailureHandler& onFail, const ProgressHandler& onProgress,
                         bool needDataOnComplete, std::vector<std::string>& urls,
                         std::vector<CacheUrl>& entries);
  bool GetFile(const CompletionHandler& onComplete, lumora::Object* owner,
               const FailureHandler& onFail, const ProgressHandler& onProgress,
               bool needDataOnComplete, std::vector<std::string>& urls,
               std::vector<CacheUrl>& entries);
  static void CommitIndex();
  // FMDownloadObject::Host
  lumora::TaskHandle RunTask(lumora::Task task) override;
  lumora::HttpClient& Client() override;
};

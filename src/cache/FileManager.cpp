/*
 * Answers requests for videos, images, text and audio from the file cache and downloads what is
 * missing. Each typed request passes through BeginDelivery to GetFile, which returns true when
 * everything is cached and otherwise starts a batch or joins the running one with the same id.
 * Cached content is handed over by the typed method; a batch delivers its own. CacheBook holds
 * running batches by id and batch ids by owner, and OnComplete clears an ended batch from both.
 * Pending index rows are committed in the background during the run, and directly on pause, quit
 * and destruction.
 */
#include "cache/FileManager.h"

#include <nlohmann/json.hpp>

#include <filesystem>

#include "cache/CacheIndex.h"
#include "cache/CacheStore.h"
#include "cache/UrlForm.h"
#include "common/SingletonSupport.h"
#include "platform/core/Log.h"
#include "platform/render/BuiltinImages.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/http/PartialDownload.h"
#include "platform/services/http/UrlEncoding.h"
#include "platform/services/system/NetworkReachability.h"
#include "storage/DataFileNaming.h"

namespace files = lumora::files;

namespace {

// Kept outside the FileManager instance, so the static methods reach it as well. No lock guards
// it, so its users must stay on one thread.
struct CacheState {
  std::map<std::string, std::shared_ptr<FMDownloadObject>> currentDownloads;
  // Owner key to the ids of the batches that owner asked for. An id is listed twice when the owner
  // asks twice for the same running batch; removal uses std::erase, which takes out both.
  std::map<std::string, std::vector<std::string>> downloadReferences;
  // Not owned; null makes Http fall back to the shared client.
  lumora::HttpClient* client = nullptr;
  bool swept = false;
};

CacheState& CacheBook() {
  return singleton_support::PerRun<CacheState>();
}

// Used for an empty request and for a URL of an invalid kind as well as for a missing connection,
// so this reason alone does not prove that the device is offline.
void FailNoInternet(const FailureHandler& onFail) {
  if (onFail) onFail(EFailureReason::INTERNETCONNECTION, std::string(FailureMessages::NoInternet));
}

}  // namespace

// --- Requests ---

template <typename Complete>
FileManager::Delivery FileManager::BeginDelivery(const Complete& onComplete, lumora::Object* owner,
                                                 const FailureHandler& onFail,
                                                 const ProgressHandler& onProgress,
                                                 bool needDataOnComplete,
                                                 std::vector<std::string>& urls,
                                                 std::vector<CacheUrl>& entries) {
  // False covers both a refused request and one that a batch now serves. Either way the handlers
  // are dealt with there, and the caller must not call them again.
  if (!GetFile(onComplete, owner, onFail, onProgress, needDataOnComplete, urls, entries))
    return Delivery::Pending;
  if (onProgress) onProgress(100);
  if (!onComplete) return Delivery::Done;
  // The requester only wants to know that the files are in place, so nothing is read and nullopt
  // stands for the content.
  if (!needDataOnComplete) {
    onComplete(std::nullopt);
    return Delivery::Done;
  }
  // The one result that leaves onComplete still to be called: the typed method reads the entries
  // and calls it.
  return Delivery::Content;
}

// True means the request was met from the cache during the call; false means it was refused or
// left to a batch, which reports through the handlers. GetImage and GetData answer the same way.
bool FileManager::GetVideo(OnVideoComplete onComplete, lumora::Object* owner, FailureHandler onFail,
                           ProgressHandler onProgress, bool needDataOnComplete,
                           std::vector<std::string> urls) {
  std::vector<CacheUrl> entries;
  const Delivery delivery =
      BeginDelivery(onComplete, owner, onFail, onProgress, needDataOnComplete, urls, entries);
  if (delivery != Delivery::Content) return delivery == Delivery::Done;
  PathList paths;
  for (const CacheUrl& entry : entries)
    paths.push_back(entry.path);
  onComplete(paths);
  return true;
}

bool FileManager::GetImage(OnImageComplete onComplete, lumora::Object* owner, FailureHandler onFail,
                           ProgressHandler onProgress, bool needDataOnComplete,
                           std::vector<std::string> urls) {
  std::vector<CacheUrl> entries;
  const Delivery delivery =
      BeginDelivery(onComplete, owner, onFail, onProgress, needDataOnComplete, urls, entries);
  if (delivery != Delivery::Content) return delivery == Delivery::Done;
  ImageList images;
  for (const CacheUrl& entry : entries) {
    auto image = LoadImageFromCache(entry);
    // A failed load is logged and takes its slot as null, so image i still belongs to entry i:
    // with three entries and the second unreadable, the list is image, null, image.
    if (!image) lumora::Log::Error(image.message());
    images.push_back(image ? *image : nullptr);
  }
  onComplete(images);
  return true;
}

bool FileManager::GetData(OnDataComplete onComplete, lumora::Object* owner, FailureHandler onFail,
                          ProgressHandler onProgress, bool needDataOnComplete,
                          std::vector<std::string> urls) {
  std::vector<CacheUrl> entries;
  const Delivery delivery =
      BeginDelivery(onComplete, owner, onFail, onProgress, needDataOnComplete, urls, entries);
  if (delivery != Delivery::Content) return delivery == Delivery::Done;
  TextList texts;
  // Pushed even when absent, which keeps text i matched to entry i.
  for (const CacheUrl& entry : entries)
    texts.push_back(LoadDataFromCache(entry));
  onComplete(texts);
  return true;
}

bool FileManager::GetAudio(OnAudioComplete onComplete, lumora::Object* owner, FailureHandler onFail,
                           ProgressHandler onProgress, bool needDataOnComplete,
                           std::vector<std::string> urls) {
  std::vector<CacheUrl> entries;
  const Delivery delivery =
      BeginDelivery(onComplete, owner, onFail, onProgress, needDataOnComplete, urls, entries);
  if (delivery != Delivery::Content) return delivery == Delivery::Done;
  // Reached when every given URL was an empty string. No load would start, so the size check below
  // would never run and onComplete would never be called.
  if (entries.empty()) {
    onComplete(ClipList{});
    return true;
  }
  // Shared by the load callbacks, which may outlive this call. With three entries, the first two
  // pushes bring the size to 1 and 2 and do nothing more; the third makes it 3 and calls
  // onComplete.
  auto clips = std::make_shared<ClipList>();
  const size_t wanted = entries.size();
  for (const CacheUrl& entry : entries) {
    StartTask(LoadAudioFromCache(
        entry.path,
        [clips, wanted, onComplete](std::shared_ptr<lumora::AudioClip> clip) {
          clips->push_back(std::move(clip));
          if (clips->size() == wanted) onComplete(*clips);
        },
        [onFail](EFailureReason reason, const std::string& message) {
          if (onFail) onFail(reason, message);
        }));
  }
  // Unlike in the other typed methods, true may be returned before the handler has run, since
  // clips can still be loading.
  return true;
}

bool FileManager::GetFile(const CompletionHandler& onComplete, lumora::Object* owner,
                          const FailureHandler& onFail, const ProgressHandler& onProgress,
                          bool needDataOnComplete, std::vector<std::string>& urls,
                          std::vector<CacheUrl>& entries) {
  // Checked before blank URLs are dropped. An empty list fails here, while a list of blank strings
  // becomes empty below, gets an empty but present id, has nothing missing and so returns true.
  if (urls.empty()) {
    FailNoInternet(onFail);
    return false;
  }
  std::erase_if(urls, [](const std::string& url) { return url.empty(); });
  // Every URL is read here, once; the batch carries what was read.
  entries.clear();
  for (const std::string& url : urls)
    entries.push_back(CacheUrl::Of(url));

  // One URL of an invalid kind refuses the whole request, even if the other files are cached.
  auto id = BatchIdOf(entries);
  if (!id) {
    FailNoInternet(onFail);
    return false;
  }

  // One missing file sends the whole list to a batch; the cached entries go along because the
  // batch has to deliver content for all of them.
  const bool anyMissing = std::any_of(entries.begin(), entries.end(),
                                      [](const CacheUrl& entry) { return !IsCached(entry); });
  if (!anyMissing) return true;

  // Asked only after the cache check, so fully cached content is served without a connection.
  if (lumora::system::NetworkReachability() == lumora::system::Reachability::NotReachable) {
    FailNoInternet(onFail);
    return false;
  }

  const std::string ownerKey = OwnerKey(owner);
  // Recorded before the batch starts. If the batch ends inside StartDownload, OnComplete finds
  // this id and removes it; added afterwards, it would stay behind.
  if (!ownerKey.empty()) DownloadReferences()[ownerKey].push_back(*id);

  auto& current = CurrentDownloads();
  // A batch with this id is still in the map, so the request joins it as one more requester
  // instead of fetching the same files twice.
  if (auto running = current.find(*id); running != current.end()) {
    running->second->AppendDownload(entries.front(), onComplete, onProgress, onFail, owner);
    return false;
  }
  auto batch = FMDownloadObject::CreateRequest(*this, entries, onComplete, owner, *id, onProgress,
                                               onFail, needDataOnComplete);
  // In the map before it starts, so that a batch ending inside StartDownload is forgotten.
  current[*id] = batch;
  // Attached before StartDownload, or a batch ending inside that call would raise the event to
  // nobody and stay in the map. The local pointer keeps the batch alive when the map lets go of
  // it.
  batch->OnDownloadComplete.Add([](FMDownloadObject& done) { FileManager::OnComplete(done); });
  batch->StartDownload();
  return false;
}

std::optional<std::string> FileManager::BatchId(const std::vector<std::string>& urls) {
  std::vector<CacheUrl> entries;
  for (const std::string& url : urls)
    entries.push_back(CacheUrl::Of(url));
  return BatchIdOf(entries);
}

// Absent when an entry has an invalid kind, but an empty string for an empty list. A single URL
// keeps its own id as the key, which is what lets IsDownloadInitiated and CancelDownload look it
// up directly.
std::optional<std::string> FileManager::BatchIdOf(const std::vector<CacheUrl>& entries) {
  if (entries.empty()) return std::string();
  for (const CacheUrl& entry : entries) {
    if (entry.kind == EFileType::Invalid) return std::nullopt;
  }
  if (entries.size() == 1) return entries.front().id;
  // The whole ordered list, so that two batches ending in the same file name stay apart.
  std::string joined;
  for (const CacheUrl& entry : entries) {
    joined += entry.normalised;
    // The newline keeps neighbours apart: without it, ab then c would join to the same text as a
    // then bc. Order counts too, so the same URLs in another order give another text.
    joined += '\n';
  }
  return Utilities::GenerateUniqueId(joined);
}

// --- Bookkeeping ---

std::map<std::string, std::shared_ptr<FMDownloadObject>>& FileManager::CurrentDownloads() {
  return CacheBook().currentDownloads;
}

std::map<std::string, std::vector<std::string>>& FileManager::DownloadReferences() {
  return CacheBook().downloadReferences;
}

std::string FileManager::OwnerKey(const lumora::Object* owner) {
  return FMRequester::KeyOf(owner);
}

bool FileManager::IsFileDownloaded(const std::string& url) {
  return IsCached(CacheUrl::Of(url));
}

bool FileManager::IsCached(const CacheUrl& entry) {
  return CacheStore::IsCached(entry);
}

// Sees only batches made of one URL. A file fetched as part of a longer batch is found by
// IsFetching instead.
bool FileManager::IsDownloadInitiated(const std::vector<std::string>& urls) {
  if (urls.size() != 1) return false;
  const CacheUrl entry = CacheUrl::Of(urls.front());
  return !entry.id.empty() && CurrentDownloads().contains(entry.id);
}

// Looks through the batches that are not over and compares stored paths, so another URL that maps
// to the same file counts as well.
bool FileManager::IsFetching(const std::string& url) {
  const CacheUrl entry = CacheUrl::Of(url);
  if (entry.path.empty()) return false;
  for (const auto& [id, batch] : CurrentDownloads()) {
    if (batch->IsOver()) continue;
    for (const FMRequest& request : batch->Requests) {
      if (request.source.path != entry.path) continue;
      // A request without an HTTP object still counts as being fetched. One that has succeeded
      // does not, even while the rest of its batch runs, and the search goes on because another
      // batch may be fetching the same path.
      if (!request.http || !request.http->Succeeded()) return true;
    }
  }
  return false;
}

// Works only for a URL that forms a batch of its own. The failure reaches every requester that
// joined the batch, not just the one cancelling.
bool FileManager::CancelDownload(const std::vector<std::string>& urls) {
  if (urls.size() != 1) return false;
  const CacheUrl entry = CacheUrl::Of(urls.front());
  if (entry.id.empty()) return false;
  auto found = CurrentDownloads().find(entry.id);
  if (found == CurrentDownloads().end()) return false;
  // The batch may leave the map while it fails.
  std::shared_ptr<FMDownloadObject> batch = found->second;
  batch->OnFailure(EFailureReason::SELF, std::string(FailureMessages::Cancelled));
  return true;
}

// Returns the number of batches, not of files. A mixed batch goes by the kind of its last URL, so
// an image followed by a video is cancelled with the videos.
int FileManager::CancelDownloads(EFileType kind) {
  // Failing a batch takes it out of the map, so pick them first.
  std::vector<std::shared_ptr<FMDownloadObject>> chosen;
  for (const auto& [id, batch] : CurrentDownloads()) {
    if (batch->Kind == kind) chosen.push_back(batch);
  }
  for (const auto& batch : chosen)
    batch->OnFailure(EFailureReason::SELF, std::string(FailureMessages::Cancelled));
  return static_cast<int>(chosen.size());
}

void FileManager::RemoveReference(const lumora::Object* owner, const FMDownloadObject* batch) {
  RemoveReference(OwnerKey(owner), batch);
}

// With a batch, drops the owner's handlers from that one; with null, from every running batch the
// owner is listed for. Other requesters keep theirs, and this method leaves the batches in
// CurrentDownloads.
void FileManager::RemoveReference(const std::string& ownerKey, const FMDownloadObject* batch) {
  auto& references = DownloadReferences();
  auto entry = references.find(ownerKey);
  if (entry == references.end()) return;
  auto& current = CurrentDownloads();
  std::vector<std::string>& ids = entry->second;
  if (batch) {
    if (auto found = current.find(batch->Id); found != current.end())
      found->second->NullCallBacks(ownerKey);
    std::erase(ids, batch->Id);
    // The ids reference points into this entry and is dead after the erase, hence the return
    // straight after it.
    if (ids.empty()) references.erase(entry);
    return;
  }
  for (const std::string& id : ids) {
    if (auto found = current.find(id); found != current.end())
      found->second->NullCallBacks(ownerKey);
  }
  references.erase(entry);
}

// --- Files ---

void FileManager::RemoveFile(const std::string& url) {
  const CacheUrl entry = CacheUrl::Of(url);
  const std::string& path = entry.path;
  // Entries marked local are left on disk, as are URLs that give no path.
  if (entry.local || path.empty() || !files::Exists(path)) return;
  CacheStore::Forget(path);
  if (auto s = files::DeleteFile(path); !s) lumora::Log::Error(s.message());
}

void FileManager::RemoveSingleFile(const std::string& path) {
  lumora::Log::Info("DELETING CURRENT FILE");
  // A file URL is reduced to its path once, so Forget and DeleteFile are given the same name.
  const std::string plain = files::PathFromFileUrl(path);
  CacheStore::Forget(plain);
  if (auto s = files::DeleteFile(plain); !s) lumora::Log::Error(s.message());
}

// True only for a file directly inside the folder of this kind. Both sides are resolved first, so
// links and dot segments are judged by where they lead: for a folder F, F/a passes, while F/sub/a
// has the parent F/sub and F/../a lies outside. The file need not exist, since weakly_canonical
// accepts a missing tail.
bool FileManager::IsCacheFile(const std::string& path, EFileType kind) {
  if (kind == EFileType::Invalid) return false;
  const std::filesystem::path file(files::PathFromFileUrl(path));
  if (!file.is_absolute() || !file.has_filename()) return false;
  std::error_code ec;
  const auto folder =
      std::filesystem::weakly_canonical(files::Join(Utilities::SavePath(), FileTypeName(kind)), ec);
  if (ec) return false;
  const auto resolved = std::filesystem::weakly_canonical(file, ec);
  return !ec && resolved.parent_path() == folder;
}

bool FileManager::IsLibraryFile(const std::string& path) {
  const std::string local = CacheUrl::LibraryPath(path);
  return !local.empty() && files::Exists(local) && !files::IsDirectory(local);
}

void FileManager::RemoveFolder(EFileType kind) {
  const std::string save = Utilities::SavePath();
  if (!files::IsDirectory(save)) return;
  const std::string folder = files::Join(save, FileTypeName(kind));
  if (auto s = files::DeleteDirectory(folder); !s) lumora::Log::Error(s.message());
}

// Counts only the files directly in the folder. A missing folder gives 0, and a file whose size
// cannot be read is left out of the sum.
std::uint64_t FileManager::FolderBytes(EFileType kind) {
  if (kind == EFileType::Invalid) return 0;
  const std::string folder = files::Join(Utilities::SavePath(), FileTypeName(kind));
  auto names = files::ListDirectory(folder);
  if (!names) return 0;
  std::uint64_t total = 0;
  for (const std::string& name : *names) {
    const std::string path = files::Join(folder, name);
    if (files::IsDirectory(path)) continue;
    if (auto size = files::FileSize(path)) total += *size;
  }
  return total;
}

// Tells where the file belongs, with no check here that it is there; IsFileDownloaded answers
// that.
std::string FileManager::GetFilePath(const std::string& url) {
  return CacheUrl::Of(url).path;
}

EFileType FileManager::GetFileType(const std::string& url) {
  return UrlFileType(url);
}

std::string FileManager::GetFileFormat(const std::string& url) {
  return UrlExtension(url);
}

std::string FileManager::GetFileName(const std::string& url) {
  return CacheStore::NameOf(url);
}

lumora::Result<std::shared_ptr<const CachedImage>> FileManager::LoadImageFromCache(
    const std::string& url) {
  return LoadImageFromCache(CacheUrl::Of(url));
}

lumora::Result<std::shared_ptr<const CachedImage>> FileManager::LoadImageFromCache(
    const CacheUrl& entry) {
  return CacheStore::LoadImage(entry);
}

// Hands the task back to the caller, who has to run it, as GetAudio does with StartTask.
lumora::Task FileManager::LoadAudioFromCache(
    std::string path, std::function<void(std::shared_ptr<lumora::AudioClip>)> onLoad,
    std::function<void(EFailureReason, const std::string&)> onFail) {
  return CacheStore::LoadClip(std::move(path), std::move(onLoad), std::move(onFail));
}

std::optional<std::string> FileManager::LoadDataFromCache(const CacheUrl& entry) {
  return CacheStore::LoadData(entry);
}

// All or nothing: if the second of three names is unknown, onFail is called once and onComplete
// not at all. An empty list of names completes with an empty list of images.
void FileManager::GetLocalImage(const std::function<void(const ImageList&)>& onComplete,
                                const std::function<void(EFailureReason)>& onFail,
                                const std::vector<std::string>& names) {
  auto& builtins = lumora::render::BuiltinImages::Shared();
  ImageList images;
  for (const std::string& name : names) {
    auto found = builtins.Find(name);
    if (!found) {
      lumora::Log::Error("no built-in image named '" + name + "'");
      if (onFail) onFail(EFailureReason::TECHNICAL);
      return;
    }
    images.push_back(std::make_shared<CachedImage>(CachedImage{name, *found}));
  }
  if (onComplete) onComplete(images);
}

lumora::Status FileManager::SaveToCache(const FMRequest& request) {
  // A request without an HTTP object has nothing to store and counts as a success.
  if (!request.http) return lumora::Success();
  return CacheStore::Store(request.source, *request.http);
}

// Runs when a batch raises OnDownloadComplete, which a failed or cancelled batch does too.
void FileManager::OnComplete(FMDownloadObject& batch) {
  lumora::Log::Info("Download completed " + std::to_string(batch.Urls.size()) + " files");
  lumora::Log::Info("Download completed id " + batch.Id);
  // The batch leaves every list that holds it; an owner's other batches stay.
  auto& references = DownloadReferences();
  // Owners left without ids are removed as well, so the map does not fill up with owners that wait
  // for nothing.
  for (auto entry = references.begin(); entry != references.end();) {
    std::erase(entry->second, batch.Id);
    entry = entry->second.empty() ? references.erase(entry) : std::next(entry);
  }
  auto& current = CurrentDownloads();
  // The pointer is compared as well as the id, so a different batch registered under the same id
  // stays. The erase may drop the last reference, so batch is not read after it.
  if (auto found = current.find(batch.Id);
      found != current.end() && found->second.get() == &batch) {
    current.erase(found);
  }
  // The last running batch has ended: its files' rows go to the device now, off the frame.
  if (current.empty() && CacheIndex::AnyPending()) CacheIndex::Current().CommitInBackground();
}

// Commits during the call, unlike OnUpdate and OnComplete. It is used where the process may be
// suspended or ended soon after, before background work could finish.
void FileManager::CommitIndex() {
  if (!CacheIndex::AnyPending()) return;
  if (auto s = CacheIndex::Current().Commit(); !s) lumora::Log::Error(s.message());
}

// Keeps rows from waiting for the last batch to end: during a long run of downloads they are
// committed once they have been pending for kCommitSeconds.
void FileManager::OnUpdate() {
  if (!CacheIndex::AnyPending()) return;
  CacheIndex& index = CacheIndex::Current();
  index.Collect();
  if (index.PendingSeconds() >= CacheIndex::kCommitSeconds) index.CommitInBackground();
}

void FileManager::OnAppPause(bool paused) {
  // Resuming needs no commit, so only the change to paused acts.
  if (paused) CommitIndex();
}

void FileManager::OnAppQuit() {
  // Comes before the base class shuts the singleton down; OnDestroyed keeps the same order. A
  // second commit with nothing pending returns at once.
  CommitIndex();
  GenericSingleton<FileManager>::OnAppQuit();
}

// Lists the video requests of each batch that is not over, including those that have already
// succeeded while their batch still runs.
void FileManager::DumpFields(nlohmann::json& node) const {
  std::vector<std::string> videos;
  for (const auto& [id, batch] : CurrentDownloads()) {
    if (batch->IsOver()) continue;
    for (const FMRequest& request : batch->Requests) {
      if (request.source.kind == EFileType::Video) videos.push_back(request.source.normalised);
    }
  }
  node["videoDownloads"] = videos;
}

void FileManager::OnDestroyed() {
  CommitIndex();
  GenericSingleton<FileManager>::OnDestroyed();
}

void FileManager::OnCreated() {
  GenericSingleton<FileManager>::OnCreated();
  CacheState& state = CacheBook();
  // The flag lives in CacheBook, not in the instance, so a FileManager created again while that
  // state lasts does not sweep. By then the folders may hold partial files of running downloads.
  if (state.swept) return;
  state.swept = true;
  const std::string save = Utilities::SavePath();
  for (EFileType kind : {EFileType::Video, EFileType::Audio, EFileType::Image, EFileType::Data}) {
    const std::string folder = files::Join(save, FileTypeName(kind));
    if (!files::IsDirectory(folder)) continue;
    files::AtomicFileWriter::RemoveLeftoversIn(folder);
    lumora::http::RemoveOrphanedPartials(folder);
    // Kinds that the store does not record are skipped, since every file in their folders would
    // look unrecorded.
    if (CacheStore::IsRecordedKind(kind)) CacheIndex::Current().SweepUnrecorded(folder);
  }
}

// --- Platform hooks ---

void FileManager::SetHttpClient(lumora::HttpClient* client) {
  // The pointer is kept, not owned: the client must outlive its use here. Passing null goes back
  // to the shared one.
  CacheBook().client = client;
}

// Looked up on each call, so a client set later is used from the next call on.
lumora::HttpClient& FileManager::Http() {
  lumora::HttpClient* client = CacheBook().client;
  return client ? *client : lumora::HttpClient::Shared();
}

void FileManager::SetAudio(lumora::Audio* audio) {
  CacheStore::SetAudio(audio);
}

lumora::TaskHandle FileManager::RunTask(lumora::Task task) {
  return StartTask(std::move(task));
}

lumora::HttpClient& FileManager::Client() {
  return Http();
}

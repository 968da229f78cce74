#include "cache/FileManager.h"

#include <filesystem>

#include "cache/UrlForm.h"
#include "common/SingletonSupport.h"
#include "platform/core/Log.h"
#include "platform/render/BuiltinImages.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/http/UrlEncoding.h"
#include "platform/services/system/NetworkReachability.h"
#include "storage/DataFileNaming.h"

namespace files = lumora::files;

namespace {

struct CacheState {
  std::map<std::string, std::shared_ptr<FMDownloadObject>> currentDownloads;
  std::map<std::string, std::vector<std::string>> downloadReferences;
  lumora::HttpClient* client = nullptr;
  lumora::Audio* audio = nullptr;
};

CacheState& CacheBook() {
  return singleton_support::PerRun<CacheState>();
}

void FailNoInternet(const FailureHandler& onFail) {
  if (onFail) onFail(EFailureReason::INTERNETCONNECTION, std::string(FailureMessages::NoInternet));
}

// The single-URL id; multi-URL ids come from BatchId.
std::optional<std::string> UrlId(const std::string& url) {
  auto normalised = NormalizedAbsoluteUrl(url);
  if (!normalised) return std::nullopt;
  return Utilities::GenerateUniqueId(*normalised);
}

}  // namespace

// --- Requests ---

template <typename Complete>
FileManager::Delivery FileManager::BeginDelivery(const Complete& onComplete, lumora::Object* owner,
                                                 const FailureHandler& onFail,
                                                 const ProgressHandler& onProgress,
                                                 bool needDataOnComplete,
                                                 std::vector<std::string>& urls) {
  if (!GetFile(onComplete, owner, onFail, onProgress, needDataOnComplete, urls))
    return Delivery::Pending;
  if (onProgress) onProgress(100);
  if (!onComplete) return Delivery::Done;
  if (!needDataOnComplete) {
    onComplete(std::nullopt);
    return Delivery::Done;
  }
  return Delivery::Content;
}

bool FileManager::GetVideo(OnVideoComplete onComplete, lumora::Object* owner, FailureHandler onFail,
                           ProgressHandler onProgress, bool needDataOnComplete,
                           std::vector<std::string> urls) {
  const Delivery delivery =
      BeginDelivery(onComplete, owner, onFail, onProgress, needDataOnComplete, urls);
  if (delivery != Delivery::Content) return delivery == Delivery::Done;
  PathList paths;
  for (const std::string& url : urls)
    paths.push_back(GetFilePath(url));
  onComplete(paths);
  return true;
}

bool FileManager::GetImage(OnImageComplete onComplete, lumora::Object* owner, FailureHandler onFail,
                           ProgressHandler onProgress, bool needDataOnComplete,
                           std::vector<std::string> urls) {
  const Delivery delivery =
      BeginDelivery(onComplete, owner, onFail, onProgress, needDataOnComplete, urls);
  if (delivery != Delivery::Content) return delivery == Delivery::Done;
  ImageList images;
  for (const std::string& url : urls) {
    auto image = LoadImageFromCache(url);
    if (!image) lumora::Log::Error(image.message());
    images.push_back(image ? *image : nullptr);
  }
  onComplete(images);
  return true;
}

bool FileManager::GetData(OnDataComplete onComplete, lumora::Object* owner, FailureHandler onFail,
                          ProgressHandler onProgress, bool needDataOnComplete,
                          std::vector<std::string> urls) {
  const Delivery delivery =
      BeginDelivery(onComplete, owner, onFail, onProgress, needDataOnComplete, urls);
  if (delivery != Delivery::Content) return delivery == Delivery::Done;
  TextList texts;
  for (const std::string& url : urls) {
    auto location = CachedDataFileOf(url);
    texts.push_back(location ? Utilities::LoadJsonData(location->key, DataSaveType,
                                                       location->directory, location->extension)
                             : std::nullopt);
  }
  onComplete(texts);
  return true;
}

bool FileManager::GetAudio(OnAudioComplete onComplete, lumora::Object* owner, FailureHandler onFail,
                           ProgressHandler onProgress, bool needDataOnComplete,
                           std::vector<std::string> urls) {
  const Delivery delivery =
      BeginDelivery(onComplete, owner, onFail, onProgress, needDataOnComplete, urls);
  if (delivery != Delivery::Content) return delivery == Delivery::Done;
  if (urls.empty()) {
    onComplete(ClipList{});
    return true;
  }
  auto clips = std::make_shared<ClipList>();
  const size_t wanted = urls.size();
  for (const std::string& url : urls) {
    StartTask(LoadAudioFromCache(
        GetFilePath(url),
        [clips, wanted, onComplete](std::shared_ptr<lumora::AudioClip> clip) {
          clips->push_back(std::move(clip));
          if (clips->size() == wanted) onComplete(*clips);
        },
        [onFail](EFailureReason reason, const std::string& message) {
          if (onFail) onFail(reason, message);
        }));
  }
  return true;
}

bool FileManager::GetFile(const CompletionHandler& onComplete, lumora::Object* owner,
                          const FailureHandler& onFail, const ProgressHandler& onProgress,
                          bool needDataOnComplete, std::vector<std::string>& urls) {
  if (urls.empty()) {
    FailNoInternet(onFail);
    return false;
  }
  std::erase_if(urls, [](const std::string& url) { return url.empty(); });

  auto id = BatchId(urls);
  if (!id) {
    FailNoInternet(onFail);
    return false;
  }

  bool anyMissing = false;
  for (const std::string& url : urls)
    anyMissing = anyMissing || !IsFileDownloaded(url);
  if (!anyMissing) return true;

  if (lumora::system::NetworkReachability() == lumora::system::Reachability::NotReachable) {
    FailNoInternet(onFail);
    return false;
  }

  const std::string ownerKey = OwnerKey(owner);
  DownloadReferences()[ownerKey].push_back(*id);

  auto& current = CurrentDownloads();
  if (auto running = current.find(*id); running != current.end()) {
    running->second->AppendDownload(urls.front(), onComplete, onProgress, onFail);
    return false;
  }
  auto batch = FMDownloadObject::CreateRequest(urls, onComplete, owner, *id, onProgress, onFail,
                                               needDataOnComplete);
  // In the map before it starts, so that a batch ending inside StartDownload is forgotten.
  current[*id] = batch;
  batch->OnDownloadComplete.Add([](FMDownloadObject& done) { FileManager::OnComplete(done); });
  batch->StartDownload();
  return false;
}

std::optional<std::string> FileManager::BatchId(const std::vector<std::string>& urls) {
  if (urls.empty()) return std::string();
  if (urls.size() == 1) {
    if (GetFileType(urls.front()) == EFileType::Invalid) return std::nullopt;
    return UrlId(urls.front());
  }
  // The whole ordered list, so that two batches ending in the same file name stay apart.
  std::string joined;
  for (const std::string& url : urls) {
    if (GetFileType(url) == EFileType::Invalid) return std::nullopt;
    auto normalised = NormalizedAbsoluteUrl(url);
    if (!normalised) return std::nullopt;
    joined += *normalised;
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
  return std::to_string(owner ? owner->InstanceId() : 0);
}

bool FileManager::IsFileDownloaded(const std::string& url) {
  const std::string path = GetFilePath(url);
  return !path.empty() && files::Exists(path) && !files::IsDirectory(path);
}

bool FileManager::IsDownloadInitiated(const std::vector<std::string>& urls) {
  if (urls.size() != 1) return false;
  auto id = UrlId(urls.front());
  return id && CurrentDownloads().contains(*id);
}

bool FileManager::CancelDownload(const std::vector<std::string>& urls) {
  if (urls.size() != 1) return false;
  auto id = UrlId(urls.front());
  if (!id) return false;
  auto found = CurrentDownloads().find(*id);
  if (found == CurrentDownloads().end()) return false;
  // The batch may leave the map while it fails.
  std::shared_ptr<FMDownloadObject> batch = found->second;
  batch->OnFailure(EFailureReason::SELF, std::string(FailureMessages::Cancelled));
  return true;
}

void FileManager::RemoveReference(const lumora::Object* owner, const FMDownloadObject* batch) {
  RemoveReference(OwnerKey(owner), batch);
}

void FileManager::RemoveReference(const std::string& ownerKey, const FMDownloadObject* batch) {
  auto& references = DownloadReferences();
  auto entry = references.find(ownerKey);
  if (entry == references.end()) return;
  auto& current = CurrentDownloads();
  if (batch) {
    if (auto found = current.find(batch->Id); found != current.end())
      found->second->NullCallBacks();
  } else {
    for (const std::string& id : entry->second) {
      if (auto found = current.find(id); found != current.end()) found->second->NullCallBacks();
    }
  }
  references.erase(entry);
}

// --- Files ---

void FileManager::RemoveFile(const std::string& url) {
  const std::string path = GetFilePath(url);
  if (path.empty() || !files::Exists(path)) return;
  if (auto s = files::DeleteFile(path); !s) lumora::Log::Error(s.message());
}

void FileManager::RemoveSingleFile(const std::string& path) {
  lumora::Log::Info("DELETING CURRENT FILE");
  if (auto s = files::DeleteFile(files::PathFromFileUrl(path)); !s) lumora::Log::Error(s.message());
}

bool FileManager::IsCacheFile(const std::string& path, EFileType kind) {
  if (kind == EFileType::Invalid) return false;
  const std::filesystem::path file(files::PathFromFileUrl(path));
  if (!file.is_absolute() || !file.has_filename()) return false;
  std::error_code ec;
  const auto folder = std::filesystem::weakly_canonical(
      files::Join(Utilities::SavePath(), FileTypeName(kind)), ec);
  if (ec) return false;
  const auto resolved = std::filesystem::weakly_canonical(file, ec);
  return !ec && resolved.parent_path() == folder;
}

void FileManager::RemoveFolder(EFileType kind) {
  const std::string save = Utilities::SavePath();
  if (!files::IsDirectory(save)) return;
  const std::string folder = files::Join(save, FileTypeName(kind));
  if (auto s = files::DeleteDirectory(folder); !s) lumora::Log::Error(s.message());
}

std::string FileManager::GetFilePath(const std::string& url) {
  auto normalised = NormalizedAbsoluteUrl(url);
  if (!normalised) return {};
  const std::string folder = files::Join(Utilities::SavePath(), FileTypeName(GetFileType(url)));
  // NOTE: only the name is decoded (its extension already is); decoding the whole path
  // would also rewrite a '%' in the app data directory itself. The name comes from a digest
  // and a known extension, and anything else is reduced to one safe file name.
  const std::string name = Utilities::GenerateUniqueId(*normalised) + "." + GetFileFormat(url);
  return files::Join(folder, files::SafeFileName(name));
}

EFileType FileManager::GetFileType(const std::string& url) {
  return UrlFileType(url);
}

std::string FileManager::GetFileFormat(const std::string& url) {
  return UrlExtension(url);
}

std::string FileManager::GetFileName(const std::string& url) {
  auto segment = UrlLastSegment(url);
  if (!segment) return {};
  return lumora::http::PercentDecode(std::string_view(*segment).substr(0, segment->find('.')));
}

lumora::Result<std::shared_ptr<const CachedImage>> FileManager::LoadImageFromCache(
    const std::string& url) {
  const std::string path = GetFilePath(url);
  if (path.empty() || !files::Exists(path)) {
    return lumora::Error{"no cached image for " + url};
  }
  auto decoded = lumora::DecodeImageFile(path);
  if (!decoded) return lumora::Error{decoded.message()};
  auto image = std::make_shared<CachedImage>();
  image->name = GetFileName(url);
  image->pixels = std::move(*decoded);
  return std::shared_ptr<const CachedImage>(std::move(image));
}

lumora::Task FileManager::LoadAudioFromCache(
    std::string path, std::function<void(std::shared_ptr<lumora::AudioClip>)> onLoad,
    std::function<void(EFailureReason, const std::string&)> onFail) {
  auto fail = [&](const std::string& message) {
    lumora::Log::Error(message);
    if (onFail) onFail(EFailureReason::TECHNICAL, message);
  };
  auto audio = AudioForClips();
  if (!audio) {
    fail(audio.message());
    co_return;
  }
  auto bytes = files::ReadFile(path);
  if (!bytes) {
    fail(bytes.message());
    co_return;
  }
  // The clip is named after the file's base name, like the file's own URL.
  std::string name = path.substr(path.rfind('/') + 1);
  name = name.substr(0, name.find('.'));
  auto clip = (*audio)->LoadClip(bytes->data(), bytes->size(), name);
  if (!clip) {
    fail(clip.message());
    co_return;
  }
  if (onLoad) onLoad(std::move(*clip));
}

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

lumora::Status FileManager::SaveToCache(const lumora::HttpRequest& request) {
  const std::string url(UpToQuery(request.Url()));
  const EFileType kind = GetFileType(url);
  if (kind == EFileType::Invalid) return lumora::Success();
  const std::string folder = files::Join(Utilities::SavePath(), FileTypeName(kind));
  if (auto s = files::CreateDirectories(folder); !s) return s;

  if (kind == EFileType::Data) {
    auto location = CachedDataFileOf(url);
    if (!location) return lumora::Error{"no data file name for " + url};
    auto saved = Utilities::SaveJson(request.Text(), location->key, DataSaveType,
                                     location->directory, location->extension);
    if (!saved) return lumora::Error{saved.message()};
    return lumora::Success();
  }
  // A streamed download was renamed into place by the client when it completed.
  if (request.Kind() == lumora::DownloadKind::File && request.FilePath() == GetFilePath(url)) {
    return lumora::Success();
  }
  return files::WriteFileAtomic(GetFilePath(url), request.Body());
}

void FileManager::OnComplete(FMDownloadObject& batch) {
  lumora::Log::Info("Download completed " + std::to_string(batch.Urls.size()) + " files");
  lumora::Log::Info("Download completed id " + batch.Id);
  RemoveReference(batch.OwnerKey, &batch);
  auto& current = CurrentDownloads();
  if (auto found = current.find(batch.Id);
      found != current.end() && found->second.get() == &batch) {
    current.erase(found);
  }
}

// --- Platform hooks ---

void FileManager::SetHttpClient(lumora::HttpClient* client) {
  CacheBook().client = client;
}

lumora::HttpClient& FileManager::Http() {
  lumora::HttpClient* client = CacheBook().client;
  return client ? *client : lumora::HttpClient::Shared();
}

void FileManager::SetAudio(lumora::Audio* audio) {
  CacheBook().audio = audio;
}

lumora::Result<lumora::Audio*> FileManager::AudioForClips() {
  // The app's one Audio decodes clips; opening a mixer here would take the device from it.
  if (lumora::Audio* audio = CacheBook().audio) return audio;
  return lumora::Error{"cannot decode sounds: no audio service was handed to the file cache"};
}

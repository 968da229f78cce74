#include "cache/FMDownloadObject.h"

#include <algorithm>
#include <cctype>

#include "cache/FileManager.h"
#include "cache/UrlForm.h"
#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "storage/DataFileNaming.h"
#include "storage/Utilities.h"

namespace {

bool MentionsDiskFull(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text.find("disk full") != std::string::npos;
}

}  // namespace

std::shared_ptr<FMDownloadObject> FMDownloadObject::CreateRequest(
    const std::vector<std::string>& urls, CompletionHandler onComplete, lumora::Object* owner,
    std::string id, ProgressHandler onProgress, FailureHandler onFail, bool needDataOnComplete) {
  auto batch = std::make_shared<FMDownloadObject>();
  for (const std::string& url : urls)
    batch->Urls.push_back(NormalizedAbsoluteUrl(url).value_or(url));

  // One hex digit of a fresh checksum per request keeps caches on the way from answering.
  const std::string breaker = Utilities::GetMD5CheckSum(Guid::NewGuid());
  size_t position = 0;
  for (std::string& url : batch->Urls) {
    if (FileManager::IsFileDownloaded(url)) continue;
    const bool isData = FileManager::GetFileType(url) == EFileType::Data;
    const std::string target =
        isData ? std::string() : FileManager::GetFilePath(std::string(UpToQuery(url)));
    url += "?p=";
    url += breaker[position % breaker.size()];
    ++position;
    batch->Requests.push_back(FMRequest{url, target, nullptr});
  }

  batch->ProgressCallback.Add(std::move(onProgress));
  batch->OnCompleteCallback.push_back(std::move(onComplete));
  batch->OnFailureCallback = std::move(onFail);
  batch->Id = std::move(id);
  batch->NeedDataOnComplete = needDataOnComplete;
  batch->Owner = owner;
  batch->OwnerKey = FileManager::OwnerKey(owner);
  return batch;
}

FMDownloadObject& FMDownloadObject::StartDownload() {
  if (IsDownloadStarted) return *this;
  IsDownloadStarted = true;
  auto self = shared_from_this();

  lumora::HttpClient& http = FileManager::Http();
  for (FMRequest& request : Requests) {
    if (request.targetPath.empty()) {
      request.http = http.Get(request.url, lumora::DownloadKind::Text);
      continue;
    }
    // The client streams into a temporary file in this folder.
    const std::string folder = request.targetPath.substr(0, request.targetPath.rfind('/'));
    if (auto made = lumora::files::CreateDirectories(folder); !made) {
      lumora::Log::Error(made.message());
    }
    request.http = http.Download(request.url, request.targetPath);
  }

  FileManager* host = FileManager::Instance();
  // A request that fails at once ends the batch inside this loop.
  for (size_t i = 0; i < Requests.size() && !over_; ++i) {
    RunningTasks.push_back(host->StartTask(Transfer(self, i)));
  }
  if (Requests.empty() && !over_) {
    RunningTasks.push_back(host->StartTask(CompleteWithoutRequests(self)));
  }
  if (!over_) RunningTasks.push_back(host->StartTask(ReportProgress(self)));
  return *this;
}

FMDownloadObject& FMDownloadObject::AppendDownload(const std::string& url,
                                                   CompletionHandler onComplete,
                                                   ProgressHandler onProgress,
                                                   FailureHandler onFail) {
  if (FileManager::GetFileType(url) == EFileType::Invalid) return *this;
  OnCompleteCallback.push_back(std::move(onComplete));
  ProgressCallback.Add(std::move(onProgress));
  OnFailureCallback = std::move(onFail);
  return *this;
}

void FMDownloadObject::OnFailure(EFailureReason reason, const std::string& message) {
  if (over_) return;
  Fail(reason, message);
}

void FMDownloadObject::Fail(EFailureReason reason, const std::string& message) {
  over_ = true;
  auto self = shared_from_this();
  StopTasks();
  for (FMRequest& request : Requests) {
    if (!request.http) continue;
    request.http->Abort();
    request.http->Release();
  }
  if (FailureHandler handler = OnFailureCallback) handler(reason, message);
  OnFailureCallback = nullptr;
  OnCompleteCallback.clear();
  RaiseDownloadComplete();
}

void FMDownloadObject::NullCallBacks() {
  OnCompleteCallback.clear();
  OnFailureCallback = nullptr;
}

bool FMDownloadObject::IsBatchDownloadOver() {
  ++downloadCounter;
  return downloadCounter == static_cast<std::int32_t>(Requests.size());
}

// --- Tasks ---

lumora::Task FMDownloadObject::Transfer(std::shared_ptr<FMDownloadObject> self, size_t index) {
  std::shared_ptr<lumora::HttpRequest> http = self->Requests[index].http;
  co_await http;
  if (self->over_) co_return;
  if (!http->Succeeded()) {
    lumora::Log::Error("download failed: " + http->Url() + ": " + http->Error());
    if (MentionsDiskFull(http->Error())) {
      self->OnFailure(EFailureReason::STORAGEFULL, std::string(FailureMessages::DiskFull));
    } else {
      self->OnFailure(EFailureReason::TECHNICAL, std::string(FailureMessages::InternetFailed));
    }
    co_return;
  }
  // An error page served with 200 is no video: it never enters the cache as one.
  if (FileManager::GetFileType(http->Url()) == EFileType::Video &&
      http->ContentType().rfind("text/", 0) == 0) {
    lumora::Log::Error("download failed: " + http->Url() + ": the answer is " +
                       http->ContentType() + ", not a video");
    (void)lumora::files::DeleteFile(http->FilePath());
    self->OnFailure(EFailureReason::TECHNICAL, std::string(FailureMessages::InternetFailed));
    co_return;
  }
  if (auto stored = FileManager::SaveToCache(*http); !stored) {
    lumora::Log::Error("cannot store " + http->Url() + ": " + stored.message());
    if (MentionsDiskFull(stored.message())) {
      self->OnFailure(EFailureReason::STORAGEFULL, std::string(FailureMessages::DiskFull));
      co_return;
    }
  }
  self->CompletionStep();
}

lumora::Task FMDownloadObject::ReportProgress(std::shared_ptr<FMDownloadObject> self) {
  while (!self->over_) {
    co_await lumora::NextFrame{};
    if (self->over_ || self->Requests.empty()) co_return;
    double sum = 0;
    for (const FMRequest& request : self->Requests)
      sum += request.http ? request.http->Progress() : 0;
    const int figure = static_cast<int>(sum / static_cast<double>(self->Requests.size()) * 100);
    // 100 belongs to the completion step: a body fully received is not yet stored.
    self->ProgressCallback.Invoke(static_cast<float>(std::min(figure, 99)));
  }
}

lumora::Task FMDownloadObject::CompleteWithoutRequests(std::shared_ptr<FMDownloadObject> self) {
  co_await lumora::NextFrame{};
  if (self->over_) co_return;
  self->downloadCounter = -1;  // IsBatchDownloadOver counts it up to the zero requests
  self->CompletionStep();
}

// --- Completion ---

void FMDownloadObject::CompletionStep() {
  if (!IsBatchDownloadOver()) return;
  over_ = true;
  auto self = shared_from_this();
  StopTasks();
  ProgressCallback.Invoke(100);
  for (std::string& url : Urls)
    url = std::string(UpToQuery(url));

  const bool wantsClips =
      NeedDataOnComplete && std::any_of(OnCompleteCallback.begin(), OnCompleteCallback.end(),
                                        [](const CompletionHandler& handler) {
                                          return std::holds_alternative<OnAudioComplete>(handler);
                                        });
  if (!wantsClips) {
    Deliver(nullptr);
    RaiseDownloadComplete();
    return;
  }
  LoadClipsThenDeliver();
}

void FMDownloadObject::LoadClipsThenDeliver() {
  auto self = shared_from_this();
  auto clips = std::make_shared<ClipList>();
  auto failed = std::make_shared<bool>(false);
  const size_t wanted = Urls.size();
  if (wanted == 0) {
    Deliver(clips.get());
    RaiseDownloadComplete();
    return;
  }
  FileManager* host = FileManager::Instance();
  for (const std::string& url : Urls) {
    host->StartTask(FileManager::LoadAudioFromCache(
        FileManager::GetFilePath(url),
        [self, clips, failed, wanted](std::shared_ptr<lumora::AudioClip> clip) {
          if (*failed) return;
          clips->push_back(std::move(clip));
          if (clips->size() != wanted) return;
          self->Deliver(clips.get());
          self->RaiseDownloadComplete();
        },
        // A clip that cannot be loaded ends the batch with its failure, so that the batch
        // does not wait forever for the rest of its clips.
        [self, failed](EFailureReason reason, const std::string& message) {
          if (*failed) return;
          *failed = true;
          self->Fail(reason, message);
        }));
    if (*failed) break;
  }
}

void FMDownloadObject::Deliver(const ClipList* clips) {
  // Handlers may clear the batch's handlers or start other requests while they run.
  const std::vector<CompletionHandler> handlers = OnCompleteCallback;
  std::optional<PathList> paths;
  std::optional<ImageList> images;
  std::optional<TextList> texts;

  auto pathsNow = [&]() -> const PathList& {
    if (!paths) {
      paths.emplace();
      if (NeedDataOnComplete) {
        for (const std::string& url : Urls)
          paths->push_back("file://" + FileManager::GetFilePath(url));
      }
    }
    return *paths;
  };
  auto imagesNow = [&]() -> const ImageList& {
    if (!images) {
      images.emplace();
      if (NeedDataOnComplete) {
        for (const std::string& url : Urls) {
          auto image = FileManager::LoadImageFromCache(url);
          if (!image) lumora::Log::Error(image.message());
          images->push_back(image ? *image : nullptr);
        }
      }
    }
    return *images;
  };
  auto textsNow = [&]() -> const TextList& {
    if (!texts) {
      texts.emplace();
      if (NeedDataOnComplete) {
        for (const std::string& url : Urls) {
          auto location = CachedDataFileOf(url);
          auto text = location ? Utilities::LoadJsonData(location->key, FileManager::DataSaveType,
                                                         location->directory, location->extension)
                               : std::nullopt;
          lumora::Log::Info("Json type data " + text.value_or(""));
          texts->push_back(std::move(text));
        }
      }
    }
    return *texts;
  };
  static const ClipList kNoClips;

  for (const CompletionHandler& handler : handlers) {
    std::visit(
        [&](const auto& call) {
          using Call = std::decay_t<decltype(call)>;
          if (!call) return;
          if constexpr (std::is_same_v<Call, OnVideoComplete>) {
            call(pathsNow());
          } else if constexpr (std::is_same_v<Call, OnImageComplete>) {
            call(imagesNow());
          } else if constexpr (std::is_same_v<Call, OnDataComplete>) {
            call(textsNow());
          } else {
            call(clips && NeedDataOnComplete ? *clips : kNoClips);
          }
        },
        handler);
  }
}

void FMDownloadObject::StopTasks() {
  for (const lumora::TaskHandle& task : RunningTasks)
    task.Stop();
  RunningTasks.clear();
}

void FMDownloadObject::RaiseDownloadComplete() {
  auto self = shared_from_this();
  OnDownloadComplete.Invoke(*this);
}

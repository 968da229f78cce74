/*
 * Runs one batch of downloads from request to delivery. CreateRequest picks the URLs that are not
 * cached, and StartDownload sends them and starts a Transfer task for each, beside one task for
 * progress. A Transfer retries, stores its answer through CacheStore and counts itself in
 * CompletionStep; the last one delivers to the requesters. The flag over_ closes the batch on the
 * first failure or on completion, so tasks test it after each wait. Tasks hold a shared pointer to
 * the batch, which keeps it alive while they run.
 */
#include "cache/FMDownloadObject.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <random>
#include <set>

#include "cache/CacheStore.h"
#include "platform/core/Ascii.h"
#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"
#include "storage/Utilities.h"

namespace {

// Storage failures are told apart by their text alone, so an error for a full disk has to contain
// these words, in any case, to be reported as STORAGEFULL.
bool MentionsDiskFull(const std::string& text) {
  return lumora::ascii::ToLower(text).find("disk full") != std::string::npos;
}

// The URL with the cache-breaking parameter: a query of its own, or one more parameter of
// the query it has, before any fragment (which never goes on the wire).
std::string WithCacheBreaker(const std::string& url, char digit) {
  const size_t fragment = url.find('#');
  std::string out = url.substr(0, fragment);
  out += out.find('?') == std::string::npos ? "?p=" : "&p=";
  out += digit;
  return out;
}

// A factor from 0.5 up to 1.0 that spreads retries out, so that requests which failed together do
// not all return at the same moment.
double Jitter() {
  static thread_local std::mt19937 generator{std::random_device{}()};
  return std::uniform_real_distribution<double>(0.5, 1.0)(generator);
}

}  // namespace

// Requesters without an owner all share the empty key; Deliver treats that key as having no owner
// to look up.
std::string FMRequester::KeyOf(const lumora::Object* owner) {
  return owner ? std::to_string(owner->InstanceId()) : std::string();
}

// Builds the batch without sending anything. Urls keeps the whole list while Requests gets only
// what is not cached, so delivery also covers files that were already there.
std::shared_ptr<FMDownloadObject> FMDownloadObject::CreateRequest(
    Host& host, const std::vector<CacheUrl>& urls, CompletionHandler onComplete, lumora::Object* owner,
    std::string id, ProgressHandler onProgress, FailureHandler onFail, bool needDataOnComplete) {
  auto batch = std::make_shared<FMDownloadObject>();
  batch->host_ = &host;
  batch->Urls = urls;
  if (!batch->Urls.empty()) batch->Kind = batch->Urls.back().kind;

  // One hex digit of a fresh checksum per request keeps caches on the way from answering.
  const std::string breaker = Utilities::GetMD5CheckSum(Guid::NewGuid());
  size_t position = 0;
  for (const CacheUrl& url : batch->Urls) {
    if (CacheStore::IsCached(url)) continue;
    FMRequest request;
    request.source = url;
    // The parameter goes only into the address that is sent. The source keeps the normalised URL,
    // from which the file's name was made, so the stored path is the same for each download. The
    // modulo starts the digits over when there are more requests than digits.
    request.url = WithCacheBreaker(url.normalised, breaker[position % breaker.size()]);
    ++position;
    batch->Requests.push_back(std::move(request));
  }

  batch->Requesters.push_back(FMRequester{FMRequester::KeyOf(owner), owner,
                                          std::move(onComplete), std::move(onFail),
                                          std::move(onProgress)});
  batch->Id = std::move(id);
  batch->NeedDataOnComplete = needDataOnComplete;
  batch->Owner = owner;
  return batch;
}

// A second call does nothing. Folders and index are made ready before the first Send, so a storage
// problem ends the batch through Fail with no request to abort.
FMDownloadObject& FMDownloadObject::StartDownload() {
  if (IsDownloadStarted) return *this;
  IsDownloadStarted = true;
  auto self = shared_from_this();

  // A folder that cannot be made is this device's problem, told before anything is sent.
  std::set<std::string> folders;
  for (const FMRequest& request : Requests) {
    if (request.source.kind == EFileType::Invalid) continue;
    folders.insert(lumora::files::Join(Utilities::SavePath(), FileTypeName(request.source.kind)));
  }
  for (const std::string& folder : folders) {
    if (auto made = lumora::files::CreateDirectories(folder); !made) {
      lumora::Log::Error(made.message());
      Fail(MentionsDiskFull(made.message()) ? EFailureReason::STORAGEFULL
                                            : EFailureReason::TECHNICAL,
           MentionsDiskFull(made.message())
               ? std::string(FailureMessages::DiskFull)
               : std::string(FailureMessages::StorageFailed) + ": " + made.message());
      return *this;
    }
  }

  // Downloads are sent unsynced, and the index must be on disk before such a file can appear. A
  // batch with nothing to fetch has no need of it.
  if (!Requests.empty()) {
    if (auto ready = CacheStore::PrepareIndex(); !ready) {
      lumora::Log::Error(ready.message());
      Fail(MentionsDiskFull(ready.message()) ? EFailureReason::STORAGEFULL
                                             : EFailureReason::TECHNICAL,
           MentionsDiskFull(ready.message())
               ? std::string(FailureMessages::DiskFull)
               : std::string(FailureMessages::StorageFailed) + ": " + ready.message());
      return *this;
    }
  }
  // Each request is sent before the first Transfer starts, so the downloads run side by side and a
  // Transfer finds its http already set.
  for (FMRequest& request : Requests)
    Send(request);
  for (size_t i = 0; i < Requests.size(); ++i)
    RunningTasks.push_back(host_->RunTask(Transfer(self, i)));
  // With no requests there is no Transfer to reach CompletionStep, so a task of its own completes
  // the batch.
  if (Requests.empty()) RunningTasks.push_back(host_->RunTask(CompleteWithoutRequests(self)));
  RunningTasks.push_back(host_->RunTask(ReportProgress(self)));
  return *this;
}

// Serves the first attempt and each retry; a retry replaces request.http with a new request.
void FMDownloadObject::Send(FMRequest& request) {
  lumora::HttpClient& http = host_->Client();
  // Data is read as text and stored by the save-file layer.
  if (request.source.kind == EFileType::Data) {
    request.http = http.Get(request.url, lumora::DownloadKind::Text);
    return;
  }
  // Videos are long enough to be worth continuing where a failed attempt stopped.
  lumora::HttpOptions options;
  options.resumable = request.source.kind == EFileType::Video;
  // The cache index records the file's digest instead (CacheIndex.h).
  options.durability = lumora::FileDurability::Unsynced;
  request.http = http.Download(request.url, request.source.path, options);
}

// Adds a listener, not a download: apart from its kind the URL is not used, and the joiner
// receives the results of the URLs the batch was created with.
FMDownloadObject& FMDownloadObject::AppendDownload(const CacheUrl& url,
                                                   CompletionHandler onComplete,
                                                   ProgressHandler onProgress,
                                                   FailureHandler onFail, lumora::Object* owner) {
  if (url.kind == EFileType::Invalid) return *this;
  Requesters.push_back(FMRequester{FMRequester::KeyOf(owner), owner, std::move(onComplete),
                                   std::move(onFail), std::move(onProgress)});
  return *this;
}

void FMDownloadObject::OnFailure(EFailureReason reason, const std::string& message) {
  if (over_) return;
  Fail(reason, message);
}

// Unlike OnFailure, this does not test over_, because a clip can still fail after CompletionStep
// has set it. The flag is set and the tasks are stopped before the requests are aborted, so no
// Transfer takes the abort for a failure to retry. The requesters are told next, and the
// completion event comes last.
void FMDownloadObject::Fail(EFailureReason reason, const std::string& message) {
  over_ = true;
  auto self = shared_from_this();
  StopTasks();
  for (FMRequest& request : Requests) {
    // Still null when the batch fails in StartDownload before anything was sent.
    if (!request.http) continue;
    request.http->Abort();
    request.http->Release();
  }
  for (const FMRequester& requester : LiveRequesters()) {
    if (requester.onFail) requester.onFail(reason, message);
  }
  Requesters.clear();
  RaiseDownloadComplete();
}

// Only the listeners go. The transfers carry on, and their files are still stored.
void FMDownloadObject::NullCallBacks() {
  Requesters.clear();
}

void FMDownloadObject::NullCallBacks(const std::string& ownerKey) {
  std::erase_if(Requesters, [&ownerKey](const FMRequester& requester) {
    return requester.ownerKey == ownerKey;
  });
}

// Not a plain query: each call counts one finished request, so it must be called once per request.
// With three requests, the third call returns true.
bool FMDownloadObject::IsBatchDownloadOver() {
  ++downloadCounter;
  return downloadCounter == static_cast<std::int32_t>(Requests.size());
}

// Also removes the dead requesters from the batch itself, not just from the copy it returns.
std::vector<FMRequester> FMDownloadObject::LiveRequesters() {
  std::erase_if(Requesters, [](const FMRequester& requester) { return !requester.Live(); });
  // A copy: handlers may release owners or join requests while they run.
  return Requesters;
}

// --- Tasks ---

std::optional<double> FMDownloadObject::RetryDelay(FMRequest& request) const {
  // An absent result means give up; otherwise it is the number of seconds to wait before the next
  // Send.
  const lumora::HttpRequest& http = *request.http;
  if (!http.MayRetry() || http.WasAborted()) return std::nullopt;
  // An attempt that got further than any before it starts the count again, so only attempts
  // without progress use up the limit. With bestHeld at 5000, one that resumed at 5000 and
  // received 2000 holds 7000 and resets attempts.
  const std::uint64_t held = http.ResumedFrom() + http.BytesReceived();
  if (held > request.bestHeld) {
    request.bestHeld = held;
    request.attempts = 0;
  }
  const lumora::Settings& settings = lumora::Settings::Global();
  // With a limit of 3, three fruitless attempts in a row are each followed by a retry, and the
  // fourth ends it.
  if (++request.attempts > settings.GetInt(lumora::setting::kDownloadRetryCount))
    return std::nullopt;
  const double cap = settings.GetFloat(lumora::setting::kDownloadRetryBackoffMax);
  // The wait doubles with each attempt: a setting of 1 s gives 1, 2, 4, 8. The count is at least 1
  // here, so the first exponent is 0.
  const double base = settings.GetFloat(lumora::setting::kDownloadRetryBackoff) *
                      std::pow(2.0, request.attempts - 1);
  // Jitter is applied after the cap, so long waits are spread too. With base 4, cap 10 and jitter
  // 0.75 the wait is 3 s; a Retry-After of 8 raises it to 8, and one of 60 is cut to 10.
  const double wait = std::max(std::min(base, cap) * Jitter(), http.RetryAfter().value_or(0));
  return std::min(wait, cap);
}

void FMDownloadObject::FailFor(const lumora::HttpRequest& http) {
  lumora::Log::Error("download failed: " + http.Url() + ": " + http.Error());
  // Tested before IsLocalError, so that a full disk is reported as STORAGEFULL even when the
  // client also counts it as a local error.
  if (MentionsDiskFull(http.Error())) {
    OnFailure(EFailureReason::STORAGEFULL, std::string(FailureMessages::DiskFull));
  } else if (http.IsLocalError()) {
    OnFailure(EFailureReason::TECHNICAL,
              std::string(FailureMessages::StorageFailed) + ": " + http.Error());
  } else if (http.StatusCode() == 404 || http.StatusCode() == 410) {
    OnFailure(EFailureReason::TECHNICAL, std::string(FailureMessages::NotOnServer));
  } else {
    OnFailure(EFailureReason::TECHNICAL, std::string(FailureMessages::InternetFailed));
  }
}

namespace {

// Why a finished video download holds no video, or "" when it may.
std::string WhyNotAVideo(const lumora::HttpRequest& http) {
  if (http.ContentType().rfind("text/", 0) == 0)
    return "the answer is " + http.ContentType() + ", not a video";
  // A streamed answer is measured on disk, and a size that cannot be read counts as empty.
  const bool empty = http.Kind() == lumora::DownloadKind::File
                         ? lumora::files::FileSize(http.FilePath()).value_or(0) == 0
                         : http.Body().empty();
  return empty ? "the answer is empty" : "";
}

}  // namespace

lumora::Task FMDownloadObject::Transfer(std::shared_ptr<FMDownloadObject> self, size_t index) {
  for (;;) {
    // A copy of the pointer keeps the awaited request alive even if the batch's entry is replaced
    // meanwhile.
    std::shared_ptr<lumora::HttpRequest> http = self->Requests[index].http;
    co_await http;
    // The batch may have failed through another transfer during the wait; its requesters have then
    // been told already.
    if (self->over_) co_return;
    if (http->Succeeded()) break;
    auto delay = self->RetryDelay(self->Requests[index]);
    if (!delay) {
      self->FailFor(*http);
      co_return;
    }
    lumora::Log::Info("download retried in " + std::to_string(*delay) + " s: " + http->Url() +
                      ": " + http->Error());
    co_await lumora::WaitSeconds{*delay};
    if (self->over_) co_return;
    self->Send(self->Requests[index]);
  }
  // An error page served with 200, or an empty answer, is no video: it never enters the
  // cache as one.
  if (const lumora::HttpRequest& http = *self->Requests[index].http;
      self->Requests[index].source.kind == EFileType::Video) {
    // The client has already put the file under its final name, so it is deleted here. Store is
    // not reached, so the index gets no row for it.
    if (std::string why = WhyNotAVideo(http); !why.empty()) {
      lumora::Log::Error("download failed: " + http.Url() + ": " + why);
      (void)lumora::files::DeleteFile(http.FilePath());
      self->OnFailure(EFailureReason::TECHNICAL, std::string(FailureMessages::InternetFailed));
      co_return;
    }
  }
  // Storing comes before the count in CompletionStep, so requesters are not told of completion
  // until each file is in place.
  if (auto stored = CacheStore::Store(self->Requests[index].source, *self->Requests[index].http);
      !stored) {
    lumora::Log::Error("cannot store " + self->Requests[index].source.normalised + ": " +
                       stored.message());
    if (MentionsDiskFull(stored.message())) {
      self->OnFailure(EFailureReason::STORAGEFULL, std::string(FailureMessages::DiskFull));
    } else {
      self->OnFailure(EFailureReason::TECHNICAL,
                      std::string(FailureMessages::StorageFailed) + ": " + stored.message());
    }
    co_return;
  }
  self->CompletionStep();
}

lumora::Task FMDownloadObject::ReportProgress(std::shared_ptr<FMDownloadObject> self) {
  while (!self->over_) {
    co_await lumora::NextFrame{};
    // Ending here on an empty batch also keeps the division below from dividing by zero.
    if (self->over_ || self->Requests.empty()) co_return;
    double sum = 0;
    for (const FMRequest& request : self->Requests)
      sum += request.http ? request.http->Progress() : 0;
    // The mean over the requests sent, with cached URLs left out: progress of 1.0 and 0.5 gives
    // 75.
    const int figure = static_cast<int>(sum / static_cast<double>(self->Requests.size()) * 100);
    // 100 belongs to the completion step: a body fully received is not yet stored. A retry
    // that starts a file over never takes the figure back.
    self->lastFigure_ = std::max(self->lastFigure_, std::min(figure, 99));
    const float percent = static_cast<float>(self->lastFigure_);
    for (const FMRequester& requester : self->LiveRequesters()) {
      if (requester.onProgress) requester.onProgress(percent);
    }
  }
}

lumora::Task FMDownloadObject::CompleteWithoutRequests(std::shared_ptr<FMDownloadObject> self) {
  // Waiting a frame lets StartDownload return before the completion handlers run.
  co_await lumora::NextFrame{};
  if (self->over_) co_return;
  self->downloadCounter = -1;  // IsBatchDownloadOver counts it up to the zero requests
  self->CompletionStep();
}

// --- Completion ---

void FMDownloadObject::CompletionStep() {
  // Each stored request comes through here; all but the last stop at this line.
  if (!IsBatchDownloadOver()) return;
  over_ = true;
  auto self = shared_from_this();
  // The Transfer that made this call is among the tasks stopped; self keeps the batch valid
  // through the handlers that follow.
  StopTasks();
  for (const FMRequester& requester : LiveRequesters()) {
    if (requester.onProgress) requester.onProgress(100);
  }

  // Clips are decoded only if at least one requester takes sounds and the batch was asked for
  // data; otherwise delivery happens at once.
  const bool wantsClips =
      NeedDataOnComplete &&
      std::any_of(Requesters.begin(), Requesters.end(), [](const FMRequester& requester) {
        return std::holds_alternative<OnAudioComplete>(requester.onComplete);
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
  // Without URLs no clip callback would ever run, so the empty list is delivered here.
  if (wanted == 0) {
    Deliver(clips.get());
    RaiseDownloadComplete();
    return;
  }
  for (const CacheUrl& url : Urls) {
    host_->RunTask(CacheStore::LoadClip(
        url.path,
        [self, clips, failed, wanted](std::shared_ptr<lumora::AudioClip> clip) {
          // The batch has already reported its failure, so a clip that arrives later is dropped.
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
          // Fail is called directly because CompletionStep has already set over_; OnFailure would
          // return at once and the requesters would hear nothing.
          self->Fail(reason, message);
        }));
    // A load can fail while RunTask is still running; the remaining clips are then not started.
    if (*failed) break;
  }
}

// Each list is built when the first requester needs it and then shared, so several requesters cost
// one read of the files. Without NeedDataOnComplete the handlers still run, but with empty lists.
void FMDownloadObject::Deliver(const ClipList* clips) {
  const std::vector<FMRequester> requesters = LiveRequesters();
  std::optional<PathList> paths;
  std::optional<ImageList> images;
  std::optional<TextList> texts;

  auto pathsNow = [&]() -> const PathList& {
    if (!paths) {
      paths.emplace();
      if (NeedDataOnComplete) {
        for (const CacheUrl& url : Urls)
          paths->push_back("file://" + url.path);
      }
    }
    return *paths;
  };
  auto imagesNow = [&]() -> const ImageList& {
    if (!images) {
      images.emplace();
      if (NeedDataOnComplete) {
        for (const CacheUrl& url : Urls) {
          auto image = CacheStore::LoadImage(url);
          if (!image) lumora::Log::Error(image.message());
          // A picture that fails to load leaves a null in its place, so positions still match
          // Urls.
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
        for (const CacheUrl& url : Urls) {
          auto text = CacheStore::LoadData(url);
          lumora::Log::Info("Json type data " + text.value_or(""));
          texts->push_back(std::move(text));
        }
      }
    }
    return *texts;
  };
  static const ClipList kNoClips;

  for (const FMRequester& requester : requesters) {
    // An owner released or destroyed by an earlier handler is not called.
    if (!requester.Live()) continue;
    // The loop runs over a copy, which NullCallBacks does not change, so the key is looked up
    // again in the current list. A requester without an owner has no key to look up and is called.
    if (!requester.ownerKey.empty() &&
        std::none_of(Requesters.begin(), Requesters.end(), [&](const FMRequester& current) {
          return current.ownerKey == requester.ownerKey;
        })) {
      continue;
    }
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
            // A null clips pointer means none were loaded; the handler then gets an empty list.
            call(clips && NeedDataOnComplete ? *clips : kNoClips);
          }
        },
        requester.onComplete);
  }
}

void FMDownloadObject::StopTasks() {
  for (const lumora::TaskHandle& task : RunningTasks)
    task.Stop();
  RunningTasks.clear();
}

// The last step of both success and failure. The local pointer keeps the batch alive if a listener
// drops its own reference to it.
void FMDownloadObject::RaiseDownloadComplete() {
  auto self = shared_from_this();
  OnDownloadComplete.Invoke(*this);
}

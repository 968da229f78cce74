// FMDownloadObject: one download batch of the file cache. It fetches the URLs of one
// request that were not cached when it was made, all at once, stores each response in the
// cache, reports one combined progress figure every frame, and ends with exactly one
// outcome: the content for every requester's completion handler, or one failure told to
// every requester's failure handler. Its tasks run on the FileManager instance; every
// handler is called on the main thread.
//
// Transient failures (a connection refused or dropped, a time-out or stall, 408, 429,
// 5xx) are retried while the batch stays in progress: up to DOWNLOAD_RETRY_COUNT times in
// a row without the request getting further than before, after a jittered wait that starts
// at DOWNLOAD_RETRY_BACKOFF seconds, doubles, is capped at DOWNLOAD_RETRY_BACKOFF_MAX and
// honours a Retry-After up to that cap. Videos resume from what an earlier attempt (or an
// earlier run) already holds. The progress figure never goes backwards.
//
// Only FileManager makes, starts, joins and cancels batches; it keeps them by id in
// CurrentDownloads and forgets them when OnDownloadComplete is raised. A batch reaches
// back to it only through Host (its tasks and its HTTP client); the files themselves are
// CacheStore's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cache/CacheHandlers.h"
#include "cache/CacheUrl.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Task.h"
#include "platform/services/http/HttpClient.h"

// One GET of a batch. Files other than data stream into a temporary file beside
// `targetPath` and appear there only when complete; data responses are read as text.
struct FMRequest {
  CacheUrl source;  // the URL as requested, read once; its path names the stored file
  std::string url;  // on the wire, with the cache-breaking parameter
  std::shared_ptr<lumora::HttpRequest> http;
  // Failed attempts in a row that got no further than the best one before them.
  int attempts = 0;
  std::uint64_t bestHeld = 0;
};

// One requester of a batch: the handlers it gave and the owner they serve. A requester
// whose owner has been destroyed is skipped and dropped.
struct FMRequester {
  std::string ownerKey;  // empty: a request without an owner
  lumora::Ref<lumora::Object> owner;
  CompletionHandler onComplete;
  FailureHandler onFail;
  ProgressHandler onProgress;

  bool Live() const { return ownerKey.empty() || owner != nullptr; }
  // An owner's key: its instance id in decimal; empty for no owner.
  static std::string KeyOf(const lumora::Object* owner);
};

class FMDownloadObject : public std::enable_shared_from_this<FMDownloadObject> {
 public:
  // What a batch needs from the cache that runs it, which outlives every batch.
  class Host {
   public:
    // Runs a task of the batch, owned by the host.
    virtual lumora::TaskHandle RunTask(lumora::Task task) = 0;
    virtual lumora::HttpClient& Client() = 0;

   protected:
    ~Host() = default;
  };

  // Every requester, in joining order; their handlers are called in this order.
  std::vector<FMRequester> Requesters;
  std::vector<FMRequest> Requests;
  std::vector<lumora::TaskHandle> RunningTasks;
  std::string Id;
  bool NeedDataOnComplete = false;
  lumora::Event<FMDownloadObject&> OnDownloadComplete;
  std::vector<CacheUrl> Urls;  // in request order
  bool IsDownloadStarted = false;
  std::int32_t downloadCounter = 0;
  lumora::Ref<lumora::Object> Owner;
  // The kind of the batch's last URL.
  EFileType Kind = EFileType::Invalid;

  static std::shared_ptr<FMDownloadObject> CreateRequest(
      Host& host, const std::vector<CacheUrl>& urls, CompletionHandler onComplete, lumora::Object* owner,
      std::string id, ProgressHandler onProgress, FailureHandler onFail, bool needDataOnComplete);

  FMDownloadObject& StartDownload();
  FMDownloadObject& AppendDownload(const CacheUrl& url, CompletionHandler onComplete,
                                   ProgressHandler onProgress, FailureHandler onFail,
                                   lumora::Object* owner);
  void OnFailure(EFailureReason reason, const std::string& message);
  // Drops every requester's handlers.
  void NullCallBacks();
  // Drops the handlers of the requesters of one owner.
  void NullCallBacks(const std::string& ownerKey);
  bool IsBatchDownloadOver();

  bool IsOver() const { return over_; }

 private:
  static lumora::Task Transfer(std::shared_ptr<FMDownloadObject> self, size_t index);
  static lumora::Task ReportProgress(std::shared_ptr<FMDownloadObject> self);
  static lumora::Task CompleteWithoutRequests(std::shared_ptr<FMDownloadObject> self);

  void Send(FMRequest& request);
  // The wait before the next attempt of a request that failed, or absent when it must not
  // be retried.
  std::optional<double> RetryDelay(FMRequest& request) const;
  void FailFor(const lumora::HttpRequest& http);
  // After each request that finished without error.
  void CompletionStep();
  // Calls every live completion handler with the content its type takes.
  void Deliver(const ClipList* clips);
  void LoadClipsThenDeliver();
  void Fail(EFailureReason reason, const std::string& message);
  void StopTasks();
  void RaiseDownloadComplete();
  std::vector<FMRequester> LiveRequesters();

  Host* host_ = nullptr;
  // Set once the outcome is decided (delivery begun or failure), so a batch reports once.
  bool over_ = false;
  int lastFigure_ = 0;
};

// FMDownloadObject: one download batch of the file cache. It fetches the URLs of one
// request that were not cached when it was made, all at once, stores each response in the
// cache, reports one combined progress figure every frame, and ends with exactly one
// outcome: the content for every completion handler, or one failure. Its tasks run on the
// FileManager instance; every handler is called on the main thread.
//
// Only FileManager makes, starts, joins and cancels batches; it keeps them by id in
// CurrentDownloads and forgets them when OnDownloadComplete is raised.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cache/CacheHandlers.h"
#include "platform/runtime/Event.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Task.h"
#include "platform/services/http/HttpClient.h"

// One GET of a batch. Files other than data stream into a temporary file beside
// `targetPath` and appear there only when complete; data responses are read as text.
struct FMRequest {
  std::string url;         // with the cache-breaking suffix
  std::string targetPath;  // empty for data, which the save-file layer stores
  std::shared_ptr<lumora::HttpRequest> http;
};

class FMDownloadObject : public std::enable_shared_from_this<FMDownloadObject> {
 public:
  lumora::Event<float> ProgressCallback;
  std::vector<CompletionHandler> OnCompleteCallback;
  FailureHandler OnFailureCallback;
  std::vector<FMRequest> Requests;
  std::vector<lumora::TaskHandle> RunningTasks;
  std::string Id;
  bool NeedDataOnComplete = false;
  lumora::Event<FMDownloadObject&> OnDownloadComplete;
  std::vector<std::string> Urls;
  bool IsDownloadStarted = false;
  std::int32_t downloadCounter = 0;
  lumora::Ref<lumora::Object> Owner;
  // The owner's key in DownloadReferences, kept so that it outlives the owner.
  std::string OwnerKey;

  static std::shared_ptr<FMDownloadObject> CreateRequest(
      const std::vector<std::string>& urls, CompletionHandler onComplete, lumora::Object* owner,
      std::string id, ProgressHandler onProgress, FailureHandler onFail, bool needDataOnComplete);

  FMDownloadObject& StartDownload();
  FMDownloadObject& AppendDownload(const std::string& url, CompletionHandler onComplete,
                                   ProgressHandler onProgress, FailureHandler onFail);
  void OnFailure(EFailureReason reason, const std::string& message);
  void NullCallBacks();
  bool IsBatchDownloadOver();

  bool IsOver() const { return over_; }

 private:
  static lumora::Task Transfer(std::shared_ptr<FMDownloadObject> self, size_t index);
  static lumora::Task ReportProgress(std::shared_ptr<FMDownloadObject> self);
  static lumora::Task CompleteWithoutRequests(std::shared_ptr<FMDownloadObject> self);

  // After each request that finished without error.
  void CompletionStep();
  // Calls every completion handler with the content its type takes.
  void Deliver(const ClipList* clips);
  void LoadClipsThenDeliver();
  void Fail(EFailureReason reason, const std::string& message);
  void StopTasks();
  void RaiseDownloadComplete();

  // Set once the outcome is decided (delivery begun or failure), so a batch reports once.
  bool over_ = false;
};

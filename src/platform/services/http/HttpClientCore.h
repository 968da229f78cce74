// HttpClientCore: the state that the HTTP client's threads share, and the network thread's
// side of a request. Internal to the HTTP layer: HttpClient.cpp (the main-thread API),
// HttpNetwork.cpp (the network thread, "http-net") and HttpSyncWorkers.cpp (the sync
// workers, "http-sync-N").
//
// Threads and locks: `mutex` guards incoming, aborts, finished and stopping (main thread ⇄
// network thread); `syncMutex` guards the sync stage's queues and counters (network
// thread ⇄ sync workers). A Transfer belongs to the network thread while its request is
// active, to one sync worker while that worker holds the request, and to the main thread
// once the request is posted as finished.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/http/HttpClient.h"
#include "platform/services/http/PartialDownload.h"

namespace lumora {

namespace http_internal {

constexpr long kReceiveBuffer = 128 * 1024;
constexpr long kMaxHostConnections = 8;
// An HTTP error body of a file download is kept in memory for the error text, up to this.
constexpr size_t kMaxErrorBody = 64 * 1024;
// Bodies shorter than this are not worth keeping for a resume.
constexpr std::uint64_t kMinResumableBytes = 256 * 1024;

}  // namespace http_internal

// --- The network thread's side of a request ---

struct HttpRequest::Transfer {
  HttpClient::Core* core = nullptr;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  char curlError[CURL_ERROR_SIZE] = {};
  std::optional<files::AtomicFileWriter> file;
  std::string body;
  double connectTimeout = 0;
  double stallTimeout = 0;
  // Stall detection: when bytes last moved, counted from the moment the request is sent.
  std::chrono::steady_clock::time_point lastArrival;
  curl_off_t lastCount = -1;
  bool stalled = false;

  // The current response's headers (a redirect or an interim response resets them).
  long status = 0;
  std::string etag, lastModified, contentRange;
  std::optional<double> retryAfter;
  std::optional<std::uint64_t> contentLength;

  // Where the body goes, decided once the first body bytes (or the end) arrive.
  bool decided = false;
  bool toFile = false;
  // Resuming: the partial bytes asked to continue from and what they belong to.
  std::uint64_t offsetAsked = 0;
  http::PartialValidator validator;
  bool keepPartial = false;  // the partial file is described and may be kept on failure
  bool restart = false;      // the answer does not continue the partial file
  bool restarted = false;    // started over once already
  std::uint64_t expectedLength = 0;

  // Limits (HttpLimits): the body counted against its cap, and when the transfer began to
  // move, for its deadline.
  HttpLimits limits;
  std::uint64_t bodyBytes = 0;
  std::optional<std::chrono::steady_clock::time_point> movingSince;
  std::string limitError;
  std::string contentType;

  // The outcome.
  std::string error;
  bool networkError = false, localError = false, httpError = false, decodeError = false;
  bool mayRetry = false;
  std::optional<lumora::Image> image;
  std::uint64_t resumedFrom = 0;
  bool published = false;  // renamed into place; its folder still needs a sync
  // The body's digest as it streams in, when the file is written from its start.
  std::optional<files::DigestStream> digest;
  std::optional<files::FileDigest> fileDigest;

  void Fail(std::string text, bool local) {
    networkError = true;
    localError = local;
    error = std::move(text);
  }
  // Resets what one attempt learnt, for a restart.
  void ResetForRestart() {
    status = 0;
    etag.clear();
    lastModified.clear();
    contentRange.clear();
    retryAfter.reset();
    decided = toFile = keepPartial = restart = stalled = false;
    lastCount = -1;
    offsetAsked = 0;
    expectedLength = 0;
    digest.reset();
    body.clear();
    curlError[0] = '\0';
  }
};

struct HttpClient::Core {
  using RequestPtr = std::shared_ptr<HttpRequest>;

  std::mutex mutex;
  std::condition_variable readyToDeliver;
  std::deque<RequestPtr> incoming;
  std::vector<RequestPtr> aborts;
  std::vector<RequestPtr> finished;
  bool stopping = false;

  // The sync stage. Workers start when work comes and no worker is idle, and end after
  // kSyncIdleSeconds without work; one that ends leaves its thread in `endedWorkers`,
  // joined by the next start or the stop.
  std::mutex syncMutex;
  std::condition_variable syncWake;
  std::deque<RequestPtr> syncJobs;
  bool syncStopping = false;
  int syncBusy = 0;
  int syncIdleWorkers = 0;
  int syncNamed = 0;  // workers started so far, for their names
  std::chrono::duration<double> syncIdle{HttpClient::kSyncIdleSeconds};
  std::vector<std::thread> syncWorkers;
  std::vector<std::thread::id> endedWorkers;
  std::condition_variable folderWake;
  std::vector<RequestPtr> renamed;
  std::thread folderSyncer;
  bool folderSyncerIdle = false;
  bool folderSyncerEnded = true;
  std::atomic<int> threads{0};
  std::atomic<bool> workersEnded{false};

  std::atomic<std::uint64_t> totalReceived{0};
  CURLM* multi = nullptr;
  std::thread network;

  // Network thread only.
  std::deque<RequestPtr> pending;
  std::vector<RequestPtr> active;

  void Wake() { curl_multi_wakeup(multi); }

  void Post(RequestPtr request) {
    {
      std::lock_guard lock(mutex);
      finished.push_back(std::move(request));
    }
    readyToDeliver.notify_all();
  }

  // --- Network thread (HttpNetwork.cpp) ---
  void RunNetwork();
  void Activate(const RequestPtr& request);
  void Finish(const RequestPtr& request, int code);
  void Detach(HttpRequest& request);
  void CloseFile(HttpRequest& request, bool keepPartial);
  void Requeue(const RequestPtr& request);
  static bool Decide(HttpRequest& request);
  static size_t OnBody(char* data, size_t size, size_t count, void* user);
  static size_t OnHeader(char* data, size_t size, size_t count, void* user);
  static int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t);

  // --- Sync workers (HttpSyncWorkers.cpp) ---
  // Hands a finished file download or picture to the workers.
  void QueueSync(RequestPtr request);
  // Lets the queued work finish, then joins the workers.
  void StopSyncWorkers();
  void RunSync();
  void RunFolderSync();
  void SyncOne(HttpRequest& request);
  // Under syncMutex: joins the threads of workers that ended.
  void ReapEndedWorkers(std::unique_lock<std::mutex>& lock);
};

}  // namespace lumora

// The sync workers ("http-sync-N") and the folder syncer ("http-sync-dir"), both started
// when work comes and ended when none has come for kSyncIdleSeconds: a finished file
// download is flushed, synced when asked, digested and renamed into place here, a picture
// decoded, so that neither holds up the network thread.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "platform/core/ThreadName.h"
#include "platform/services/http/HttpClientCore.h"

namespace lumora {

using namespace http_internal;

void HttpClient::Core::QueueSync(RequestPtr request) {
  {
    std::unique_lock lock(syncMutex);
    ReapEndedWorkers(lock);
    syncJobs.push_back(std::move(request));
    // Every job waiting should find a worker of its own, up to the cap.
    if (static_cast<int>(syncJobs.size()) > syncIdleWorkers &&
        static_cast<int>(syncWorkers.size()) < HttpClient::kMaxSyncWorkers) {
      ++threads;
      syncWorkers.emplace_back([this, index = syncNamed++] {
        NameThisThread("http-sync-" + std::to_string(index));
        RunSync();
      });
    }
  }
  syncWake.notify_one();
}

void HttpClient::Core::ReapEndedWorkers(std::unique_lock<std::mutex>&) {
  for (const std::thread::id id : endedWorkers) {
    auto it = std::find_if(syncWorkers.begin(), syncWorkers.end(),
                           [id](const std::thread& worker) { return worker.get_id() == id; });
    if (it == syncWorkers.end()) continue;
    // It has let go of the lock for good; the join waits only for it to return.
    it->join();
    syncWorkers.erase(it);
  }
  endedWorkers.clear();
  workersEnded = false;
}

void HttpClient::Core::StopSyncWorkers() {
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(syncMutex);
    syncStopping = true;
    workers.swap(syncWorkers);
    endedWorkers.clear();
  }
  syncWake.notify_all();
  for (std::thread& worker : workers)
    worker.join();
  {
    std::lock_guard lock(syncMutex);
  }
  folderWake.notify_all();
  if (folderSyncer.joinable()) folderSyncer.join();
}

// Stage one, on several workers at once (so that the file system can join their syncs in
// one journal commit): decode a picture, or write out, sync and rename one file. What
// needs no folder sync is delivered from here.
void HttpClient::Core::RunSync() {
  std::unique_lock lock(syncMutex);
  for (;;) {
    if (syncJobs.empty()) {
      if (syncStopping) break;
      ++syncIdleWorkers;
      const bool woke = syncWake.wait_for(
          lock, syncIdle, [this] { return syncStopping || !syncJobs.empty(); });
      --syncIdleWorkers;
      if (!woke) break;
      continue;
    }
    RequestPtr job = std::move(syncJobs.front());
    syncJobs.pop_front();
    ++syncBusy;
    lock.unlock();
    SyncOne(*job);
    const bool folderToSync = job->transfer_->published;
    if (!folderToSync) Post(std::move(job));
    lock.lock();
    --syncBusy;
    if (folderToSync) {
      renamed.push_back(std::move(job));
      if (folderSyncerEnded) {
        if (folderSyncer.joinable()) folderSyncer.join();
        folderSyncerEnded = false;
        ++threads;
        folderSyncer = std::thread([this] { RunFolderSync(); });
      }
    }
    folderWake.notify_one();
  }
  if (!syncStopping) {
    endedWorkers.push_back(std::this_thread::get_id());
    workersEnded = true;
  }
  lock.unlock();
  // Pictures are decoded on these workers.
  ReleaseDecoderThreadState();
  --threads;
}

// Stage two, on one worker: each folder that got new synced names since its last turn is
// synced once, then what it holds is delivered.
void HttpClient::Core::RunFolderSync() {
  NameThisThread("http-sync-dir");
  std::unique_lock lock(syncMutex);
  auto stopNow = [this] { return syncStopping && syncJobs.empty() && syncBusy == 0; };
  for (;;) {
    if (renamed.empty()) {
      if (stopNow()) break;
      const bool woke = folderWake.wait_for(
          lock, syncIdle, [&] { return !renamed.empty() || stopNow(); });
      if (!woke) break;
      continue;
    }
    std::vector<RequestPtr> group;
    group.swap(renamed);
    lock.unlock();
    std::set<std::string> folders;
    for (const RequestPtr& request : group)
      folders.insert(request->filePath_.substr(0, request->filePath_.rfind('/')));
    for (const std::string& folder : folders)
      files::SyncDirectory(folder);
    for (RequestPtr& request : group)
      Post(std::move(request));
    lock.lock();
  }
  folderSyncerEnded = true;
  --threads;
}

void HttpClient::Core::SyncOne(HttpRequest& r) {
  HttpRequest::Transfer& t = *r.transfer_;
  if (r.kind_ == DownloadKind::Image) {
    auto image = DecodeImage(t.body);
    if (image) {
      t.image = std::move(*image);
      std::string().swap(t.body);  // the pixels are the one copy kept
    } else {
      t.decodeError = true;
      t.error = image.message();
    }
    return;
  }
  const bool synced = r.options_.durability == FileDurability::Synced;
  Status s = t.file->Flush();
  if (s && synced) s = t.file->SyncData();
  if (s) {
    if (t.digest && t.digest->Final().length == t.file->BytesWritten()) {
      t.fileDigest = t.digest->Final();
    } else if (auto read = files::DigestOfFile(t.file->TempPath())) {
      t.fileDigest = *read;  // resumed: the first part came from the disk
    } else {
      s = Error{read.message()};
    }
  }
  if (s && r.abortRequested_) {
    CloseFile(r, false);
    return;
  }
  if (s) s = t.file->Publish();
  if (!s) {
    t.Fail(s.message(), /*local=*/true);
    CloseFile(r, false);
    return;
  }
  t.file.reset();
  t.published = synced;
  if (r.options_.resumable) ::unlink(http::PartialMetaPathOf(r.filePath_).c_str());
}

}  // namespace lumora

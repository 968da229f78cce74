#include "playback/OfflineGroups.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "cache/FileManager.h"
#include "common/SingletonSupport.h"
#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/text/Translations.h"
#include "playback/VideoCaptions.h"

using lumora::Ref;

namespace {

// The lengths learnt so far in this run, by video address.
struct SizeBook {
  std::map<std::string, std::uint64_t> bytes;
};

SizeBook& Sizes() {
  return singleton_support::PerRun<SizeBook>();
}

std::uint64_t FileBytes(const std::string& path) {
  auto size = lumora::files::FileSize(path);
  // A file whose size cannot be read counts as 0 bytes.
  return size ? *size : 0;
}

}  // namespace

// --- Groups ---

const std::string& OfflineGroup::ShownName() const {
  return ShownNameOf(GroupNameByLanguage, GroupName);
}

void OfflineGroups::SetGroups(const std::vector<VideoGroup>& groups) {
  groups_.clear();
  groupsOf_.clear();
  for (const VideoGroup& group : groups) {
    OfflineGroup row;
    row.GroupName = group.GroupName;
    row.GroupNameByLanguage = group.GroupNameByLanguage;
    for (const VideoData& video : group.VideosList) {
      const std::string& url = video.VideoUrl;
      if (url.empty()) continue;
      // A repeat within the group has this group as its last: no search of the row, which
      // cost the square of a large group's size.
      std::vector<size_t>& rows = groupsOf_[url];
      if (!rows.empty() && rows.back() == groups_.size()) continue;
      row.VideoUrls.push_back(url);
      rows.push_back(groups_.size());
    }
    groups_.push_back(std::move(row));
  }
  Refresh();
}

bool OfflineGroups::OnDevice(const OfflineGroup& group) {
  // A group without addresses counts as on the device, since there is nothing left to fetch.
  return std::all_of(group.VideoUrls.begin(), group.VideoUrls.end(),
                     [](const std::string& url) { return FileManager::IsFileDownloaded(url); });
}

void OfflineGroups::Refresh() {
  for (OfflineGroup& group : groups_) {
    const bool busy = group.State == EOfflineGroupState::Downloading ||
                      group.State == EOfflineGroupState::Waiting;
    // A queued or running group keeps its state until its batch ends, even if its files are all
    // there already. A failed one stays failed until they are.
    if (busy) continue;
    if (OnDevice(group)) {
      group.State = EOfflineGroupState::OnDevice;
    } else if (group.State == EOfflineGroupState::OnDevice) {
      group.State = EOfflineGroupState::NotOnDevice;
    }
    UpdateSize(group);
  }
  OnChanged.Invoke();
}

// --- Downloads ---

bool OfflineGroups::Download(size_t index) {
  if (index >= groups_.size()) return false;
  OfflineGroup& group = groups_[index];
  if (group.State == EOfflineGroupState::Downloading || group.State == EOfflineGroupState::Waiting)
    return false;
  if (OnDevice(group)) {
    group.State = EOfflineGroupState::OnDevice;
    OnChanged.Invoke();
    return false;
  }
  // Set before StartNext, which may move the group on to Downloading or, if the batch is answered
  // at once, to its final state. True therefore means accepted, not still waiting.
  group.State = EOfflineGroupState::Waiting;
  queue_.push_back(index);
  OnChanged.Invoke();
  if (!running_) StartNext();
  return true;
}

void OfflineGroups::StartNext() {
  // A batch answered inside Start has already gone through FinishRunning, which calls this method
  // again. The nested call may have emptied the queue or started another batch, so both conditions
  // are tested anew each time round.
  while (!running_ && !queue_.empty()) {
    const size_t index = queue_.front();
    queue_.pop_front();
    Start(index);
  }
}

void OfflineGroups::Start(size_t index) {
  OfflineGroup& group = groups_[index];
  const std::vector<std::string> urls = group.VideoUrls;
  // The child's own download of one of these would write the same file beside ours.
  for (const std::string& url : urls) {
    if (!FileManager::IsFileDownloaded(url) && FileManager::IsDownloadInitiated({url}))
      FileManager::CancelDownload({url});
  }
  Running running;
  running.index = index;
  running.batchId = FileManager::BatchId(urls).value_or(std::string());
  running.figures.assign(urls.size(), -1);
  running.done.assign(urls.size(), false);
  for (const std::string& url : urls)
    running.paths.push_back(FileManager::GetFilePath(url));
  running_ = std::move(running);
  VideoCaptions::Keep(urls);
  group.State = EOfflineGroupState::Downloading;
  group.Percent = 0;
  OnChanged.Invoke();
  // Every waiting item locks at once, before the first bytes arrive.
  ReportVideos(false);

  // Answered inside the call when everything is on the device, or when it cannot start.
  Ref<OfflineGroups> self(this);
  FileManager::Instance()->GetVideo(
      [self](const std::optional<PathList>&) {
        if (self) self->OnBatchComplete();
      },
      this,
      [self](EFailureReason reason, const std::string& message) {
        lumora::Log::Warning("offline group download failed: " + message);
        if (self) self->OnBatchFailed(reason);
      },
      lumora::BindWeak(self, &OfflineGroups::OnBatchProgress), false, urls);
}

void OfflineGroups::OnBatchProgress(float percent) {
  if (!running_) return;
  OfflineGroup& group = groups_[running_->index];
  // Fractions are cut off, so 99.7 shows as 99, and the group's event fires only when the whole
  // number changes.
  const int figure = std::clamp(static_cast<int>(percent), 0, 100);
  if (figure != group.Percent) {
    group.Percent = figure;
    OnProgress.Invoke(running_->index, figure);
  }
  // Called even when the group's figure stands still, because a single video's share may have
  // moved.
  ReportVideos(false);
}

// Tells the items each video's share: its request's progress, or done once its file is in
// place. With `final`, every video not yet done is done, stored or not.
void OfflineGroups::ReportVideos(bool final) {
  if (!running_) return;
  const OfflineGroup& group = groups_[running_->index];
  const FMDownloadObject* batch = nullptr;
  auto& current = FileManager::CurrentDownloads();
  if (auto found = current.find(running_->batchId); found != current.end() && !final)
    batch = found->second.get();
  for (size_t i = 0; i < group.VideoUrls.size(); ++i) {
    if (running_->done[i]) continue;
    const std::string& url = group.VideoUrls[i];
    const FMRequest* request = nullptr;
    if (batch) {
      for (const FMRequest& candidate : batch->Requests) {
        if (candidate.source.path == running_->paths[i]) request = &candidate;
      }
    }
    // Without a request of the running batch, only the file itself can tell.
    const bool stored =
        request ? request->http && request->http->Succeeded() : FileManager::IsFileDownloaded(url);
    if (stored || final) {
      running_->done[i] = true;
      OnVideoDone.Invoke(url, stored || FileManager::IsFileDownloaded(url));
      continue;
    }
    const float share = request && request->http ? request->http->Progress() : 0.f;
    const int figure = static_cast<int>(std::floor(share * 100));
    if (figure == running_->figures[i]) continue;
    running_->figures[i] = figure;
    OnVideoProgress.Invoke(url, static_cast<float>(figure));
  }
}

void OfflineGroups::OnBatchComplete() {
  if (!running_) return;
  groups_[running_->index].Percent = 100;
  FinishRunning(EOfflineGroupState::OnDevice);
}

void OfflineGroups::OnBatchFailed(EFailureReason reason) {
  if (!running_) return;
  OfflineGroup& group = groups_[running_->index];
  group.Failure = reason;
  if (reason != EFailureReason::SELF) {
    FinishRunning(EOfflineGroupState::Failed);
    return;
  }
  // A cancellation is the parent erasing the downloads, their own doing and not a failure:
  // the groups that wait go too, before the end of this one could start the next.
  for (size_t waiting : queue_) {
    groups_[waiting].State = EOfflineGroupState::NotOnDevice;
    OnGroupChanged.Invoke(waiting);
  }
  queue_.clear();
  FinishRunning(EOfflineGroupState::NotOnDevice);
}

void OfflineGroups::FinishRunning(EOfflineGroupState state) {
  // Needs running_, so it comes before the reset. The reset in turn comes before OnChanged, so
  // that a handler calling Download can start a batch right away; StartNext below then finds it
  // running and leaves the queue alone.
  ReportVideos(true);
  OfflineGroup& group = groups_[running_->index];
  running_.reset();
  // A batch may end with one of its files gone again (a damaged copy was deleted).
  group.State = state == EOfflineGroupState::OnDevice && !OnDevice(group)
                    ? EOfflineGroupState::Failed
                    : state;
  UpdateSize(group);
  OnChanged.Invoke();
  StartNext();
}

// --- Sizes and storage ---

void OfflineGroups::UpdateSize(OfflineGroup& group) const {
  // A learnt length is used first, then the size of the stored file. One video with neither makes
  // the whole total unknown: 20 MB and 30 MB give 50 MB, but with a third of unknown length the
  // group has no figure rather than 50 MB.
  std::uint64_t total = 0;
  for (const std::string& url : group.VideoUrls) {
    if (auto known = Sizes().bytes.find(url); known != Sizes().bytes.end()) {
      total += known->second;
      continue;
    }
    auto size = FileManager::IsFileDownloaded(url)
                    ? std::optional<std::uint64_t>(FileBytes(FileManager::GetFilePath(url)))
                    : std::nullopt;
    if (!size) {
      group.Bytes.reset();
      return;
    }
    total += *size;
  }
  group.Bytes = total;
}

void OfflineGroups::RequestSizes() {
  for (OfflineGroup& group : groups_) {
    // Cleared so that a length that could not be learnt earlier gets another try.
    group.SizeUnknown = false;
    for (const std::string& url : group.VideoUrls) {
      if (Sizes().bytes.contains(url) || FileManager::IsFileDownloaded(url)) continue;
      // sizesAsked_ holds the addresses queued or in flight, so a video shared by two groups, or a
      // second call meanwhile, sends one request.
      if (sizesAsked_.insert(url).second) sizesWanted_.push_back(url);
    }
  }
  // Each AskNextSize takes one address and raises the count, so the loop ends at the limit or with
  // an empty queue.
  while (sizesInFlight_ < kSizeRequestsInFlight && !sizesWanted_.empty())
    AskNextSize();
}

void OfflineGroups::AskNextSize() {
  const std::string url = sizesWanted_.front();
  sizesWanted_.pop_front();
  ++sizesInFlight_;
  auto request = FileManager::Http().Head(url);
  Ref<OfflineGroups> self(this);
  request->OnDone([self, url](lumora::HttpRequest& done) {
    if (!self) return;
    std::optional<std::uint64_t> bytes;
    if (done.Succeeded()) bytes = done.ContentLength();
    if (!bytes) {
      lumora::Log::Warning("no length for " + url + ": " +
                           (done.Succeeded() ? std::string("none sent") : done.Error()));
    }
    self->OnSizeAnswered(url, bytes);
  });
}

void OfflineGroups::OnSizeAnswered(const std::string& url, std::optional<std::uint64_t> bytes) {
  --sizesInFlight_;
  // Lets a later RequestSizes ask again if this answer brought no length.
  sizesAsked_.erase(url);
  if (bytes) Sizes().bytes[url] = *bytes;
  // Each answer frees one place and fills it with one request, which keeps the number in flight
  // within the limit.
  if (!sizesWanted_.empty()) AskNextSize();
  auto found = groupsOf_.find(url);
  // The groups may have been replaced since the request was sent; the length is in the book by now
  // and serves any later group.
  if (found == groupsOf_.end()) return;
  for (size_t index : found->second) {
    OfflineGroup& group = groups_[index];
    if (!bytes) group.SizeUnknown = true;
    UpdateSize(group);
    OnGroupChanged.Invoke(index);
  }
}

std::uint64_t OfflineGroups::StorageUsed() {
  return FileManager::FolderBytes(EFileType::Video);
}

std::string OfflineGroups::SizeText(std::uint64_t bytes) {
  using lumora::text::TrC;
  // Decimal units, as the device's own storage settings count them.
  constexpr double kMB = 1000.0 * 1000.0;
  constexpr double kGB = 1000.0 * kMB;
  const double value = static_cast<double>(bytes);
  auto inUnit = [](const char* number, bool gigabytes) {
    std::string text = number;
    // TRANSLATORS: the decimal point of sizes such as 1.5 MB.
    const std::string point = TrC("decimal separator", ".");
    if (const size_t at = text.find('.'); at != std::string::npos) text.replace(at, 1, point);
    return lumora::text::Fill(
        gigabytes ? TrC("file size", "{size} GB") : TrC("file size", "{size} MB"), "size", text);
  };
  if (bytes == 0) return inUnit("0", false);
  if (value < 0.05 * kMB) return "< " + inUnit("0.1", false);
  char text[32];
  if (value >= 999.5 * kMB) {
    const double gb = value / kGB;
    std::snprintf(text, sizeof text, gb < 9.95 ? "%.1f" : "%.0f", gb);
    return inUnit(text, true);
  }
  const double mb = value / kMB;
  std::snprintf(text, sizeof text, mb < 9.95 ? "%.1f" : "%.0f", mb);
  return inUnit(text, false);
}

void OfflineGroups::OnDestroyed() {
  // The batch goes on for the items and the next scene; only its calls back here stop.
  FileManager::RemoveReference(this);
}

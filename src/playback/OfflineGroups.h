// OfflineGroups: whole groups of the catalogue kept on the device for watching without a
// connection, behind the parents' offline page.
//
// A group downloads as one batch of the file cache, so it has the batch's retries and its
// resume of partial videos; tapping it again after a failure continues where it stopped.
// One group downloads at a time; groups asked for meanwhile wait their turn. A video the
// child's own tap is already downloading is taken over by the group (its batch is
// cancelled), since two downloads of one file would write it at the same time. A group's
// batch cancelled (erasing the downloads cancels every video batch) takes the waiting
// groups with it.
//
// A group's size is the sum of its videos' lengths: a stored video's file size, otherwise
// the Content-Length of a HEAD request, asked once per address and kept in memory for the
// run. Until every length is known the size is absent.
//
// While a batch runs, each video's share goes out through OnVideoProgress and OnVideoDone.
// Handlers given to the file cache and the HTTP client hold a Ref to this component. Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cache/EFileType.h"
#include "catalogue/VideoCollection.h"
#include "platform/runtime/Component.h"
#include "platform/runtime/Event.h"

enum class EOfflineGroupState { NotOnDevice, Waiting, Downloading, OnDevice, Failed };

struct OfflineGroup {
  std::string GroupName;                // the catalogue's default name
  NamesByLanguage GroupNameByLanguage;  // and its titles per language
  std::vector<std::string> VideoUrls;   // distinct, in catalogue order
  std::optional<std::uint64_t> Bytes;   // absent until every video's length is known
  bool SizeUnknown = false;             // a length could not be learnt (asked again later)
  EOfflineGroupState State = EOfflineGroupState::NotOnDevice;
  int Percent = 0;                                     // the batch's figure while downloading
  EFailureReason Failure = EFailureReason::TECHNICAL;  // why, in the Failed state

  // The name in the app's language now, as VideoGroup::ShownName() gives it.
  const std::string& ShownName() const;
};

class OfflineGroups : public lumora::Component {
 public:
  // HEAD requests in flight at once; the rest wait here, not in the client.
  static constexpr int kSizeRequestsInFlight = 4;

  // Takes the catalogue's groups (videos without an address are left out) and reads which
  // are on the device.
  void SetGroups(const std::vector<VideoGroup>& groups);
  const std::vector<OfflineGroup>& Groups() const { return groups_; }

  // Reads again which groups are wholly on the device (a child's tap may have added one).
  void Refresh();
  // Asks for the lengths not yet known.
  void RequestSizes();
  // Downloads the group, or queues it behind the one downloading. False when there is
  // nothing to do (no such group, already on the device, waiting or downloading).
  bool Download(size_t index);

  // Bytes the downloaded videos take on the device.
  static std::uint64_t StorageUsed();
  // "0 MB", "4.2 MB", "312 MB", "1.4 GB": how a parent reads a size.
  static std::string SizeText(std::uint64_t bytes);

  // Several groups' states changed, or the storage used did.
  lumora::Event<> OnChanged;
  // One group's size or state changed: its index.
  lumora::Event<size_t> OnGroupChanged;
  // The downloading group's figure moved: its index and percent.
  lumora::Event<size_t, int> OnProgress;
  // A video's share of the running batch, in whole percent; raised when it moves (catalogue
  // address, percent).
  lumora::Event<const std::string&, float> OnVideoProgress;
  // The batch is over for the video: stored (true) or not (failed, cancelled).
  lumora::Event<const std::string&, bool> OnVideoDone;

 protected:
  void OnDestroyed() override;

 private:
  struct Running {
    size_t index = 0;
    std::string batchId;
    std::vector<int> figures;  // per video of the group, -1 until reported
    std::vector<bool> done;
    std::vector<std::string> paths;  // each video's file in the cache
  };

  void StartNext();
  void Start(size_t index);
  void OnBatchProgress(float percent);
  void OnBatchComplete();
  void OnBatchFailed(EFailureReason reason);
  void ReportVideos(bool final);
  void FinishRunning(EOfflineGroupState state);
  void UpdateSize(OfflineGroup& group) const;
  void AskNextSize();
  void OnSizeAnswered(const std::string& url, std::optional<std::uint64_t> bytes);
  static bool OnDevice(const OfflineGroup& group);

  std::vector<OfflineGroup> groups_;
  std::map<std::string, std::vector<size_t>> groupsOf_;  // by video address
  std::deque<size_t> queue_;
  std::optional<Running> running_;
  std::deque<std::string> sizesWanted_;
  std::set<std::string> sizesAsked_;  // wanted or in flight
  int sizesInFlight_ = 0;
};

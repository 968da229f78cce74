// ResumePositions: where the child left each video, per catalogue URL (so a streamed and a
// downloaded copy of one video share it), the most recently kept first and at most
// kCapacity of them; keeping one more drops the least recently kept.
//
// The places live in one JSON file, written whole after every change through a temporary
// file and a rename, so a crash leaves the old file or the new one. A file that is not
// JSON is moved aside with one log line and the store starts empty. A file that exists but
// cannot be read (busy, no access) is left alone: the store works in memory and writes
// nothing over it in this run.
//
// Main thread only; reads and writes are synchronous and small (at most 200 short lines).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class ResumePositions {
 public:
  static constexpr std::size_t kCapacity = 200;
  // A place is kept only more than kMinSeconds in and before kMaxFraction of the video.
  static constexpr double kMinSeconds = 10;
  static constexpr double kMaxFraction = 0.9;
  // Larger files are not ours: treated as damaged. What is written stays within it: a
  // longer address is never kept, and a file that would still be larger drops its least
  // recently kept places first.
  static constexpr std::size_t kMaxFileBytes = 1 << 20;
  static constexpr std::size_t kMaxUrlBytes = 4096;

  struct Entry {
    std::string url;
    double seconds = 0;

    template <typename V>
    void Fields(V& v) {
      v("url", url);
      v("seconds", seconds);
    }
  };

  // An empty store that writes nowhere (tests of what drives it).
  ResumePositions() = default;
  // The store kept in `path`; an absent file is an empty store.
  static ResumePositions Load(std::string path);

  // Whether leaving a video `seconds` into its `duration` keeps the place.
  static bool IsWorthKeeping(double seconds, double duration);

  // The kept place of `url`, in seconds.
  std::optional<double> Find(const std::string& url) const;
  // The child left `url` at `seconds` of `duration`: the place is kept (as the most recent)
  // when it is worth keeping and forgotten otherwise. An unknown duration (the video never
  // loaded), or an address longer than kMaxUrlBytes, changes nothing.
  void Leave(const std::string& url, double seconds, double duration);
  void Forget(const std::string& url);

  // Most recently kept first.
  const std::vector<Entry>& Entries() const { return entries_; }
  const std::string& Path() const { return path_; }

 private:
  void Write();

  std::string path_;
  std::vector<Entry> entries_;
  // The file could not be read: nothing is written over it.
  bool readOnly_ = false;
};

/*
 * Keeps a list of video addresses with the second each was left at, newest first, and mirrors it
 * to a JSON file. Load filters what the file holds into entries_, and from then on lookups read
 * memory only. Leave either moves an address to the front or hands it to Forget, and both pass a
 * real change on to Write. Write does nothing for a store without a path or one marked read-only
 * at load.
 */
#include "playback/ResumePositions.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/json/JsonRecord.h"

namespace files = lumora::files;

namespace {

struct StoredPositions {
  std::vector<ResumePositions::Entry> positions;

  template <typename V>
  void Fields(V& v) {
    v("positions", positions);
  }
};

// Judges entries read from the file. The duration isn't stored, so the limits of IsWorthKeeping
// can't be applied here: a place at 5 s is accepted.
bool IsUsable(const ResumePositions::Entry& entry) {
  return !entry.url.empty() && entry.url.size() <= ResumePositions::kMaxUrlBytes &&
         std::isfinite(entry.seconds) && entry.seconds > 0;
}

// What a file that is not ours, or no longer whole, gets: it is kept beside, not reused.
void SetAside(const std::string& path, const std::string& why) {
  auto aside = files::MoveAside(path, "corrupt");
  lumora::Log::Warning("resume positions ignored (" + why +
                       "): " + (aside ? "moved to " + *aside : path + " " + aside.message()));
}

}  // namespace

ResumePositions ResumePositions::Load(std::string path) {
  ResumePositions store;
  store.path_ = std::move(path);
  if (!files::Exists(store.path_)) return store;
  auto size = files::FileSize(store.path_);
  if (size && *size > kMaxFileBytes) {
    SetAside(store.path_, "too large");
    // path_ stays set and the store is not read-only, so the next change writes a fresh file
    // there.
    return store;
  }
  // A failed size query passes its error on as the read's result, so both failures end in the
  // read-only branch.
  auto text = size ? files::ReadFile(store.path_) : lumora::Result<std::string>(size.error());
  if (!text) {
    store.readOnly_ = true;
    lumora::Log::Warning("resume positions not read, kept for this run only: " + text.message());
    return store;
  }
  auto parsed = lumora::json::ParseRecord<StoredPositions>(*text);
  if (!parsed) {
    SetAside(store.path_, parsed.message());
    return store;
  }
  for (ResumePositions::Entry& entry : parsed->positions) {
    if (store.entries_.size() == kCapacity) break;
    // Find sees only the entries taken so far, so of a repeated address the first, most recent one
    // wins.
    if (!IsUsable(entry) || store.Find(entry.url)) continue;
    store.entries_.push_back(std::move(entry));
  }
  return store;
}

// Both bounds are exclusive: of a 600 s video, places above 10 s and below 540 s are kept. A video
// of 11 s never qualifies, as its upper bound is 9.9 s.
bool ResumePositions::IsWorthKeeping(double seconds, double duration) {
  return std::isfinite(seconds) && std::isfinite(duration) && seconds > kMinSeconds &&
         seconds < kMaxFraction * duration;
}

std::optional<double> ResumePositions::Find(const std::string& url) const {
  for (const Entry& entry : entries_) {
    if (entry.url == url) return entry.seconds;
  }
  return std::nullopt;
}

void ResumePositions::Leave(const std::string& url, double seconds, double duration) {
  // Written as a negation so that a NaN duration also stops here and an earlier place survives,
  // instead of reaching Forget.
  if (url.empty() || url.size() > kMaxUrlBytes || !(duration > 0)) return;
  if (!IsWorthKeeping(seconds, duration)) {
    Forget(url);
    return;
  }
  // Erasing before inserting keeps one entry per address and the newest-first order that dropping
  // from the back relies on.
  std::erase_if(entries_, [&url](const Entry& entry) { return entry.url == url; });
  entries_.insert(entries_.begin(), Entry{url, seconds});
  if (entries_.size() > kCapacity) entries_.resize(kCapacity);
  Write();
}

void ResumePositions::Forget(const std::string& url) {
  if (std::erase_if(entries_, [&url](const Entry& entry) { return entry.url == url; }) == 0) return;
  Write();
}

void ResumePositions::Write() {
  if (path_.empty() || readOnly_) return;
  std::string text = lumora::json::Dump(StoredPositions{entries_});
  // Escapes can make an address several times its length in the file: the next start must
  // be able to read what is written, so the least recently kept go first.
  while (text.size() > kMaxFileBytes && !entries_.empty()) {
    entries_.pop_back();
    text = lumora::json::Dump(StoredPositions{entries_});
  }
  if (auto written = files::WriteFileAtomic(path_, text); !written)
    lumora::Log::Warning("resume positions not saved: " + written.message());
}

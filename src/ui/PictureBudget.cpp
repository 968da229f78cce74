/*
 * Keeps a running byte total of the pictures held by remote images and asks the least recently
 * drawn to let go when an addition exceeds the limit. entries_ and held_ change together, so the
 * total equals the sum of the recorded sizes.
 */
#include "ui/PictureBudget.h"

#include <algorithm>
#include <vector>

#include "platform/services/settings/Settings.h"
#include "ui/UIRemoteImage.h"

PictureBudget& PictureBudget::Shared() {
  static PictureBudget budget;
  return budget;
}

size_t PictureBudget::Limit() {
  const std::int64_t mb =
      lumora::Settings::Global().GetInt(lumora::setting::kImageTextureBudgetMb);
  // A negative setting counts as 0; a setting of 64 gives 67,108,864 bytes.
  return static_cast<size_t>(std::max<std::int64_t>(mb, 0)) * 1024 * 1024;
}

void PictureBudget::Add(UIRemoteImage* image, size_t bytes) {
  // Drops an earlier record of this image first, so that its new picture does not count twice.
  Remove(image);
  entries_[image->InstanceId()] = Entry{image, bytes};
  held_ += bytes;
  const size_t limit = Limit();
  if (held_ <= limit) return;
  // A separate list, so that releasing a picture may change entries_ while the loop below runs.
  // The image just added is left out, so the total can stay above the limit.
  std::vector<std::pair<std::uint64_t, lumora::Ref<UIRemoteImage>>> others;
  for (const auto& [id, entry] : entries_) {
    // Only an image that watches its visibility can bring its picture back.
    if (entry.image.Get() == image || (entry.image && !entry.image->CheckForVisiblity)) continue;
    others.emplace_back(entry.image ? entry.image->LastDrawn() : 0, entry.image);
  }
  std::sort(others.begin(), others.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [drawn, other] : others) {
    if (held_ <= limit) break;
    if (other) other->ReleasePicture();
  }
  // Entries of images destroyed without telling: nothing can show them any more.
  for (auto it = entries_.begin(); it != entries_.end() && held_ > limit;) {
    if (it->second.image) {
      ++it;
      continue;
    }
    held_ -= it->second.bytes;
    it = entries_.erase(it);
  }
}

void PictureBudget::Remove(const UIRemoteImage* image) {
  auto it = entries_.find(image->InstanceId());
  if (it == entries_.end()) return;
  held_ -= it->second.bytes;
  entries_.erase(it);
}

// PictureBudget: keeps the pictures that remote images hold (and the textures drawn from
// them) within the setting IMAGE_TEXTURE_BUDGET_MB. An image that shows a picture is
// recorded with the picture's size; when one more would go over, the images drawn least
// recently let theirs go, and fetch it again from the file cache when they are seen. Images
// that do not watch their visibility would never see that moment: they count, but keep
// theirs.
// Main thread only; one for the process, reached through Shared().
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "platform/runtime/Object.h"

class UIRemoteImage;

class PictureBudget {
 public:
  static PictureBudget& Shared();

  // Records the picture `image` now holds, then lets others go until the total fits.
  void Add(UIRemoteImage* image, size_t bytes);
  void Remove(const UIRemoteImage* image);

  size_t HeldBytes() const { return held_; }
  size_t Count() const { return entries_.size(); }
  // The setting, in bytes.
  static size_t Limit();

 private:
  struct Entry {
    lumora::Ref<UIRemoteImage> image;
    size_t bytes = 0;
  };
  std::unordered_map<int, Entry> entries_;  // by instance id
  size_t held_ = 0;
};

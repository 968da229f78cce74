// ThumbnailAnimatorData: the animated character packs of the gallery's group blocks. Each
// pack has its frames, the time per frame and the overlay template drawn beside it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Graphic.h"

enum class ThumbnailNames { SetOne = 0, SetTwo, SetThree, SetFour, SetFive, SetSix, None };

struct AnimationData {
  float animationSpeed = 0.2f;
  std::vector<std::shared_ptr<lumora::ui::Sprite>> sprites;
  // The overlay's template name.
  std::string AnimationPrefabs;
};

struct ThumbnailAnimationData {
  ThumbnailNames names = ThumbnailNames::None;
  AnimationData animData;
};

struct ThumbnailAnimatorData {
  std::vector<ThumbnailAnimationData> animationDatas;

  // The pack of the first entry with that name, or null.
  const AnimationData* GetAnimData(ThumbnailNames names) const {
    for (const auto& entry : animationDatas) {
      if (entry.names == names) return &entry.animData;
    }
    return nullptr;
  }
};

// GroupThumbnailController: chooses the character pack of each group block. With fewer
// than two group icons every block takes pack 0.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "browsing/RandomSource.h"
#include "browsing/ThumbnailAnimatorData.h"
#include "platform/runtime/Component.h"

class GroupThumbnailController : public lumora::Component {
 public:
  ThumbnailAnimatorData data;
  int RandomValue = 0;
  RandomSource random = DefaultRandomSource();

  int GetRandomValue();
  // The chosen pack's frames, speed and overlay template (empty when there is no pack).
  std::vector<std::shared_ptr<lumora::ui::Sprite>> GetSpritePack() const;
  float GetAnimationSpeed() const;
  std::string GetGameobject() const;

 private:
  const AnimationData* Chosen() const;
};

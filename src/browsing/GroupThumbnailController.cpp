/*
 * Draws a pack index and keeps it in RandomValue, from which the getters read frames, speed and
 * template. Call GetRandomValue once per block before them, so that all three describe the same
 * pack.
 */
#include "browsing/GroupThumbnailController.h"

#include "catalogue/VideoJsonManager.h"
#include "platform/core/Log.h"

int GroupThumbnailController::GetRandomValue() {
  const VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  const size_t icons = catalogue ? catalogue->GroupIconsUrl.size() : 0;
  const int packs = static_cast<int>(data.animationDatas.size());
  // Both bounds are inclusive: with 6 packs the draw is 0 to 5.
  RandomValue = icons < 2 || packs < 1 ? 0 : random(0, packs - 1);
  lumora::Log::Error("RandomValue : " + std::to_string(RandomValue));
  return RandomValue;
}

const AnimationData* GroupThumbnailController::Chosen() const {
  // Also catches the 0 that GetRandomValue stores when there are no packs; the getters then return
  // empty values.
  if (RandomValue < 0 || RandomValue >= static_cast<int>(data.animationDatas.size()))
    return nullptr;
  return &data.animationDatas[static_cast<size_t>(RandomValue)].animData;
}

std::vector<std::shared_ptr<lumora::ui::Sprite>> GroupThumbnailController::GetSpritePack() const {
  const AnimationData* pack = Chosen();
  return pack ? pack->sprites : std::vector<std::shared_ptr<lumora::ui::Sprite>>{};
}

float GroupThumbnailController::GetAnimationSpeed() const {
  const AnimationData* pack = Chosen();
  return pack ? pack->animationSpeed : 0.f;
}

std::string GroupThumbnailController::GetGameobject() const {
  const AnimationData* pack = Chosen();
  return pack ? pack->AnimationPrefabs : std::string();
}

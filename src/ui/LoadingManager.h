// LoadingManager: the loading screen's artwork. The badge rocks to -180 degrees and back,
// one pass a second, forever; each pass ends by showing the next letter of the alphabet.
#pragma once

#include <memory>
#include <vector>

#include "common/Singleton.h"
#include "platform/runtime/Tween.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"

class LoadingManager : public Singleton<LoadingManager> {
 public:
  lumora::Ref<lumora::ui::Image> loadingImage;
  lumora::Ref<lumora::ui::Image> alphabetImage;
  std::vector<std::shared_ptr<lumora::ui::Sprite>> alphabetSprite;
  lumora::Ref<lumora::ui::CanvasGroup> canvasGroup;
  int index = 0;
  std::shared_ptr<lumora::Tween> tween;
  bool isLoading = false;
  lumora::Ref<lumora::ui::Image> bgAlphaImage;

  static constexpr double kPassSeconds = 1;

 protected:
  void OnCreated() override;

 private:
  void ShowNextLetter();
};

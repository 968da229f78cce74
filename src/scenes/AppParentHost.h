// What the parents' corner and the promotion reach of the app's video scene.
#pragma once

#include "parents/ParentArea.h"
#include "platform/runtime/Object.h"
#include "platform/ui/ScrollView.h"
#include "promotion/Connectivity.h"

class VideoPlayerDataManager;

namespace scenes {

// The device's connectivity, through the process's one check.
class AppConnectivity final : public promotion::Connectivity {
 public:
  bool IsOnline() override;
};

class AppParentHost final : public ParentAreaHost {
 public:
  // `scroller` is the category scroller the hold buttons switch off while held; the
  // coordinator knows whether a video is open.
  AppParentHost(lumora::Ref<lumora::ui::ScrollView> scroller,
                lumora::Ref<VideoPlayerDataManager> coordinator)
      : scroller_(std::move(scroller)), coordinator_(std::move(coordinator)) {}

  bool IsOnline() override { return connectivity_.IsOnline(); }
  bool IsVideoPanelOpened() const override;
  void SetScrollerEnabled(bool enabled) override;
  void EraseContent() override;

 private:
  AppConnectivity connectivity_;
  lumora::Ref<lumora::ui::ScrollView> scroller_;
  lumora::Ref<VideoPlayerDataManager> coordinator_;
};

}  // namespace scenes

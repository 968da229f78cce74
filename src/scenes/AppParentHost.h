// What the parents' corner and the promotion reach of the app's video scene.
#pragma once

#include "parents/ParentArea.h"
#include "platform/runtime/Object.h"
#include "platform/ui/ScrollView.h"
#include "promotion/Connectivity.h"

namespace scenes {

// The device's connectivity, through the process's one check.
class AppConnectivity final : public promotion::Connectivity {
 public:
  bool IsOnline() override;
};

class AppParentHost final : public ParentAreaHost {
 public:
  // `scroller` is the category scroller the hold buttons switch off while held.
  explicit AppParentHost(lumora::Ref<lumora::ui::ScrollView> scroller)
      : scroller_(std::move(scroller)) {}

  bool IsOnline() override { return connectivity_.IsOnline(); }
  bool IsVideoPanelOpened() const override;
  void SetScrollerEnabled(bool enabled) override;
  void EraseContent() override;

 private:
  AppConnectivity connectivity_;
  lumora::Ref<lumora::ui::ScrollView> scroller_;
};

}  // namespace scenes

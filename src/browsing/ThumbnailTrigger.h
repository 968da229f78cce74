// ThumbnailTrigger: re-syncs the group icon bar with the gallery. The gallery's scroll
// view reports every change of its position here (in place of trigger areas meeting),
// and with more than one group icon the bar highlights the block in view.
#pragma once

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/ui/ScrollView.h"

class SubCategoryScrollView;

class ThumbnailTrigger : public lumora::Component {
 public:
  lumora::Ref<SubCategoryScrollView> iconBar;

  void Watch(lumora::ui::ScrollView* scroller);
  void OnScrolled(lumora::Vec2 normalized);
  // The child moves the gallery: the icon bar follows it again.
  void OnUserScroll();

 protected:
  void OnDestroyed() override;

 private:
  lumora::Ref<lumora::ui::ScrollView> scroller_;
  lumora::EventToken token_ = 0, userToken_ = 0;
};

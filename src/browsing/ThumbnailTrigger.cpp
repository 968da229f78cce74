#include "browsing/ThumbnailTrigger.h"

#include "browsing/SubCategoryScrollView.h"
#include "catalogue/VideoJsonManager.h"

void ThumbnailTrigger::Watch(lumora::ui::ScrollView* scroller) {
  if (scroller_) {
    scroller_->onValueChanged.Remove(token_);
    scroller_->onUserScroll.Remove(userToken_);
  }
  scroller_ = scroller;
  if (!scroller) return;
  token_ = scroller->onValueChanged.Add(this, &ThumbnailTrigger::OnScrolled);
  userToken_ = scroller->onUserScroll.Add(this, &ThumbnailTrigger::OnUserScroll);
}

void ThumbnailTrigger::OnDestroyed() {
  if (!scroller_) return;
  scroller_->onValueChanged.Remove(token_);
  scroller_->onUserScroll.Remove(userToken_);
}

void ThumbnailTrigger::OnUserScroll() {
  if (SubCategoryScrollView* bar = iconBar.Get()) bar->ClearMovedByIcon();
}

void ThumbnailTrigger::OnScrolled(lumora::Vec2) {
  const VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  SubCategoryScrollView* bar = iconBar.Get();
  if (!catalogue || !bar || catalogue->GroupIconsUrl.size() < 2) return;
  // The jump of an icon tap lands where the content may be clamped; it keeps the tapped
  // icon until the child moves the gallery.
  if (bar->MovedByIcon()) return;
  bar->UpdateScollerIcons();
  bar->videoScrollDrag = false;
}

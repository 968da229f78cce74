// AppsData: one promoted app of the promotion document.
#pragma once

#include <string>

#include "promotion/StoreLink.h"

class AppsData {
 public:
  std::string Name;
  std::string ThumbnailLink;
  std::string ImageLink;
  ::StoreLink StoreLink;

  // The store page that is opened.
  const std::string& GetLink() const { return StoreLink.Google; }

  template <typename V>
  void Fields(V& v) {
    v("Name", Name);
    v("ThumbnailLink", ThumbnailLink);
    v("ImageLink", ImageLink);
    v("StoreLink", StoreLink);
  }
};

// AllAppsData: the promotion document, the maker's other apps in display order.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/Result.h"
#include "promotion/AppsData.h"

class AllAppsData {
 public:
  std::vector<::AppsData> AppsData;

  template <typename V>
  void Fields(V& v) {
    v("AppsData", AppsData);
  }

  // The document in `text`; an error for text that is empty, not JSON or not an object.
  static lumora::Result<AllAppsData> Parse(std::string_view text);
};

// StoreLink: the store pages of one promoted app. Only `Google` is opened; the other two
// are read and kept.
#pragma once

#include <string>

class StoreLink {
 public:
  std::string Google;
  std::string Apple;
  std::string Amazon;

  template <typename V>
  void Fields(V& v) {
    v("Google", Google);
    v("Apple", Apple);
    v("Amazon", Amazon);
  }
};

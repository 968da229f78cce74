// The record that the save-loop helper writes at its n-th save, so the kill test can tell
// which save a loaded record came from. Favourite lists grow and shrink from save to save,
// so a shorter file often replaces a longer one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumora::test {

inline std::vector<std::string> FavouritesOfSave(std::int64_t n) {
  std::vector<std::string> favourites;
  const std::int64_t count = 1 + (n * 7) % 23;
  for (std::int64_t i = 0; i < count; ++i)
    favourites.push_back("https://127.0.0.1/videos/" + std::to_string(n) + "-" + std::to_string(i) +
                         ".mp4");
  return favourites;
}

}  // namespace lumora::test

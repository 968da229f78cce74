/*
 * Supplies the default draw: low when high <= low, otherwise a uniform integer.
 */
#include "browsing/RandomSource.h"

#include <random>

RandomSource DefaultRandomSource() {
  return [](int low, int high) {
    static std::mt19937 generator{std::random_device{}()};
    if (high <= low) return low;
    return std::uniform_int_distribution<int>(low, high)(generator);
  };
}

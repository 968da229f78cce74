// RandomSource: a uniform integer in [low, high], replaceable so that tests draw known
// values. The default draws from a generator seeded once per process.
#pragma once

#include <functional>

using RandomSource = std::function<int(int low, int high)>;

RandomSource DefaultRandomSource();

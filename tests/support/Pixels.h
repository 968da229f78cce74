// Reading pictures in tests: a pixel by UI coordinates, and a colour compared within a
// tolerance. Images hold rows from the top; the UI's y axis points up.
#pragma once

#include <gtest/gtest.h>

#include "platform/render/Image.h"

namespace lumora::test {

inline Color PixelAt(const render::Image& image, int x, int yUp) {
  return image.Get(x, image.height - 1 - yUp);
}

// `tolerance` per channel (0..1); video that passed through YUV needs a few steps.
inline void ExpectColor(Color actual, Color expected, const char* where,
                        float tolerance = 0.02f) {
  EXPECT_NEAR(actual.r, expected.r, tolerance) << where;
  EXPECT_NEAR(actual.g, expected.g, tolerance) << where;
  EXPECT_NEAR(actual.b, expected.b, tolerance) << where;
}

}  // namespace lumora::test

// SwipeJudge: whether a press and its release made a swipe, judged in physical size (from
// the screen's dots per inch), so that a swipe feels the same on a 10-inch tablet and a
// 27-inch monitor: long enough not to be a tap that wobbled, fast enough not to be a slow
// drag. Thread: any; it only computes.
#pragma once

#include "platform/render/Geometry.h"

namespace lumora::ui {

struct SwipeJudge {
  float minMillimetres = 5;
  float minMillimetresPerSecond = 30;

  bool IsSwipe(render::Vec2 from, render::Vec2 to, double seconds,
               float pixelsPerMillimetre) const {
    if (pixelsPerMillimetre <= 0) return false;
    const float millimetres = (to - from).Length() / pixelsPerMillimetre;
    if (millimetres < minMillimetres) return false;
    return seconds <= 0 || millimetres / seconds >= minMillimetresPerSecond;
  }
};

}  // namespace lumora::ui

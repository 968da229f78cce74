// The avatars are what a child who cannot read picks a profile by: each must be drawn and
// look unlike every other.
#include "art/ProfileAvatars.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The share of pixels whose colour differs clearly between two pictures of one size.
double DifferentShare(const lumora::render::Image& a, const lumora::render::Image& b) {
  int different = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const auto p = a.Get(x, y), q = b.Get(x, y);
      const float d = std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b);
      if (d > 0.3f) ++different;
    }
  }
  return static_cast<double>(different) / (a.width * a.height);
}

TEST(ProfileAvatars, EveryAnimalIsDrawnAndUnlikeTheOthers) {
  std::vector<lumora::render::Image> faces;
  for (int kind = 0; kind < scenes::kAvatarKinds; ++kind) faces.push_back(scenes::MakeAvatar(kind, 96));
  for (int i = 0; i < scenes::kAvatarKinds; ++i) {
    EXPECT_GT(faces[i].Get(48, 48).a, 0.99f) << "avatar " << i << " has a face";
    EXPECT_LT(faces[i].Get(1, 1).a, 0.01f) << "avatar " << i << " is round";
    for (int j = i + 1; j < scenes::kAvatarKinds; ++j)
      EXPECT_GT(DifferentShare(faces[i], faces[j]), 0.2) << i << " and " << j;
  }
  EXPECT_EQ(scenes::AvatarImageName(scenes::kAvatarKinds + 2), scenes::AvatarImageName(2));
}

}  // namespace

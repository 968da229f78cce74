/*
 * Draws an animal's face from one row of a table of colours and ear shapes. MakeAvatar paints from
 * back to front: disc, mane, ears, head, eyes, then beak or mouth. Ear shapes and colours also
 * decide which features are drawn, so editing a row can change more than its look. Pictures and
 * names wrap the kind the same way, so a kind and its image name stay matched.
 */
#include "art/ProfileAvatars.h"

#include "art/ArtPainter.h"
#include "platform/render/BuiltinImages.h"

namespace scenes {
namespace {

using namespace paint;
using lumora::render::Rgb8;

constexpr Color kEye = Rgb8(48, 38, 60);
constexpr Color kWhite = Rgb8(255, 255, 255);
constexpr Color kCheek = Rgb8(255, 150, 160);

// More than an ear shape: in MakeAvatar, None also selects the frog's features, Tufts the owl's
// eyes and beak, and Long leaves out the muzzle.
enum class Ears { Pointed, Round, Long, None, Tufts };

// The table fills these by position, so reordering the fields would swap colours without an error.
struct Animal {
  Color back;    // the disc behind the face
  Color face;
  Color inner;   // inner ears, muzzle
  Ears ears;
};

// In the order of kAvatarKinds: cat, bear, rabbit, fox, panda, frog, owl, lion.
const Animal kAnimals[kAvatarKinds] = {
    {Rgb8(255, 214, 102), Rgb8(160, 160, 176), Rgb8(255, 196, 206), Ears::Pointed},
    {Rgb8(126, 200, 240), Rgb8(166, 112, 70), Rgb8(222, 180, 140), Ears::Round},
    {Rgb8(190, 232, 150), Rgb8(246, 242, 238), Rgb8(255, 190, 200), Ears::Long},
    {Rgb8(140, 214, 200), Rgb8(240, 128, 48), Rgb8(255, 244, 232), Ears::Pointed},
    {Rgb8(250, 190, 210), Rgb8(250, 250, 250), Rgb8(40, 40, 48), Ears::Round},
    {Rgb8(255, 200, 130), Rgb8(110, 196, 90), Rgb8(150, 222, 120), Ears::None},
    {Rgb8(186, 170, 236), Rgb8(150, 110, 80), Rgb8(240, 220, 190), Ears::Tufts},
    {Rgb8(120, 190, 120), Rgb8(246, 196, 80), Rgb8(200, 120, 40), Ears::Round},
};

// Called before the head is painted, so the head covers the roots of the ears.
void EarsOf(Image& image, const Animal& a, float cx, float cy, float r) {
  for (float side : {-1.f, 1.f}) {
    const float ex = cx + side * r * 0.62f;
    switch (a.ears) {
      case Ears::Pointed:
        // A triangle drawn as strokes fanning from its tip.
        for (float t = 0; t <= 1.0f; t += 0.1f)
          Line(image, cx + side * r * 0.8f, cy - r * 1.12f, cx + side * r * (0.2f + 0.75f * t),
               cy - r * (0.62f - 0.3f * t), r * 0.09f, a.face);
        for (float t = 0; t <= 1.0f; t += 0.2f)
          Line(image, cx + side * r * 0.76f, cy - r * 0.98f, cx + side * r * (0.36f + 0.45f * t),
               cy - r * (0.7f - 0.12f * t), r * 0.05f, a.inner);
        break;
      case Ears::Round:
        Disc(image, ex, cy - r * 0.7f, r * 0.3f, a.face == kWhite ? a.inner : a.face);
        Disc(image, ex, cy - r * 0.7f, r * 0.15f, a.face == kWhite ? a.inner : a.inner);
        break;
      case Ears::Long:
        // Both ellipses share one angle, which keeps the inner ear lined up with the outer; the
        // sign of side mirrors the pair.
        Ellipse(image, cx + side * r * 0.3f, cy - r * 1.05f, r * 0.17f, r * 0.5f, side * 0.15f, a.face);
        Ellipse(image, cx + side * r * 0.3f, cy - r * 1.02f, r * 0.08f, r * 0.36f, side * 0.15f, a.inner);
        break;
      case Ears::Tufts:
        Line(image, cx + side * r * 0.45f, cy - r * 0.6f, cx + side * r * 0.75f, cy - r * 0.98f, r * 0.12f, a.face);
        break;
      // The 0.42 and 0.62 offsets match the frog's eye position in MakeAvatar; changed in one
      // place alone, the eyes would slide off their bumps.
      case Ears::None:
        // A frog's eyes sit on top of its head.
        Disc(image, cx + side * r * 0.42f, cy - r * 0.62f, r * 0.3f, a.face);
        break;
    }
  }
}

}  // namespace

Image MakeAvatar(int kind, int size) {
  // The remainder of a negative number is negative in C++, so a second round brings it into range:
  // -3 gives -3, then 5, then 5.
  const Animal& a = kAnimals[((kind % kAvatarKinds) + kAvatarKinds) % kAvatarKinds];
  Image image(size, size);
  const float s = static_cast<float>(size);
  Disc(image, s / 2, s / 2, s * 0.49f, a.back);
  // The face sits below the disc's centre to leave room for ears. The long ones reach about 1.55 r
  // above cy, near 0.095 of the size from the top.
  const float cx = s / 2, cy = s * 0.56f, r = s * 0.3f;
  const bool lion = kind % kAvatarKinds == 7;
  const bool frog = a.ears == Ears::None;
  if (lion) Disc(image, cx, cy, r * 1.32f, a.inner);  // the mane
  EarsOf(image, a, cx, cy, r);
  Ellipse(image, cx, cy, r * (frog ? 1.12f : 1.0f), r * (frog ? 0.82f : 0.92f), 0, a.face);
  // Recognised by colour: a dark inner (40 of 255, about 0.16) with a light face (about 0.98). The
  // next darkest inner red in the table is 150, about 0.59.
  const bool panda = a.inner.r < 0.3f && a.face.r > 0.9f;
  const bool owl = a.ears == Ears::Tufts;
  for (float side : {-1.f, 1.f}) {
    const float ex = cx + side * r * (frog ? 0.42f : 0.36f);
    const float ey = frog ? cy - r * 0.62f : cy - r * 0.12f;
    // The eye is layered: dark patch, white ball, pupil, glint. The panda's white disc gets a
    // smaller dark pupil on top, as a dark eye would vanish in the patch.
    if (panda) Ellipse(image, ex, ey + r * 0.04f, r * 0.2f, r * 0.26f, side * 0.5f, a.inner);
    if (owl || frog) Disc(image, ex, ey, r * 0.24f, kWhite);
    Disc(image, ex, ey, r * (owl || frog ? 0.13f : 0.11f), panda ? kWhite : kEye);
    if (panda) Disc(image, ex, ey, r * 0.07f, kEye);
    // The shift does not use side, so both glints lie to the upper right, as if lit from one
    // place.
    Disc(image, ex + r * 0.04f, ey - r * 0.04f, r * 0.035f, kWhite);
    if (!frog) Disc(image, cx + side * r * 0.6f, cy + r * 0.25f, r * 0.12f, Color{kCheek.r, kCheek.g, kCheek.b, 0.7f});
  }
  if (owl) {
    // A beak.
    Line(image, cx, cy + r * 0.02f, cx, cy + r * 0.26f, r * 0.1f, Rgb8(250, 170, 50));
  } else if (frog) {
    // A wide smile.
    Line(image, cx - r * 0.5f, cy + r * 0.1f, cx, cy + r * 0.3f, r * 0.05f, kEye);
    Line(image, cx + r * 0.5f, cy + r * 0.1f, cx, cy + r * 0.3f, r * 0.05f, kEye);
  } else {
    // For kinds 0 to 7 this leaves the cat, bear and fox. The panda's inner colour is its dark
    // patch and the lion's is its mane, so neither serves as a muzzle.
    if (a.ears != Ears::Long && !panda && !lion) Ellipse(image, cx, cy + r * 0.32f, r * 0.38f, r * 0.28f, 0, a.inner);
    Ellipse(image, cx, cy + r * 0.2f, r * 0.12f, r * 0.08f, 0, kEye);
    Line(image, cx, cy + r * 0.26f, cx, cy + r * 0.46f, r * 0.035f, kEye);
    // A smile: the corners higher than the middle.
    Line(image, cx - r * 0.2f, cy + r * 0.36f, cx, cy + r * 0.46f, r * 0.035f, kEye);
    Line(image, cx + r * 0.2f, cy + r * 0.36f, cx, cy + r * 0.46f, r * 0.035f, kEye);
  }
  return image;
}

std::string AvatarImageName(int kind) {
  // Wraps as MakeAvatar does: 11 gives "avatar_3", and a negative kind still names a registered
  // picture.
  return "avatar_" + std::to_string(((kind % kAvatarKinds) + kAvatarKinds) % kAvatarKinds);
}

void RegisterProfileAvatars() {
  auto& images = lumora::render::BuiltinImages::Shared();
  // The first name stands for the set, as the loop below registers them all together.
  if (images.Has(AvatarImageName(0))) return;
  for (int kind = 0; kind < kAvatarKinds; ++kind)
    images.Register(AvatarImageName(kind), [kind] { return MakeAvatar(kind, 256); });
}

}  // namespace scenes

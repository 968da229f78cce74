/*
 * Paints animated characters, cards, badges, bars and numbered circles, and registers a generator
 * for them by name. The kPacks table ties the characters together: CharacterPacks turns its rows
 * into frame names, registration binds those names to a pack and frame, and MakeCharacterFrame
 * finds the row again and calls its draw function. A drawing depends on nothing but its arguments,
 * so frames can be made in any order. Coordinates are pixels with y down, and later shapes cover
 * earlier ones.
 */
#include "art/VideoArt.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "art/ArtPainter.h"
#include "platform/render/BuiltinImages.h"
#include "platform/render/Geometry.h"

namespace scenes {
namespace {

using lumora::Color;
using lumora::render::Image;
using lumora::render::Rgb8;

constexpr float kPi = std::numbers::pi_v<float>;

using namespace paint;

// A five-pointed star by the distance to its outline (approximate, soft enough).
void Star(Image& image, float cx, float cy, float outer, float inner, float turn, Color c) {
  std::vector<lumora::Vec2> points;
  for (int i = 0; i < 10; ++i) {
    // Ten corners 36 degrees apart, alternating outer and inner radius. With y down, the quarter
    // turn back puts the first tip at the top.
    const float a = turn - kPi / 2 + i * kPi / 5;
    const float r = i % 2 == 0 ? outer : inner;
    points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  Paint(image, cx, cy, outer, outer, c, [&](float x, float y) {
    bool in = false;
    float best = 1e9f;
    // Since j trails i and starts at the last corner, the first pass takes the edge that closes
    // the outline.
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const auto& p = points[i];
      const auto& q = points[j];
      // Even-odd test: a ray to the right flips the flag at an edge it crosses, so an odd number
      // of crossings means inside. The first condition also rules out level edges, whose height
      // would be a zero divisor.
      if ((p.y > y) != (q.y > y) && x < (q.x - p.x) * (y - p.y) / (q.y - p.y) + p.x) in = !in;
      const float dx = q.x - p.x, dy = q.y - p.y;
      // The nearest point along the edge, clamped so that beyond a corner the distance is taken to
      // the corner itself.
      const float t = std::clamp(((x - p.x) * dx + (y - p.y) * dy) / (dx * dx + dy * dy), 0.f, 1.f);
      best = std::min(best, std::hypot(x - p.x - dx * t, y - p.y - dy * t));
    }
    // The sign turns the distance to the outline into the form Paint is given elsewhere: negative
    // inside.
    return in ? -best : best;
  });
}

// All measures are fractions of r, so a face fits a body of another size. A blink swaps the round
// eyes and their glints for short level strokes; cheeks and smile stay.
void Face(Image& image, float cx, float cy, float r, bool blink, Color ink) {
  const Color cheek = Rgb8(255, 120, 140, 170);
  for (float side : {-1.f, 1.f}) {
    const float ex = cx + side * r * 0.36f, ey = cy - r * 0.12f;
    if (blink) {
      Line(image, ex - r * 0.1f, ey, ex + r * 0.1f, ey, r * 0.035f, ink);
    } else {
      Disc(image, ex, ey, r * 0.1f, ink);
      Disc(image, ex + r * 0.03f, ey - r * 0.04f, r * 0.035f, Rgb8(255, 255, 255));
    }
    Disc(image, cx + side * r * 0.58f, cy + r * 0.18f, r * 0.12f, cheek);
  }
  // The smile: the lower part of a ring.
  Paint(image, cx, cy + r * 0.2f, r * 0.4f, r * 0.4f, ink, [&](float x, float y) {
    // The ring's centre is at cy + 0.05 r and its radius is 0.32 r. Keeping what lies below cy +
    // 0.2 r leaves an arc whose ends are about 0.28 r to either side.
    const float d = std::fabs(std::hypot(x - cx, y - (cy + r * 0.05f)) - r * 0.32f) - r * 0.045f;
    return y < cy + r * 0.2f ? std::max(d, cy + r * 0.2f - y) : d;
  });
}

constexpr Color kInk = Rgb8(70, 40, 30);

// --- The character packs ---

void DrawSun(Image& img, int frame, float s) {
  const float c = s / 2, r = s * 0.26f;
  // A frame turns the rays by 7.5 degrees. Four frames make 30 degrees, exactly the gap between
  // rays, so the step from the last frame back to the first looks like any other.
  const float turn = frame * kPi / 24;
  for (int i = 0; i < 12; ++i) {
    const float a = turn + i * kPi / 6;
    Line(img, c + std::cos(a) * r * 1.25f, c + std::sin(a) * r * 1.25f, c + std::cos(a) * r * 1.7f,
         c + std::sin(a) * r * 1.7f, s * 0.035f, Rgb8(255, 152, 0));
  }
  Disc(img, c, c, r, Rgb8(255, 214, 10));
  Face(img, c, c, r, frame == 3, kInk);
}

void DrawStar(Image& img, int frame, float s) {
  // The size swells and shrinks through 1.0 on both ways, so the loop has no jump. The remainder
  // below keeps a non-negative frame within the table.
  const float scale[] = {0.92f, 1.0f, 1.08f, 1.0f};
  const float c = s / 2, r = s * 0.4f * scale[frame % 4];
  Star(img, c, c + s * 0.03f, r, r * 0.5f, 0, Rgb8(255, 193, 7));
  Face(img, c, c + s * 0.06f, r * 0.5f, frame == 2, kInk);
  // The two small stars take turns: while one is drawn at full scale, the other gets 1.6 - 1 =
  // 0.6, and the reverse on odd frames.
  const float tw = (frame % 2 == 0) ? 1.f : 0.6f;
  Star(img, s * 0.14f, s * 0.16f, s * 0.07f * tw, s * 0.03f * tw, 0, Rgb8(255, 255, 255));
  Star(img, s * 0.86f, s * 0.78f, s * 0.06f * (1.6f - tw), s * 0.025f * (1.6f - tw), 0,
       Rgb8(255, 255, 255));
}

void DrawMoon(Image& img, int frame, float s) {
  const float c = s / 2, r = s * 0.34f;
  Disc(img, c, c, r, Rgb8(255, 236, 153));
  // The crescent: a second disc bites the right side away.
  Image bite(img.width, img.height);
  // The bite goes on a picture of its own because painting over the moon would add colour, not
  // take it away. Its alpha then serves as a mask.
  Disc(bite, c + r * 0.55f, c - r * 0.25f, r * 0.85f, Rgb8(255, 255, 255));
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const float cut = bite.Get(x, y).a;
      if (cut <= 0) continue;
      Color p = img.Get(x, y);
      // Scaling rather than clearing keeps the bite's edge soft: a mask of 0.5 leaves half the
      // alpha.
      p.a *= 1 - cut;
      img.Set(x, y, p);
    }
  }
  // The face and dots must come after the cut. The lowest dot starts about 0.25 r from the bite's
  // centre, well within its 0.85 r, and would be erased.
  const float ex = c - r * 0.45f, ey = c - r * 0.05f;
  Line(img, ex - r * 0.1f, ey, ex + r * 0.1f, ey, r * 0.04f, kInk);
  Disc(img, ex - r * 0.05f, c + r * 0.3f, r * 0.1f, Rgb8(255, 150, 160, 180));
  // Little sleepy dots float up.
  const float rise = frame * s * 0.05f;
  // Going up the trail, the dots move right and shrink: 0.025, 0.02, then 0.015 of the size.
  for (int i = 0; i < 3; ++i)
    Disc(img, c + r * 0.5f + i * s * 0.07f, c - r * 0.5f - i * s * 0.09f - rise,
         s * (0.025f - i * 0.005f), Rgb8(255, 255, 255, 230));
}

void DrawBunny(Image& img, int frame, float s) {
  // Negative is up. The bunny leaves the ground, peaks at frame 2 and comes down by the same
  // height it rose, ready to loop.
  const float hop[] = {0, -0.04f, -0.07f, -0.04f};
  const float c = s / 2, y = s * 0.58f + hop[frame % 4] * s;
  const Color fur = Rgb8(250, 250, 255), pink = Rgb8(255, 170, 190);
  // Added to the mirrored 0.15 splay, this swings both ears the same way: on even frames the
  // angles are -0.03 and 0.27, on odd ones -0.27 and 0.03.
  const float tilt = (frame % 2 == 0 ? 0.12f : -0.12f);
  for (float side : {-1.f, 1.f}) {
    Ellipse(img, c + side * s * 0.11f, y - s * 0.3f, s * 0.07f, s * 0.2f, side * 0.15f + tilt, fur);
    Ellipse(img, c + side * s * 0.11f, y - s * 0.29f, s * 0.035f, s * 0.13f, side * 0.15f + tilt,
            pink);
  }
  Disc(img, c, y, s * 0.22f, fur);
  // The fur is almost white, so this thin darker ring is what shows the head's edge on a light
  // ground.
  Ring(img, c, y, s * 0.22f, s * 0.012f, Rgb8(200, 200, 220));
  Face(img, c, y, s * 0.2f, frame == 3, kInk);
  Disc(img, c, y + s * 0.01f, s * 0.025f, pink);
}

void DrawFish(Image& img, int frame, float s) {
  // The sine gives 0, 1, 0, -1 over the four frames, so the tail swings up to 0.35 radians to
  // either side and passes the middle between.
  const float swish = std::sin(frame * kPi / 2) * 0.35f;
  const float c = s / 2;
  const Color body = Rgb8(255, 112, 67), fin = Rgb8(255, 167, 38);
  // The tail: a rotated ellipse behind the body.
  Ellipse(img, c + s * 0.27f, c, s * 0.13f, s * 0.08f, kPi / 2 + swish, fin);
  // Painted after the tail, so the body hides where the two join.
  Ellipse(img, c - s * 0.02f, c, s * 0.28f, s * 0.19f, 0, body);
  Ellipse(img, c, c + s * 0.1f, s * 0.1f, s * 0.04f, -0.4f, fin);
  Disc(img, c - s * 0.15f, c - s * 0.04f, s * 0.05f, Rgb8(255, 255, 255));
  Disc(img, c - s * 0.16f, c - s * 0.04f, s * 0.028f, kInk);
  Line(img, c - s * 0.24f, c + s * 0.05f, c - s * 0.2f, c + s * 0.07f, s * 0.012f, kInk);
  // The bubbles climb by 0.06 of the size a frame, and those further up the trail are a little
  // larger.
  const float rise = frame * s * 0.06f;
  for (int i = 0; i < 3; ++i)
    Ring(img, c - s * 0.3f - i * s * 0.04f, c - s * 0.2f - i * s * 0.1f - rise + s * 0.1f,
         s * (0.03f + i * 0.006f), s * 0.01f, Rgb8(255, 255, 255, 220));
}

void DrawBee(Image& img, int frame, float s) {
  const float bob = (frame % 2 == 0 ? -0.02f : 0.02f) * s;
  const float c = s / 2, y = c + bob;
  const Color wing = Rgb8(225, 245, 254, 210);
  // Steps with the bob, on the same odd and even frames. The second wing takes the opposite sign,
  // so the pair beats as a mirror image.
  const float flap = frame % 2 == 0 ? -0.5f : -0.15f;
  Ellipse(img, c - s * 0.08f, y - s * 0.2f, s * 0.1f, s * 0.15f, flap, wing);
  Ellipse(img, c + s * 0.1f, y - s * 0.2f, s * 0.1f, s * 0.15f, -flap, wing);
  Ellipse(img, c, y, s * 0.26f, s * 0.18f, 0, Rgb8(255, 213, 0));
  for (float sx : {0.0f, 0.12f})
    Paint(img, c + sx * s, y, s * 0.03f, s * 0.18f, kInk, [&](float x, float yy) {
      // The stripe's distance from its upright edges, about 0.028 of the size on either side of
      // its middle.
      const float inside = std::fabs(x - (c + sx * s)) - s * 0.028f;
      // Scaled so that the body's outline, with the same half-width and half-height, lies at
      // distance 1 from the centre.
      const float u = (x - c) / (s * 0.26f), v = (yy - y) / (s * 0.18f);
      // The second value turns that scaled distance roughly back into pixels. The larger one keeps
      // the part of the stripe inside the body, so its ends follow the curve.
      return std::max(inside, (std::sqrt(u * u + v * v) - 1) * s * 0.18f);
    });
  Face(img, c - s * 0.13f, y - s * 0.01f, s * 0.1f, frame == 3, kInk);
  Line(img, c + s * 0.25f, y, c + s * 0.31f, y, s * 0.015f, kInk);
}

// One animated character. The name is both the key MakeCharacterFrame looks up and part of the
// frames' image names; draw is given the picture, the frame and the size in pixels.
struct PackDef {
  const char* name;
  int frames;
  float seconds;
  void (*draw)(Image&, int, float);
};

constexpr PackDef kPacks[] = {
    {"sun", 4, 0.2f, DrawSun},     {"star", 4, 0.22f, DrawStar}, {"moon", 4, 0.3f, DrawMoon},
    {"bunny", 4, 0.2f, DrawBunny}, {"fish", 4, 0.18f, DrawFish}, {"bee", 4, 0.12f, DrawBee},
};

// --- Other pictures ---

Image BlockPattern() {
  Image img = lumora::render::MakeRoundedRect(512, 512, 64);
  // The border equals the corner radius, so the rounded corners lie wholly within it and the
  // middle is plain.
  img.border = {64, 64, 64, 64};
  return img;
}

Image HeaderPlaceholder() {
  Image img =
      lumora::render::MakeVerticalGradient(360, 500, Rgb8(255, 255, 255), Rgb8(230, 236, 255));
  Star(img, 180, 230, 80, 38, 0, Rgb8(255, 213, 79));
  return img;
}

// Light and neutral: a card tints it with its group's colour.
Image ThumbPlaceholder() {
  Image img =
      lumora::render::MakeVerticalGradient(320, 180, Rgb8(255, 255, 255), Rgb8(228, 228, 232));
  Disc(img, 160, 90, 34, Rgb8(255, 255, 255, 200));
  return img;
}

// The whole card; each frame half shows its side of it by a fill of 0.5.
Image CardFrame() {
  Image img(360, 330);
  RoundBox(img, 0, 0, 360, 330, 40, Rgb8(255, 255, 255));
  return img;
}

Image PlayBadge(bool active) {
  Image img(160, 160);
  // The shadow has the badge's radius but sits 4 pixels lower, so it shows as a crescent
  // underneath. Its bottom, at 158, still fits the picture.
  Disc(img, 80, 84, 74, Rgb8(0, 0, 0, 50));
  Disc(img, 80, 80, 74, active ? Rgb8(67, 189, 92) : Rgb8(176, 176, 186));
  Ring(img, 80, 80, 68, 8, Rgb8(255, 255, 255));
  std::vector<lumora::Vec2> tri{{62, 46}, {62, 114}, {120, 80}};
  // The box spans 54 to 122 across and 44 to 116 down, enough to hold the triangle with a little
  // to spare.
  Paint(img, 88, 80, 34, 36, Rgb8(255, 255, 255), [&](float x, float y) {
    bool in = false;
    for (size_t i = 0, j = 2; i < 3; j = i++) {
      if ((tri[i].y > y) != (tri[j].y > y) &&
          x < (tri[j].x - tri[i].x) * (y - tri[i].y) / (tri[j].y - tri[i].y) + tri[i].x)
        in = !in;
    }
    // Just the side of the outline is given, not a distance as in Star.
    return in ? -1.f : 1.f;
  });
  return img;
}

Image DownloadIcon() {
  Image img(160, 160);
  Disc(img, 80, 84, 74, Rgb8(0, 0, 0, 50));
  Disc(img, 80, 80, 74, Rgb8(41, 121, 255));
  Ring(img, 80, 80, 68, 8, Rgb8(255, 255, 255));
  Line(img, 80, 40, 80, 100, 10, Rgb8(255, 255, 255));
  // The two barbs end at the same point, just below the shaft's end, and form the arrow's head
  // above the tray line.
  Line(img, 52, 76, 80, 104, 10, Rgb8(255, 255, 255));
  Line(img, 108, 76, 80, 104, 10, Rgb8(255, 255, 255));
  Line(img, 50, 122, 110, 122, 8, Rgb8(255, 255, 255));
  return img;
}

Image ProgressFill() {
  Image img(320, 40);
  RoundBox(img, 0, 0, 320, 40, 20, Rgb8(255, 255, 255));
  // Eight slanted streaks, 40 pixels apart. A streak's ends stay 10 pixels inside its own 40-pixel
  // step, so the spacing also carries on across the picture's two ends.
  for (int x = 0; x < 320; x += 40)
    Line(img, x + 10.f, 34, x + 30.f, 6, 6, Rgb8(255, 255, 255, 120));
  return img;
}

// The groove the progress fills: dark and see-through over any picture, rimmed in white.
Image ProgressTrack() {
  Image img(320, 56);
  RoundBox(img, 0, 0, 320, 56, 28, Rgb8(255, 255, 255));
  // Inset by 5 with the radius reduced by the same 5, from 28 to 23, so the white rim keeps one
  // width round the ends.
  RoundBox(img, 5, 5, 315, 51, 23, Rgb8(30, 24, 70, 230));
  return img;
}

// The heart's round button: a white disc on a soft shadow, rimmed in pink so that it stands
// out from a white card.
Image FavDisc() {
  Image img(160, 160);
  Disc(img, 80, 86, 74, Rgb8(0, 0, 0, 45));
  Disc(img, 80, 80, 72, Rgb8(255, 255, 255));
  Ring(img, 80, 80, 68, 6, Rgb8(255, 205, 210));
  return img;
}

Image NewBadge() {
  Image img(150, 150);
  // The inner radius is about 0.69 of the outer, against 0.475 in the header's star, which makes a
  // blunter shape with room in the middle.
  Star(img, 75, 78, 72, 50, 0, Rgb8(255, 61, 87));
  Ring(img, 75, 78, 40, 5, Rgb8(255, 255, 255, 200));
  return img;
}

Image FilmstripMark(bool active) {
  Image img(200, 24);
  RoundBox(img, 0, 0, 200, 24, 12, active ? Rgb8(255, 213, 79) : Rgb8(255, 255, 255, 90));
  return img;
}

Image IconRing() {
  Image img(200, 200);
  Ring(img, 100, 100, 90, 14, Rgb8(255, 255, 255));
  return img;
}

// Pastel colours of numbered circles, by number.
constexpr Color kNumberColours[] = {Rgb8(255, 112, 67), Rgb8(66, 165, 245), Rgb8(102, 187, 106),
                                    Rgb8(171, 71, 188), Rgb8(255, 202, 40), Rgb8(38, 198, 218)};

}  // namespace

const std::vector<CharacterPack>& CharacterPacks() {
  // Built once, on the first call, so the returned reference stays good for later callers. A
  // frame's place in the list is its frame number: frame 2 of the sun is "character_sun_2".
  static const std::vector<CharacterPack> packs = [] {
    std::vector<CharacterPack> out;
    for (const PackDef& def : kPacks) {
      CharacterPack pack{def.name, {}, def.seconds};
      for (int f = 0; f < def.frames; ++f)
        pack.frames.push_back(std::string("character_") + def.name + "_" + std::to_string(f));
      out.push_back(std::move(pack));
    }
    return out;
  }();
  return packs;
}

Image MakeCharacterFrame(const std::string& pack, int frame, int size) {
  Image img(size, size);
  // A name that matches no row draws nothing and returns the picture as it was created.
  for (const PackDef& def : kPacks) {
    if (pack == def.name) def.draw(img, frame, static_cast<float>(size));
  }
  return img;
}

Image MakeNumberCircle(int number, int size) {
  Image img(size, size);
  const float c = size / 2.f;
  // The remainder keeps the index inside the six colours: 1 takes the second, 6 the first, and 7
  // the second again.
  Disc(img, c, c, c - 2, kNumberColours[static_cast<size_t>(number) % std::size(kNumberColours)]);
  Ring(img, c, c, c * 0.82f, size * 0.05f, Rgb8(255, 255, 255, 220));
  const std::string digits = std::to_string(number);
  // More digits get smaller glyphs to fit the circle. At size 160 one digit is 96 pixels, two are
  // 70, and three or more are 54.
  const int glyph = static_cast<int>(size * (digits.size() > 2   ? 0.34f
                                             : digits.size() > 1 ? 0.44f
                                                                 : 0.6f));
  const int step = static_cast<int>(glyph * 0.62f);
  // Centres the row, counting a glyph as a square. For two digits at size 160 the step is 43, so x
  // is 80 - 21.5 - 35, cut to 23, and the second digit starts at 66. The step is shorter than the
  // glyph, which sets the digits close.
  int x = static_cast<int>(c - step * (digits.size() - 1) / 2.f - glyph / 2.f);
  for (char d : digits) {
    const Image letter = lumora::render::MakeLetter(std::string(1, d), glyph);
    const int top = static_cast<int>(c - glyph / 2.f);
    for (int y = 0; y < letter.height; ++y) {
      for (int lx = 0; lx < letter.width; ++lx) {
        const Color p = letter.Get(lx, y);
        // The letter's alpha serves as coverage for white; its own colour is not used.
        Blend(img, x + lx, top + y, Rgb8(255, 255, 255), p.a);
      }
    }
    x += step;
  }
  return img;
}

void RegisterVideoArt(size_t groupCount) {
  auto& images = lumora::render::BuiltinImages::Shared();
  // Names already present are skipped, so a later call with a larger groupCount adds just the new
  // circles.
  auto add = [&](const std::string& name, lumora::render::BuiltinImages::Generator make) {
    if (!images.Has(name)) images.Register(name, std::move(make));
  };
  add(art::kBlockPattern, BlockPattern);
  add(art::kHeaderPlaceholder, HeaderPlaceholder);
  add(art::kThumbPlaceholder, ThumbPlaceholder);
  add(art::kCardFrameLeft, CardFrame);
  add(art::kCardFrameRight, CardFrame);
  add(art::kPlayBadge, [] { return PlayBadge(true); });
  add(art::kPlayBadgeOff, [] { return PlayBadge(false); });
  add(art::kDownloadIcon, DownloadIcon);
  add(art::kProgressFill, ProgressFill);
  add(art::kProgressTrack, ProgressTrack);
  add(art::kFavDisc, FavDisc);
  add(art::kNewBadge, NewBadge);
  add(art::kFilmstripOn, [] { return FilmstripMark(true); });
  add(art::kFilmstripOff, [] { return FilmstripMark(false); });
  add(art::kIconRing, IconRing);
  for (const CharacterPack& pack : CharacterPacks()) {
    for (size_t f = 0; f < pack.frames.size(); ++f) {
      // The generator captures copies of the name and frame, because it may run after these loop
      // variables are gone.
      const std::string name = pack.name;
      const int frame = static_cast<int>(f);
      add(pack.frames[f], [name, frame] { return MakeCharacterFrame(name, frame, 256); });
    }
  }
  // Groups count from 0 in the image names but from 1 in the pictures: the image named for group 0
  // shows a 1. A groupCount of zero adds no circles.
  for (size_t i = 1; i <= groupCount; ++i) {
    const int number = static_cast<int>(i);
    add(GroupNumberImageName(i - 1), [number] { return MakeNumberCircle(number, 160); });
  }
}

}  // namespace scenes

// Touches as a tablet gives them, from SDL's finger events through the input layer and the
// event system to two buttons and a scroll list: two fingers never tap twice or tap and drag,
// a thumb resting on the edge blocks no tap, a long press is no tap.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SdlInput.h"
#include "support/UiFixture.h"

namespace lumora::ui {
namespace {

using test::UiBench;

constexpr Vec2 kScreen{1920, 1080};
// The button stands at canvas x -400, which is 960 - 400 = 560 on the screen.
constexpr Vec2 kLeft{560, 540};    // the left button's centre (screen pixels, y up)
constexpr Vec2 kRight{1360, 540};  // the right one's
constexpr Vec2 kEdge{8, 540};      // where a thumb holding the tablet rests

// One finger event and the wait that follows it. With framesAfter at 0 the next event is queued
// before a frame runs, so both arrive together.
struct Step {
  Uint32 type;  // SDL_FINGERDOWN, SDL_FINGERMOTION, SDL_FINGERUP
  SDL_FingerID finger;
  Vec2 at;
  int framesAfter;  // of 0.01 s
};

class Touches : public ::testing::Test {
 protected:
  Touches() {
    // Makes a frame last 0.01 s, the unit in which the steps count their waits.
    bench_.engine().SetFrameRate(100);
    Button(&left_, {-400, 0});
    Button(&right_, {400, 0});
    bench_.Frame();
  }
  void Button(int* clicks, Vec2 position) {
    Node* n = bench_.Box("Button", nullptr, position, {300, 300});
    n->AddComponent<Image>();
    // Written ui::Button because inside this class the plain name means the method.
    n->AddComponent<ui::Button>()->onClick.Add([clicks] { ++*clicks; });
  }
  // As SDL reports a finger: normalised, y down.
  void Play(const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      SDL_Event e{};
      e.type = s.type;
      e.tfinger.fingerId = s.finger;
      e.tfinger.x = s.at.x / kScreen.x;
      // Undoes the flip that TranslateSdlEvent applies, so steps can be written with y up. The
      // button centres come out at 1 - 540 / 1080 = 0.5.
      e.tfinger.y = 1 - s.at.y / kScreen.y;
      auto event = TranslateSdlEvent(e, kScreen);
      // On failure this leaves Play alone; the test that called it carries on.
      ASSERT_TRUE(event);
      bench_.ui().Queue(*event);
      bench_.Frame(s.framesAfter);
    }
  }

  UiBench bench_;
  int left_ = 0, right_ = 0;
};

// The cases run one after another on the same bench, so each must lift the fingers it puts down.
// The waits bracket the limit for a long press: 50 frames, or 0.5 s, still tap, and 80 frames do
// not.
TEST_F(Touches, TwoFingersNeverTapTwiceARestingThumbBlocksNothingALongPressIsNoTap) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int left, right;
  };
  const Case cases[] = {
      {"one finger taps", {{SDL_FINGERDOWN, 1, kLeft, 5}, {SDL_FINGERUP, 1, kLeft, 1}}, 1, 0},
      {"two fingers at once tap nothing",
       {{SDL_FINGERDOWN, 1, kLeft, 0},
        {SDL_FINGERDOWN, 2, kRight, 5},
        {SDL_FINGERUP, 1, kLeft, 0},
        {SDL_FINGERUP, 2, kRight, 1}},
       0,
       0},
      {"a second finger while the first is down: neither taps",
       {{SDL_FINGERDOWN, 1, kLeft, 5},
        {SDL_FINGERDOWN, 2, kRight, 5},
        {SDL_FINGERUP, 1, kLeft, 5},
        {SDL_FINGERUP, 2, kRight, 1}},
       0,
       0},
      {"nor does the finger left down after the other lifts",
       {{SDL_FINGERDOWN, 1, kLeft, 5},
        {SDL_FINGERDOWN, 2, kRight, 5},
        {SDL_FINGERUP, 1, kLeft, 5},
        {SDL_FINGERDOWN, 1, kLeft, 5},
        {SDL_FINGERUP, 1, kLeft, 5},
        {SDL_FINGERUP, 2, kRight, 1}},
       0,
       0},
      {"a thumb resting on the edge, a tap elsewhere",
       {{SDL_FINGERDOWN, 1, kEdge, 50},
        {SDL_FINGERDOWN, 2, kRight, 5},
        {SDL_FINGERUP, 2, kRight, 5},
        {SDL_FINGERDOWN, 3, kLeft, 5},
        {SDL_FINGERUP, 3, kLeft, 5},
        {SDL_FINGERUP, 1, kEdge, 1}},
       1,
       1},
      {"a thumb settling on the edge during a tap",
       {{SDL_FINGERDOWN, 1, kRight, 5},
        {SDL_FINGERDOWN, 2, {1915, 300}, 5},
        {SDL_FINGERUP, 1, kRight, 5},
        {SDL_FINGERUP, 2, {1915, 300}, 1}},
       0,
       1},
      {"a finger that began at the edge and moved is no resting thumb",
       {{SDL_FINGERDOWN, 1, kEdge, 1},
        {SDL_FINGERMOTION, 1, kEdge + Vec2{0, 200}, 5},
        {SDL_FINGERDOWN, 2, kRight, 5},
        {SDL_FINGERUP, 2, kRight, 1},
        {SDL_FINGERUP, 1, kEdge + Vec2{0, 200}, 1}},
       0,
       0},
      {"a press held for half a second still taps",
       {{SDL_FINGERDOWN, 1, kLeft, 50}, {SDL_FINGERUP, 1, kLeft, 1}},
       1,
       0},
      {"a long press does not",
       {{SDL_FINGERDOWN, 1, kLeft, 80}, {SDL_FINGERUP, 1, kLeft, 1}},
       0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counters belong to the fixture and would otherwise carry over from one case to the next.
    left_ = right_ = 0;
    Play(c.steps);
    EXPECT_EQ(left_, c.left);
    EXPECT_EQ(right_, c.right);
    // A press left over here would also disturb the next case.
    EXPECT_FALSE(bench_.ui().Events().PointerDown()) << "nothing stays pressed";
  }
}

// The list spans y 40 to 240, well below the buttons. It can move by 4000 - 1600 = 2400 px, so
// when it stands still it is the second finger that holds it, not the end of the content.
TEST_F(Touches, ASecondFingerEndsTheFirstOnesDrag) {
  Node* view = bench_.Box("List", nullptr, {0, -400}, {1600, 200});
  view->AddComponent<Image>();
  auto* scroll = view->AddComponent<ScrollView>();
  scroll->inertia = false;
  scroll->vertical = false;
  Node* content = bench_.Rect("Content", view, {0, 0}, {0, 1}, {0, 0.5f}, {0, 0}, {4000, 0});
  scroll->SetContent(RectTransform::Find(content));
  scroll->SetViewport(RectTransform::Find(view));
  bench_.Frame();
  // Reads the position anew at each call, so it can be compared before and after the moves.
  auto x = [&] { return RectTransform::Find(content)->AnchoredPosition().x; };
  const float start = x();
  const Vec2 a{1200, 140};
  Play({{SDL_FINGERDOWN, 1, a, 1},
        {SDL_FINGERMOTION, 1, a - Vec2{100, 0}, 1},
        {SDL_FINGERMOTION, 1, a - Vec2{200, 0}, 1}});
  EXPECT_NEAR(x(), start - 200, 1) << "one finger drags the list";
  // Carries on with finger 1 still down from the steps above. Its further 300 px would take the
  // list to start - 500 if the drag were still alive. Finger 2 lands at y = 700, just above the
  // left button, which ends at 690.
  Play({{SDL_FINGERDOWN, 2, {600, 700}, 1},
        {SDL_FINGERMOTION, 1, a - Vec2{500, 0}, 1},
        {SDL_FINGERMOTION, 2, {900, 700}, 1}});
  EXPECT_NEAR(x(), start - 200, 1) << "with two fingers down it stays";
  Play({{SDL_FINGERUP, 1, a - Vec2{500, 0}, 1}, {SDL_FINGERUP, 2, {900, 700}, 1}});
  EXPECT_NEAR(x(), start - 200, 1);
  EXPECT_EQ(left_ + right_, 0);
}

}  // namespace
}  // namespace lumora::ui

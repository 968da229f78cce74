/*
 * Slides a strip of controls in and out in answer to swipes. OnUpdate pairs a press with its
 * release, and OnSwipe turns the direction into OnShowFilmStripDrag or OnHideFilmStrip. Showing
 * moves the container to showPos and books a hide by name; hiding moves it back to OldPos. The
 * fades and timed waits live in controlsSeq, where a new sequence replaces the old, and they share
 * the canvas group's alpha and touch flags.
 */
#include "playback/FilmStripController.h"

#include <string_view>

#include "platform/services/system/SystemActions.h"
#include "platform/ui/Fitters.h"
#include "platform/ui/UiSystem.h"

namespace ui = lumora::ui;
using lumora::Vec2;

namespace {

constexpr std::string_view kHideCall = "OnHideFilmStrip";

bool IsIphone() {
  return lumora::system::DeviceModel().starts_with("iPhone");
}

}  // namespace

void FilmStripController::OnFirstActive() {
  // Taken before any slide has moved the container, because hiding returns it to this position.
  if (ui::RectTransform* container = Container()) OldPos = container->AnchoredPosition();
  if (IsIphone()) showPos = IphonePos;
  if (closeButton) closeButton->SetActive(false);
  Group()->alpha = 0;
}

ui::CanvasGroup* FilmStripController::Group() {
  if (!_canvasGroup) {
    ui::CanvasGroup* own = GetNode()->GetComponent<ui::CanvasGroup>();
    _canvasGroup = own ? own : GetNode()->AddComponent<ui::CanvasGroup>();
  }
  return _canvasGroup.Get();
}

ui::RectTransform* FilmStripController::Container() {
  return filmStripContainer ? ui::RectTransform::Of(filmStripContainer.Get()) : nullptr;
}

// Alpha alone does not stop touches: the UI walk records targets whatever their opacity, so
// blocking has to be switched along with the fades.
void FilmStripController::TakeTaps(bool take) {
  ui::CanvasGroup* group = Group();
  group->interactable = take;
  group->blocksRaycasts = take;
}

// The accessors hold a Ref and test it at each call, so a tween that outlives the group does
// nothing.
std::shared_ptr<lumora::Tween> FilmStripController::FadeTo(float alpha) {
  lumora::Ref<ui::CanvasGroup> group(Group());
  return lumora::TweenFloat(
      group.Get(), [group] { return group ? group->alpha : 0.f; },
      [group](float a) {
        if (group) group->alpha = a;
      },
      alpha, kFadeSeconds);
}

void FilmStripController::Play(std::shared_ptr<lumora::Sequence> sequence) {
  // The running sequence is stopped first, or two fades would write the same alpha.
  if (controlsSeq) controlsSeq->Kill(false);
  controlsSeq = std::move(sequence);
}

// Active means fade in, accept taps, wait, fade out, refuse taps; inactive runs only the last two
// steps. Taps are accepted only once the fade in has ended.
void FilmStripController::SetControlBar(bool active) {
  lumora::Ref<FilmStripController> self(this);
  auto taps = [self](bool take) {
    return lumora::BindWeak(self, &FilmStripController::TakeTaps, take);
  };
  auto sequence = lumora::MakeSequence();
  if (active) {
    sequence->Append(FadeTo(1)).AppendCallback(taps(true)).AppendInterval(_activeDuration);
  }
  sequence->Append(FadeTo(0)).AppendCallback(taps(false));
  sequence->SetTarget(this);
  Play(sequence);
}

// Stops the running sequence in either case; with false, nothing replaces it and alpha stays where
// it was. The slide drives y alone and reads x afresh at each step, so a sideways move meanwhile
// is kept.
void FilmStripController::SetControlBarUp(bool active) {
  if (controlsSeq) controlsSeq->Kill(false);
  controlsSeq.reset();
  if (!active) return;
  _rectPanel = Container();
  if (!_rectPanel) return;
  lumora::Ref<FilmStripController> self(this);
  lumora::Ref<ui::RectTransform> rect = _rectPanel;
  auto slide = lumora::TweenFloat(
      rect.Get(), [rect] { return rect ? rect->AnchoredPosition().y : 0.f; },
      [rect](float y) {
        if (rect) rect->SetAnchoredPosition({rect->AnchoredPosition().x, y});
      },
      static_cast<float>(showPos), kSlideSeconds);
  auto sequence = lumora::MakeSequence();
  sequence->Append(slide)
      .AppendCallback([self] {
        if (!self) return;
        // Alpha jumps to 1 and taps are accepted only when the slide has finished.
        self->Group()->alpha = 1;
        self->TakeTaps(true);
      })
      .AppendInterval(_activeDuration)
      .Append(FadeTo(0))
      .AppendCallback(lumora::BindWeak(self, &FilmStripController::TakeTaps, false));
  sequence->SetTarget(this);
  controlsSeq = sequence;
}

void FilmStripController::OnShowFilmStripDrag() {
  // Set before SetControlBarUp, which copies it into the sequence's wait.
  _activeDuration = 9;
  SetControlBarUp(true);
  // A second swipe up starts the 9 seconds anew; without the cancel, the earlier call would hide
  // the strip too soon. The call counts from now, the sequence's wait from the end of the slide.
  CancelCall(kHideCall);
  lumora::Ref<FilmStripController> self(this);
  CallAfter(std::string(kHideCall), _activeDuration,
            lumora::BindWeak(self, &FilmStripController::OnHideFilmStrip));
  if (closeButton) closeButton->SetActive(true);
  // NOTE: the container's own image, hidden by a swipe down, comes back with the scroll
  // area's, so the bar looks the same every time it slides up.
  SetImageEnabled(filmStripContainer.Get(), true);
  if (filmStripScroll) filmStripScroll->SetEnabled(true);
  if (fimStripContainerContent) {
    auto* fitter = fimStripContainerContent->GetComponent<ui::ContentSizeFitter>();
    if (!fitter) fitter = fimStripContainerContent->AddComponent<ui::ContentSizeFitter>();
    fitter->horizontalFit = ui::ContentSizeFitter::FitMode::PreferredSize;
  }
  if (filmStripScroll) filmStripScroll->raycastTarget = false;
  SetTouchTarget(BG_Black_Image.Get(), false);
}

// Undoes the show: touch targets swap back, the images go off and the container slides home from
// wherever it is. The 2.5 seconds serve a later SetControlBar, since showing sets its own
// duration.
void FilmStripController::OnHideFilmStrip() {
  SetTouchTarget(BG_Black_Image.Get(), true);
  if (filmStripScroll) filmStripScroll->raycastTarget = true;
  _activeDuration = 2.5f;
  SetImageEnabled(filmStripContainer.Get(), false);
  if (filmStripScroll) filmStripScroll->SetEnabled(false);
  if (ui::RectTransform* container = Container()) {
    lumora::Ref<ui::RectTransform> rect(container);
    lumora::TweenVec2(
        container, [rect] { return rect ? rect->AnchoredPosition() : Vec2{}; },
        lumora::BindWeak(rect, &ui::RectTransform::SetAnchoredPosition), OldPos, kSlideSeconds);
  }
  if (closeButton && closeButton->ActiveSelf()) closeButton->SetActive(false);
}

void FilmStripController::OnUpdate() {
  ui::UiSystem* system = ui::UiSystem::Current();
  if (!system || !videoPanel || !videoPanel->IsVisible) {
    // Forgets a press begun while the panel was visible, so a later release is not paired with it.
    pressed_ = false;
    return;
  }
  const ui::Input& input = system->GetInput();
  if (input.GetButtonDown("Fire1")) {
    firstPressPos = input.PointerPosition();
    pressTime_ = GetEngine().UnscaledTime();
    pressed_ = true;
  }
  // Tested after the button-down case, so a press and release within one frame still count as a
  // pair.
  if (input.GetButtonUp("Fire1") && pressed_) {
    pressed_ = false;
    secondPressPos = input.PointerPosition();
    const double seconds = GetEngine().UnscaledTime() - pressTime_;
    if (!input.PointerCanceled() &&
        swipeJudge.IsSwipe(firstPressPos, secondPressPos, seconds, system->PixelsPerMillimetre())) {
      OnSwipe(firstPressPos, secondPressPos);
    }
  }
}

void FilmStripController::OnSwipe(Vec2 from, Vec2 to) {
  currentNonNormalizedSwipe = to - from;
  const float length = currentNonNormalizedSwipe.Length();
  // A swipe of almost no length gets direction zero instead of a division by nearly nothing.
  currentSwipe = length > 0.00001f ? currentNonNormalizedSwipe / length : Vec2{0, 0};
  const Vec2 u = currentSwipe;
  if (u.x > 0.5f) return;  // rightward
  if (u.x > -1 && currentNonNormalizedSwipe.y > kSwipeUpPixels) OnShowFilmStripDrag();
  // Hiding needs a mostly downward swipe with u.x between -0.5 and 0.5. A move of (10, -40) gives
  // about (0.24, -0.97) and hides; (-30, -40) gives (-0.6, -0.8) and does not. Showing compares
  // raw pixels instead of the direction.
  if (-0.5f <= u.x && u.x > -1 && u.y < -0.5f) OnHideFilmStrip();
}

// A null node or one without an Image is passed over, so callers may hand in references that were
// not set.
void FilmStripController::SetImageEnabled(lumora::Node* node, bool enabled) {
  if (!node) return;
  if (auto* image = node->GetComponent<ui::Image>()) image->SetEnabled(enabled);
}

void FilmStripController::SetTouchTarget(lumora::Node* node, bool target) {
  if (!node) return;
  if (auto* image = node->GetComponent<ui::Image>()) image->raycastTarget = target;
}

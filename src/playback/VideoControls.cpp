/*
 * Runs the control bar through timed tasks. SetControlBar(true) starts a ShowThenHide task and
 * keeps its handle; SetControlBar(false) stops the kept tasks and hides the bar at once. FitVideo
 * serves both screen sizes.
 */
#include "playback/VideoControls.h"

#include <algorithm>

#include "platform/ui/RectTransform.h"

namespace ui = lumora::ui;

void VideoControls::OnFirstActive() {
  Group()->alpha = 0;
  if (MinimizeButton) MinimizeButton->GetNode()->SetActive(false);
}

// Uses the node's own group, or adds one, at the first call; later calls reuse it.
ui::CanvasGroup* VideoControls::Group() {
  if (!_canvasGroup) {
    ui::CanvasGroup* own = GetNode()->GetComponent<ui::CanvasGroup>();
    _canvasGroup = own ? own : GetNode()->AddComponent<ui::CanvasGroup>();
  }
  return _canvasGroup.Get();
}

void VideoControls::Show(bool shown) {
  if (lumora::Node* bar = GetNode()->Child(0)) bar->SetActive(shown);
  Group()->alpha = shown ? 1.f : 0.f;
}

void VideoControls::SetControlBar(bool active) {
  if (active) {
    // NOTE: an earlier request keeps running; it hides the bar when its own period ends.
    std::erase_if(shows_, [](const lumora::TaskHandle& h) { return !h.IsRunning(); });
    lumora::TaskHandle handle = StartTask(ShowThenHide());
    if (handle.IsRunning()) shows_.push_back(handle);
    return;
  }
  // Stopping comes before Show(false), or a task still in its delay would bring the bar back.
  for (const auto& handle : shows_)
    handle.Stop();
  shows_.clear();
  Show(false);
}

namespace {

// Counts a request as pending while its task waits for the delay, also when it is stopped.
struct PendingMark {
  explicit PendingMark(int& count) : count_(count) { ++count_; }
  ~PendingMark() { --count_; }
  PendingMark(const PendingMark&) = delete;
  PendingMark& operator=(const PendingMark&) = delete;
  int& count_;
};

}  // namespace

// Requests at 0 s and 3 s show the bar at 0.2 s and 3.2 s; the first one hides it at 4.2 s, with
// the default period of 4.
lumora::Task VideoControls::ShowThenHide() {
  {
    PendingMark pending(pendingShows_);
    co_await lumora::WaitSeconds{kShowDelay};
  }
  Show(true);
  co_await lumora::WaitSeconds{_activeDuration};
  Show(false);
}

bool VideoControls::IsShownOrPending() const {
  if (pendingShows_ > 0) return true;
  lumora::Node* bar = GetNode()->Child(0);
  // Reads the field and not Group(), which may add a component; with no group yet the bar counts
  // as hidden.
  return bar && bar->ActiveSelf() && _canvasGroup && _canvasGroup->alpha > 0;
}

void VideoControls::FitVideo(ui::AspectRatioFitter::AspectMode mode, float ratio, float backTop) {
  if (aspectRatioFitter) {
    aspectRatioFitter->aspectMode = mode;
    aspectRatioFitter->aspectRatio = ratio;
  }
  if (backBtn) {
    ui::RectTransform* rect = ui::RectTransform::Of(backBtn->GetNode());
    // Only the top offset changes; the right one is written back as it was.
    rect->SetOffsetMax({rect->OffsetMax().x, backTop});
  }
}

void VideoControls::FullScreen() {
  FitVideo(ui::AspectRatioFitter::AspectMode::EnvelopeParent, 2.28f, 1070);
}

void VideoControls::NotFullScreen() {
  FitVideo(ui::AspectRatioFitter::AspectMode::HeightControlsWidth, 1.14f, 900);
}

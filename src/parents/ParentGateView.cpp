/*
 * Builds the gate card and runs it: a dimming layer and a card with four parts (question, lock
 * countdown, hold button, wrong-answer message), of which Show leaves one active. A request enters
 * through Ask, which keeps its callback and picks a part from the setting and the state of gate_.
 * A right answer or a completed hold ends in Pass, which closes the card and then runs the
 * callback; a miss, a lock or a close drops it. GateEveryLinkOut then hands the gate to the area's
 * links, popups and ads; it skips parts of the area that are null, so it has to run once they are
 * built.
 */
#include "parents/ParentGateView.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>

#include "art/ParentIcons.h"
#include "parents/ParentArea.h"
#include "parents/ParentPalette.h"
#include "parents/ParentPass.h"
#include "parents/PushLinkBadge.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/ads/AdSdk.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/text/Translations.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"
#include "promotion/CrossPromoManager.h"
#include "promotion/HoldButtonHandler.h"
#include "promotion/JsonManager.h"
#include "promotion/LinkOpener.h"
#include "promotion/MoreAppButtonHandler.h"
#include "promotion/Popup.h"
#include "promotion/PopupManager.h"
#include "promotion/PromoIconManger.h"
#include "promotion/SettingsButtonHandler.h"
#include "storage/GameConstants.h"
#include "ui/LayerStack.h"
#include "ui/NodePaths.h"
#include "ui/SceneBuilding.h"
#include "ui/UiTemplates.h"

namespace scenes {
namespace {
using lumora::text::Tr;

using build::AddImage;
using build::AddText;
using build::Centred;
using build::Stretch;
using lumora::Color;
using lumora::Node;
using lumora::Ref;
using lumora::Vec2;
using lumora::render::Rgb8;
namespace ui = lumora::ui;

using parent_palette::kCard;
using parent_palette::kRing;
using parent_palette::kTitle;
using parent_palette::kWhite;
constexpr Color kAnswer = parent_palette::kBlue;
constexpr Color kHold = parent_palette::kGreen;
// Darker than the settings popup's layer, so the gate stands out above it.
constexpr Color kDim = Rgb8(20, 16, 48, 190);
constexpr Vec2 kCardSize{1300, 720};
// Large enough for a grown-up's thumb, all four the same so that nothing hints.
constexpr Vec2 kAnswerSize{250, 200};
// Distance between the answers' centres: with buttons 250 wide it leaves gaps of 40.
constexpr float kAnswerStep = 290;
constexpr float kHoldSize = 240;
constexpr const char* kCloseAfterMiss = "CloseAfterMiss";

// The kept lock has to mean the same after a restart, so it is measured on the system clock;
// within a run the gate counts on Now() instead.
double WallSeconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A seed other than 0 in the settings makes the questions repeatable; 0 stands for "not set" and
// draws a random one, so 0 itself cannot be chosen as a fixed seed.
std::uint32_t GateSeed() {
  const auto seed = lumora::Settings::Global().GetInt(lumora::setting::kParentGateSeed);
  if (seed != 0) return static_cast<std::uint32_t>(seed);
  return std::random_device{}();
}

ui::Image* Sliced(Node* n, const char* sprite, Color color, bool touchTarget) {
  auto* image = AddImage(n, sprite, color);
  image->type = ui::Image::Type::Sliced;
  image->raycastTarget = touchTarget;
  return image;
}

ui::Button* Tappable(Node* n, ui::Image* face, std::function<void()> action) {
  auto* button = n->AddComponent<ui::Button>();
  button->targetGraphic = face;
  button->onClick.Add(std::move(action));
  return button;
}

// The gate covers the scene: no video is open behind it that counts, no scroller to hold.
class GateHoldHost final : public HoldButtonHandler::Host {
 public:
  bool IsVideoPanelOpened() const override { return false; }
  void SetScrollerEnabled(bool) override {}
};

// The hold button of the `hold` mode: presses count whatever the scene is doing.
class GateHoldButton : public HoldButtonHandler {
 public:
  GateHoldButton() : HoldButtonHandler(std::make_shared<GateHoldHost>()) {}

  Ref<ParentGateView> view;

 protected:
  bool IsPressIgnored() const override { return false; }
  void OnHoldComplete() override {
    if (view) view->Held();
  }
};

// The question and the four labels are built empty; ShowQuestion fills them for each request.
void BuildTask(Node* card, ParentGateView* view) {
  Node* task = Stretch("Task", card);
  view->Task = task;
  view->Question = AddText(Centred("Question", task, {0, 110}, {1200, 140}), "", 84, kTitle);
  Node* answers = Centred("Answers", task, {0, -130}, {4 * kAnswerStep, kAnswerSize.y});
  Ref<ParentGateView> ref(view);
  for (int i = 0; i < 4; ++i) {
    // Centres the row on the card: i = 0 to 3 gives x = -435, -145, 145 and 435, so the outer
    // edges lie at 560 on either side, within the card's 650.
    Node* n = Centred(("Answer_" + std::to_string(i)).c_str(), answers,
                      {(i - 1.5f) * kAnswerStep, 0}, kAnswerSize);
    // The bound index is the place in the question's answers whose number ShowQuestion writes on
    // this label, so buttons, labels and answers must keep one order.
    Tappable(n, Sliced(n, "rounded_rect", kAnswer, true),
             lumora::BindWeak(ref, &ParentGateView::Answer, i));
    view->AnswerLabels[i] = AddText(Stretch("Label", n), "", 96, kWhite);
  }
}

void BuildLocked(Node* card, ParentGateView* view) {
  Node* locked = Stretch("Locked", card);
  view->Locked = locked;
  AddText(Centred("Text", locked, {0, 70}, {1200, 120}), Tr("Too many wrong answers"), 72, kTitle);
  view->Countdown = AddText(Centred("Countdown", locked, {0, -100}, {1200, 110}), "", 60, kTitle);
}

void BuildWrong(Node* card, ParentGateView* view) {
  Node* wrong = Stretch("Wrong", card);
  view->Wrong = wrong;
  AddText(Centred("Text", wrong, {0, 40}, {1200, 140}), Tr("That is not the answer"), 76,
          parent_palette::kRed);
  AddText(Centred("Hint", wrong, {0, -110}, {1200, 90}), Tr("Ask a grown-up to try again"), 52,
          kTitle);
}

void BuildHold(Node* card, ParentGateView* view) {
  Node* hold = Stretch("Hold", card);
  view->Hold = hold;
  AddText(Centred("Text", hold, {0, 130}, {1200, 120}), Tr("Hold the button for two seconds"), 64,
          kTitle);
  Node* n = Centred("HoldButton", hold, {0, -120}, {kHoldSize, kHoldSize});
  auto* face = Sliced(n, "circle", kHold, true);
  // Sliced() has just set the sliced type, which suits stretched rectangles; the circle is drawn
  // whole.
  face->type = ui::Image::Type::Simple;
  AddText(Stretch("Label", n), Tr("Hold"), 64, kWhite);
  Node* ring = Centred("HoldRing", n, {0, 0}, {kHoldSize + 40, kHoldSize + 40});
  auto* ringImage = AddImage(ring, "hold_ring_00", kRing);
  // The ring reaches 20 pixels past the button on each side and lies over its face, so it must not
  // take the touches meant for the button.
  ringImage->raycastTarget = false;
  ring->SetActive(false);
  auto* button = n->AddComponent<GateHoldButton>();
  button->targetGraphic = face;
  button->HoldRing = ringImage;
  button->HoldRingFrames = HoldRingSprites();
  button->view = view;
}

}  // namespace

// Any value other than "hold", an empty or misspelt one included, gives the question.
GateMode ParentGateView::Mode() {
  const std::string mode = lumora::Settings::Global().GetString(lumora::setting::kParentGate);
  return mode == "hold" ? GateMode::Hold : GateMode::Task;
}

// Every time handed to gate_ or compared with its LockedUntil() comes from this clock; mixing in
// WallSeconds() would make the lock's end meaningless.
double ParentGateView::Now() const {
  return GetEngine().UnscaledTime();
}

bool ParentGateView::IsShown() const {
  return GetNode()->ActiveSelf();
}

// Takes up a lock kept by an earlier run, turning its wall-clock end into time left on Now(): an
// end 40 seconds ahead locks for 40 seconds, a past one not at all. Text that is no number reads
// as 0, which is long past.
void ParentGateView::OnCreated() {
  gate_ = ParentGate(GateSeed());
  const std::string kept =
      lumora::PreferenceStore::Shared().GetString(GameConstants::PARENT_GATE_LOCKED_UNTIL);
  if (kept.empty()) return;
  const double left = std::strtod(kept.c_str(), nullptr) - WallSeconds();
  // A clock set back by an hour would leave more than 3600 seconds, so the rest is capped at one
  // lock's length; an infinite or NaN value is ignored.
  if (left > 0 && std::isfinite(left))
    gate_.LockFor(Now(), std::min(left, ParentGate::kLockSeconds));
}

void ParentGateView::Ask(std::function<void()> onPassed, AfterHold held) {
  const GateMode mode = Mode();
  // The hold that led here was the approval, so the action runs at once and the card, with any
  // request open on it, stays as it is.
  if (mode == GateMode::Hold && held == AfterHold::Yes) {
    if (onPassed) onPassed();
    return;
  }
  // The timer of an earlier miss may still be running; left alone, it would close the card under
  // this new request and drop it.
  CancelCall(kCloseAfterMiss);
  onPassed_ = std::move(onPassed);
  // Above whatever else the parents' canvas shows, also popups added after the gate.
  GetNode()->SetAsLastSibling();
  GetNode()->SetActive(true);
  // Hold mode does not consult gate_: the questions and their lock belong to task mode. There, a
  // refusal from gate_.Ask means that the lock still runs, and the countdown shows instead.
  if (mode == GateMode::Hold) {
    Show(Hold.Get());
  } else if (gate_.Ask(Now())) {
    ShowQuestion();
  } else {
    ShowLocked();
  }
}

// Activates `part` and deactivates the other three, passing over any that no longer exists.
void ParentGateView::Show(Node* part) {
  for (Node* n : {Task.Get(), Locked.Get(), Hold.Get(), Wrong.Get()}) {
    if (n) n->SetActive(n == part);
  }
}

// Reads the current question, so a gate_.Ask that returned true must come first.
void ParentGateView::ShowQuestion() {
  const ParentGate::Question& q = gate_.Current();
  if (ui::Text* text = Question.Get())
    text->SetText(lumora::text::Fill(Tr("What is {question}?"), "question", q.text));
  for (int i = 0; i < 4; ++i) {
    if (ui::Text* label = AnswerLabels[i].Get()) label->SetText(std::to_string(q.answers[i]));
  }
  Show(Task.Get());
}

void ParentGateView::ShowLocked() {
  // No countdown shows -1, so the next update writes its text even when the number equals the last
  // one of an earlier lock.
  shownSeconds_ = -1;
  Show(Locked.Get());
  // Fills in the countdown at once instead of leaving the old or empty text until the next update.
  OnUpdate();
}

// Works only while the lock part is active. When the time is up it closes the card or moves on to
// the waiting request's question; should gate_ still refuse, the part stays and the next update
// tries again.
void ParentGateView::OnUpdate() {
  Node* locked = Locked.Get();
  if (!locked || !locked->ActiveSelf()) return;
  const double left = gate_.LockedUntil() - Now();
  if (left <= 0) {
    // The minute is over while the grown-up waits: the question comes up by itself. The
    // lock that the third miss showed waits for no request: it only closes.
    if (!onPassed_) {
      Close();
    } else if (gate_.Ask(Now())) {
      ShowQuestion();
    }
    return;
  }
  // Rounded up, so 59.2 seconds left reads 60 and 0.3 reads 1; 0 is not shown, as the branch above
  // has taken over by then.
  const int seconds = static_cast<int>(std::ceil(left));
  // Updates come far more often than the number changes; the text is set once per second.
  if (seconds == shownSeconds_) return;
  shownSeconds_ = seconds;
  if (ui::Text* text = Countdown.Get())
    text->SetText(
        lumora::text::Fill(Tr("Try again in {seconds} s"), "seconds", std::to_string(seconds)));
}

void ParentGateView::Answer(int index) {
  // A tap that arrives after the card has closed must not count as an answer.
  if (!IsShown()) return;
  PopupManager::PlayClick();
  switch (gate_.Answer(index, Now())) {
    case ParentGate::Outcome::Passed:
      Pass();
      return;
    case ParentGate::Outcome::Locked:
      KeepLock();
      lumora::Log::Info("Parent gate locked for " +
                        std::to_string(static_cast<int>(ParentGate::kLockSeconds)) + " s");
      // The card says why and counts down; its close button or back closes it.
      onPassed_ = nullptr;
      ShowLocked();
      return;
    case ParentGate::Outcome::Failed:
      ShowMiss();
      return;
  }
}

// The request goes at once, not when the card closes, and the question is hidden, so it cannot be
// answered again during the message. The call is named so that Ask and Close can cancel it.
void ParentGateView::ShowMiss() {
  onPassed_ = nullptr;
  Show(Wrong.Get());
  CallAfter(kCloseAfterMiss, kMissSeconds, lumora::BindWeak(lumora::Ref<ParentGateView>(this),
                                                            &ParentGateView::Close));
}

// A finished hold counts only while the hold part is showing, not on a closed card or one that
// shows a question.
void ParentGateView::Held() {
  if (IsShown() && Hold && Hold->ActiveSelf()) Pass();
}

// The order matters: Close clears onPassed_, so the callback is moved out first, and it runs last
// because it may ask the gate again, a request that a later Close would drop.
void ParentGateView::Pass() {
  std::function<void()> passed = std::move(onPassed_);
  Close();
  if (passed) passed();
}

void ParentGateView::Close() {
  // Closing by hand during the wrong-answer message leaves its timer pending, so it is cancelled
  // here.
  CancelCall(kCloseAfterMiss);
  onPassed_ = nullptr;
  GetNode()->SetActive(false);
}

// If the store refuses, the failure is logged and the lock holds for this run only, in gate_.
void ParentGateView::KeepLock() {
  const double until = WallSeconds() + ParentGate::kLockSeconds;
  if (auto kept = lumora::PreferenceStore::Shared().SetString(
          GameConstants::PARENT_GATE_LOCKED_UNTIL, std::to_string(until));
      !kept)
    lumora::Log::Error("Parent gate: cannot keep the lock: " + kept.message());
}

ParentGateView* BuildParentGate(Node* canvas) {
  RegisterParentIcons();
  Node* root = Stretch(node_paths::kParentGate, canvas);
  // The dimming layer takes every touch, so nothing behind the gate can be reached.
  Sliced(Stretch("Dim", root), "white", kDim, true);
  // The border is 28 larger in both directions, which leaves a frame 14 wide around the card.
  Sliced(Centred("CardBorder", root, {0, 0}, kCardSize + Vec2{28, 28}), "rounded_rect",
         ui_style::kFrameBorder, false);
  Node* card = Centred(node_paths::kCard, root, {0, 0}, kCardSize);
  Sliced(card, "rounded_rect", kCard, true);
  AddText(Centred("Title", card, {0, 280}, {900, 100}), Tr("Grown-ups only"), 60, kTitle);
  auto* view = root->AddComponent<ParentGateView>();
  BuildTask(card, view);
  BuildLocked(card, view);
  BuildHold(card, view);
  BuildWrong(card, view);
  // Centred at (600, 310) and 120 wide, the button overhangs the card's corner by 10 pixels.
  Node* close =
      Centred("CloseButton", card, {kCardSize.x / 2 - 50, kCardSize.y / 2 - 50}, {120, 120});
  Ref<ParentGateView> ref(view);
  Tappable(close, Sliced(close, "circle", ui_style::kClose, true), [ref] {
    PopupManager::PlayClick();
    if (ref) ref->Close();
  });
  AddText(Stretch("Label", close), "X", 60, kWhite);
  root->SetActive(false);
  root->AddComponent<BackLayer>("gate", [ref] {
    if (ref) ref->Close();
  });
  return view;
}

// --- Wiring ---

void GateEveryLinkOut(ParentArea& area) {
  ParentGateView* view = BuildParentGate(area.canvas.Get());
  area.gate = view;
  Ref<ParentGateView> gate(view);
  area.askParent = [gate](std::function<void()> onPassed) {
    if (gate) gate->Ask(std::move(onPassed));
  };
  area.openLinkOut = [gate](const std::string& url) {
    if (gate) gate->Ask([url] { promotion::OpenLink(url); });
  };
  // The settings card's controls ask through its pass, and so do its links: a grown-up who
  // has passed the gate once while the card is open is not asked again.
  Ref<ParentPass> pass = area.pass;
  // Without a gate the pass runs nothing and logs an error, so this must be set before the card's
  // controls are used.
  if (ParentPass* settingsPass = pass.Get()) settingsPass->gate = view;
  if (Popup* popup = area.settingsPopup.Get()) {
    popup->openLink = [pass](const std::string& url) {
      if (pass) pass->Run([url] { promotion::OpenLink(url); });
    };
  }
  // Stands when there is no tile or icon; otherwise the sheet's own pass replaces it below.
  if (JsonManager* list = area.promotion.Get()) list->openLink = area.openLinkOut;
  // The more-apps tile opens its sheet only after the gate (in hold mode, the gate's hold);
  // the sheet's apps then open through the same pass until it hides.
  if (ui::Button* tile = area.moreAppsTile.Get(); tile && area.icon) {
    Ref<PromoIconManger> icon = area.icon;
    auto* sheetPass = icon->GetNode()->AddComponent<ParentPass>();
    sheetPass->gate = view;
    // The pass sits on the icon's node, so its own OnDisabled follows that node and not the sheet;
    // the sheet's hiding has to end it explicitly.
    icon->OnPanelHidden.Add(sheetPass, &ParentPass::End);
    tile->onClick.Add(sheetPass->Guard(lumora::BindWeak(icon, &PromoIconManger::ShowPanel)));
    Ref<ParentPass> sheet(sheetPass);
    if (JsonManager* list = area.promotion.Get()) {
      list->openLink = [sheet](const std::string& url) {
        if (sheet) sheet->Run([url] { promotion::OpenLink(url); });
      };
    }
  }
  if (PopupManager* popups = area.popups.Get()) {
    popups->openLink = area.openLinkOut;
    Node* cross = popups->CrossPromoPanel.Get();
    if (auto* manager = cross ? cross->GetComponent<CrossPromoManager>() : nullptr)
      manager->openLink = area.openLinkOut;
  }
  // The more-apps button is held already: in hold mode that was the gate.
  if (MoreAppButtonHandler* more = area.moreApps.Get()) {
    // In hold mode the link opens straight away; in task mode the question is still asked.
    more->openLink = [gate](const std::string& url) {
      if (gate) gate->Ask([url] { promotion::OpenLink(url); }, AfterHold::Yes);
    };
  }
  if (SettingsButtonHandler* settings = area.settings.Get())
    BuildPushLinkBadge(settings->GetNode(), area.askParent);
  // A tapped ad leads through the gate too; once this scene is gone its taps open nothing.
  lumora::ads::AdSdk::SetClickThrough(area.openLinkOut);
}

}  // namespace scenes

/*
 * Runs the UI from three engine hooks: an input step, a render step and an asset purge. Input
 * flows from queued events, SDL and a script into the input layer, then past the overlays to the
 * event system, which finds its targets through HitTest. Walk is the one pass that lays out
 * canvases, optionally draws them, and refills the hit list HitTest searches. The two phases also
 * leave behind whether input came and how many frames in a row presented nothing, from which
 * Screen() tells the engine if it may rest.
 */
#include "platform/ui/UiSystem.h"

#include <cstdio>
#include <limits>

#include "platform/core/Log.h"
#include "platform/render/NullRenderer.h"
#include "platform/render/Overlays.h"
#include "platform/render/SdlRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Fitters.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/SdlInput.h"

namespace lumora::ui {
namespace {

UiSystem*& CurrentSlot() {
  static UiSystem* current = nullptr;
  return current;
}

}  // namespace

// Carries out a script's commands on the UI. Being nested, it can reach the system's private
// engine. Screenshot and dump failures become lines on stderr, so the script goes on.
class UiSystem::Host : public ScriptHost {
 public:
  explicit Host(UiSystem& ui) : ui_(ui) {}
  std::optional<Vec2> ResolvePath(const std::string& path) override {
    Node* node = ui_.ResolvePath(path);
    if (!node) return std::nullopt;
    // Layout is forced without culling, so even a node outside its viewport has an up-to-date
    // rectangle to take the centre of.
    ui_.ForceUpdateCanvases();
    RectTransform* rt = RectTransform::Find(node);
    if (!rt) return node->Position().xy();
    return rt->WorldRect().Center();
  }
  Vec2 ReferenceToScreen(Vec2 reference) override { return reference * ui_.ReferenceScale(); }
  void Screenshot(const std::string& file) override {
    if (Status s = ui_.Screenshot(file); !s) Report("screenshot failed: " + s.message());
  }
  void Dump(const std::string& file) override {
    if (Status s = ui_.engine_.WriteTreeDump(file); !s) Report("dump failed: " + s.message());
  }
  void Window(const std::string& action) override {
    if (action == "background" || action == "foreground") {
      // As SDL would queue it, through the same translation as a device's events.
      SDL_Event e{};
      e.type = action == "background" ? SDL_APP_WILLENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
      // InputPhase empties the queue before it updates the script, so an event queued by a script
      // command is fed in the following input phase.
      if (auto event = TranslateSdlEvent(e, ui_.ScreenSize())) ui_.Queue(*event);
      return;
    }
    using A = render::Renderer::WindowAction;
    // A word that matches none of the tests falls through to Restore.
    const A a = action == "hide"       ? A::Hide
                : action == "show"     ? A::Show
                : action == "minimize" ? A::Minimize
                                       : A::Restore;
    ui_.Renderer().SetWindow(a);
  }
  void Resize(Vec2 size) override { ui_.Renderer().Resize(size); }
  void Quit() override { ui_.engine_.Quit(); }
  void Report(const std::string& line) override { std::fprintf(stderr, "%s\n", line.c_str()); }

 private:
  UiSystem& ui_;
};

UiSystem::UiSystem(Engine& engine, std::unique_ptr<render::Renderer> renderer)
    : engine_(engine),
      renderer_(std::move(renderer)),
      events_([this](Vec2 p) { return HitTest(p); }),
      host_(std::make_unique<Host>(*this)) {
  // The earlier system is remembered so the destructor can put it back. The three callbacks below
  // capture `this`, so their tokens are kept for removal there too.
  previous_ = CurrentSlot();
  CurrentSlot() = this;
  inputToken_ = engine_.InputPhase().Add([this] { InputPhase(); });
  renderToken_ = engine_.RenderPhase().Add([this] { Render(); });
  purgeToken_ = engine_.PurgeHooks().Add([this] {
    renderer_->ReleaseUnusedAssets();
    if (offscreen_) offscreen_->ReleaseUnusedAssets();
  });
}

UiSystem::~UiSystem() {
  if (pollSdl_) engine_.SetFrameWaiter(nullptr);
  engine_.InputPhase().Remove(inputToken_);
  engine_.RenderPhase().Remove(renderToken_);
  engine_.PurgeHooks().Remove(purgeToken_);
  // The slot is restored only if this system still holds it; a newer one that has taken over stays
  // current.
  if (CurrentSlot() == this) CurrentSlot() = previous_;
}

UiSystem* UiSystem::Current() {
  return CurrentSlot();
}

// With a window, polling is switched on at once, which also makes the system the engine's frame
// waiter. A failed window is not an error for the caller: control drops to the null renderer
// below, keeping the requested size.
std::unique_ptr<UiSystem> UiSystem::Start(Engine& engine, bool headless, std::optional<Vec2> size) {
  if (!headless) {
    ConfigureSdlInputHints();
    render::WindowOptions options;
    if (size) {
      options.width = static_cast<int>(size->x);
      options.height = static_cast<int>(size->y);
    }
    auto window = render::SdlRenderer::CreateWindowed(options);
    if (window) {
      auto ui = std::make_unique<UiSystem>(engine, std::move(*window));
      ui->SetPollSdlEvents(true);
      return ui;
    }
    Log::Warning("no window (" + window.message() + "); running without one");
  }
  return std::make_unique<UiSystem>(engine, size ? std::make_unique<render::NullRenderer>(*size)
                                                 : std::make_unique<render::NullRenderer>());
}

void UiSystem::SetPollSdlEvents(bool poll) {
  pollSdl_ = poll;
  engine_.SetFrameWaiter(poll ? this : nullptr);
  if (!poll) return;
  // Frames go at the display's pace (the software renderer has no vertical sync to wait on).
  if (int hz = DisplayRefreshRate(); hz > 0) engine_.SetFrameRate(hz);
}

bool UiSystem::Seen() const {
  return renderer_->Visible() && !input_.InBackground();
}

// Hidden is tested first, so it wins over fresh input. After a presented frame the count is 0; one
// unpresented frame makes it 1, still Changing, and the second makes it 2, which is Quiet if no
// input came.
ScreenState UiSystem::Screen() const {
  if (!Seen()) return ScreenState::Hidden;
  // Fresh input moves things on the next frames; and one quiet frame may only be the
  // moment between two changes.
  if (inputThisFrame_ || quietFrames_ < 2) return ScreenState::Changing;
  return ScreenState::Quiet;
}

double UiSystem::NextDue() const {
  // Without a script nothing is ever due, and infinity says so to a caller looking for the
  // earliest deadline.
  if (!script_) return std::numeric_limits<double>::infinity();
  return script_->NextDue(engine_.UnscaledTime());
}

void UiSystem::WaitForInput(double seconds) {
  WaitForSdlEvent(seconds);
}

void UiSystem::PlayScript(std::vector<ScriptCommand> commands) {
  script_ = std::make_unique<ScriptPlayer>(std::move(commands));
}

// Turns sizes in millimetres into pixels, again only when the screen size differs from the last
// one measured. At 160 dots per inch there are about 6.3 pixels per mm, so the drag threshold
// comes to about 16.4 pixels and the 4 mm margin to about 25.2.
void UiSystem::MeasureScreen() {
  const Vec2 screen = ScreenSize();
  if (screen == measuredScreen_) return;
  measuredScreen_ = screen;
  pixelsPerMm_ = renderer_->DotsPerInch() / 25.4f;
  // A finger's wobble before a press becomes a drag; where a thumb holding a tablet rests.
  events_.dragThreshold = 2.6f * pixelsPerMm_;
  input_.SetTouchGeometry(screen, 4 * pixelsPerMm_, 2.6f * pixelsPerMm_);
}

// The order matters: thresholds are measured and the input frame is opened before events are fed,
// and pointer events are delivered only after queue, device and script have all had their turn.
void UiSystem::InputPhase() {
  MeasureScreen();
  input_.BeginFrame();
  inputThisFrame_ = !queued_.empty();
  for (const InputEvent& e : queued_)
    input_.Feed(e);
  queued_.clear();
  if (pollSdl_ && PollSdlEvents(input_, ScreenSize()) > 0) inputThisFrame_ = true;
  if (script_) script_->Update(engine_.UnscaledTime(), input_, *host_);
  if (input_.QuitRequested()) engine_.Quit();
  // Acts only when the wanted pause differs from the one last set here, so the engine is not told
  // again each frame. Clearing pauseWhenHidden while hidden makes `hide` false and lifts the pause
  // in the next input phase.
  if (const bool hide = pauseWhenHidden && !Seen(); hide != pausedHidden_) {
    pausedHidden_ = hide;
    engine_.SetAppPaused(hide);
  }
  if (!input_.PointerEvents().empty()) {
    // Overlays (a full-screen ad, a banner) take their events before the canvases.
    std::vector<PointerEvent> forCanvases;
    for (const PointerEvent& e : input_.PointerEvents()) {
      const auto kind = e.kind == PointerEvent::Kind::Down ? render::OverlayPointer::Down
                        : e.kind == PointerEvent::Kind::Up ? render::OverlayPointer::Up
                                                           : render::OverlayPointer::Move;
      // An event an overlay takes is dropped here; the rest keep their order and go to the event
      // system as one batch.
      if (!render::Overlays::Shared().HandlePointer(kind, e.position)) forCanvases.push_back(e);
    }
    if (!forCanvases.empty()) events_.Process(forCanvases, engine_.UnscaledTime());
  }
}

float UiSystem::ReferenceScale() const {
  auto roots = Canvas::RootCanvases();
  // The loop returns in its first round, so the first root canvas decides. It is fitted first,
  // because its factor may date from another screen size. With no canvas, a default scaler
  // answers.
  for (Canvas* c : roots) {
    c->FitScreen(ScreenSize());
    return c->ScaleFactor();
  }
  CanvasScaler fallback;
  return fallback.ScaleFor(ScreenSize());
}

void UiSystem::ForceUpdateCanvases() {
  Walk(nullptr, false);
}

void UiSystem::Render() {
  // Nothing is drawn while nothing can be seen; the first frame back is drawn whole.
  if (!renderer_->Visible()) {
    wasHidden_ = true;
    return;
  }
  if (wasHidden_) renderer_->Invalidate();
  wasHidden_ = false;
  renderer_->BeginFrame(clearColor);
  Walk(renderer_.get(), true);
  render::Overlays::Shared().Draw(*renderer_);
  renderer_->EndFrame();
  // Reset by a presented frame. The early return for a hidden window leaves the count untouched.
  quietFrames_ = renderer_->LastFrameStats().presented ? 0 : quietFrames_ + 1;
}

// A renderer with pixels is invalidated first, so that the frame is drawn even if it equals the
// last one. Otherwise the same walk goes to an offscreen renderer, which is kept for later calls
// and remade when the size changes; if it cannot be made, the error is returned and the next call
// tries again.
Status UiSystem::Screenshot(const std::string& path) {
  if (renderer_->HasPixels()) {
    renderer_->Invalidate();
    Render();
    return renderer_->Screenshot(path);
  }
  Vec2 size = ScreenSize();
  if (offscreen_ && !(offscreen_->OutputSize() == size)) offscreen_.reset();  // resized
  if (!offscreen_) {
    auto made =
        render::SdlRenderer::CreateOffscreen(static_cast<int>(size.x), static_cast<int>(size.y));
    if (!made) return made.error();
    offscreen_ = std::move(*made);
  }
  offscreen_->BeginFrame(clearColor);
  Walk(offscreen_.get(), true);
  render::Overlays::Shared().Draw(*offscreen_);
  offscreen_->EndFrame();
  return offscreen_->Screenshot(path);
}

// Targets are recorded in drawing order, parents before children and earlier siblings before later
// ones, so searching backwards finds the topmost first. The list is reused while the frame count
// stands still; otherwise a walk without drawing rebuilds it.
Node* UiSystem::HitTest(Vec2 screen) {
  if (hitsFrame_ != engine_.FrameCount()) Walk(nullptr, true);
  for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
    if (it->clip && !it->clip->Contains(screen)) continue;
    const RectF& r = it->rect;
    if (screen.x >= r.x && screen.x <= r.XMax() && screen.y >= r.y && screen.y <= r.YMax()) {
      return it->node;
    }
  }
  return nullptr;
}

Node* UiSystem::ResolvePath(const std::string& path) const {
  std::vector<std::string> names;
  for (size_t start = 0;;) {
    size_t slash = path.find('/', start);
    // For the last name `slash` is npos, and the huge length that results makes substr take the
    // rest: "Menu/Play" gives "Menu", then "Play". An empty path still gives one empty name, so
    // names[0] exists.
    names.push_back(path.substr(start, slash - start));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // Depth first over active nodes; the first complete match wins, so a later sibling with
  // the same name is tried when an earlier one does not lead to the rest of the path.
  std::function<Node*(Node*, size_t)> match = [&](Node* n, size_t depth) -> Node* {
    if (!n->ActiveInHierarchy() || n->IsDestroying() || n->Name() != names[depth]) return nullptr;
    if (depth + 1 == names.size()) return n;
    for (const auto& child : n->Children()) {
      if (Node* found = match(child.get(), depth + 1)) return found;
    }
    return nullptr;
  };
  // The active scene goes first, so its match beats one of the same path in the persistent scene.
  for (Scene* scene : {&engine_.ActiveScene(), &engine_.PersistentScene()}) {
    for (const auto& root : scene->Roots()) {
      if (Node* found = match(root.get(), 0)) return found;
    }
  }
  return nullptr;
}

void UiSystem::Walk(render::Renderer* draw, bool cull) {
  hits_.clear();
  hitsFrame_ = engine_.FrameCount();
  Vec2 screen = ScreenSize();
  for (Canvas* canvas : Canvas::RootCanvases()) {
    canvas->FitScreen(screen);
    Node* n = canvas->GetNode();
    State root;
    // The canvas node sits at the screen centre; Visit adds its own local position.
    Node* parent = n->Parent();
    // The walk never visits nodes above a root canvas, so their position and scale are taken from
    // the parent here.
    if (parent) {
      root.worldPos = parent->Position();
      root.worldScale = parent->LossyScale();
    }
    Visit(n, {}, root, draw, cull);
  }
}

// Handles one node, then its children: place, cull, fit, arrange, draw and record, clip, descend.
// `st` is a copy of the parent's state, so what a node changes reaches its descendants but not its
// siblings.
void UiSystem::Visit(Node* n, const RectF& parentRect, const State& parent, render::Renderer* draw,
                     bool cull) {
  if (!n->ActiveSelf() || n->IsDestroying()) return;
  State st = parent;
  Vec3 lp = n->LocalPosition(), ls = n->LocalScale();
  RectTransform* rt = RectTransform::Find(n);
  if (!rt) {
    // A node without a RectTransform only passes its transform on; its children are laid out in
    // the rectangle it was given itself. With a parent at x 100 and scale 2, a local x of 10 lands
    // at 120.
    st.worldPos = parent.worldPos + Vec3::Scale(parent.worldScale, lp);
    st.worldScale = Vec3::Scale(parent.worldScale, ls);
    for (const auto& child : n->Children())
      Visit(child.get(), parentRect, st, draw, cull);
    return;
  }
  Canvas* canvas = rt->GetCanvas();
  bool rootCanvas = canvas && canvas->IsActiveAndEnabled() && !n->Parent();
  RectF local;
  if (rootCanvas || (canvas && canvas->IsRoot())) {
    local = rt->RectIn({0, 0});
  } else {
    rt->FoldDirectMove();
    rt->WritePosition(rt->g_.PivotInParent(parentRect));
    local = rt->RectIn(parentRect.Size());
  }
  // Read again, since the placement above may have moved the node.
  lp = n->LocalPosition();
  st.worldPos = parent.worldPos + Vec3::Scale(parent.worldScale, lp);
  st.worldScale = Vec3::Scale(parent.worldScale, ls);
  // The local box is relative to the node's position. At (100, 50) with scale 2, a local box of
  // {-20, -10, 40, 20} becomes {60, 30, 80, 40}.
  RectF world{st.worldPos.x + local.x * st.worldScale.x, st.worldPos.y + local.y * st.worldScale.y,
              local.width * st.worldScale.x, local.height * st.worldScale.y};
  if (cull && st.clip && !world.Overlaps(*st.clip)) return;

  float scale = st.worldScale.x;
  // Each step works on the result of the one before, so `local` is read again after each fitter.
  // The layout group gets the final box and runs before the children are visited.
  if (AspectRatioFitter* f = rt->GetAspectFitter(); f && f->IsActiveAndEnabled()) {
    f->Apply();
    local = rt->RectIn(parentRect.Size());
  }
  if (ContentSizeFitter* f = rt->GetSizeFitter(); f && f->IsActiveAndEnabled()) {
    f->Apply(scale);
    local = rt->RectIn(rootCanvas ? Vec2{0, 0} : parentRect.Size());
  }
  if (LayoutGroup* g = rt->GetLayoutGroup(); g && g->IsActiveAndEnabled()) g->Arrange(local, scale);
  // Fitters may have moved the pivot point; recompute the box.
  lp = n->LocalPosition();
  st.worldPos = parent.worldPos + Vec3::Scale(parent.worldScale, lp);
  world = {st.worldPos.x + local.x * st.worldScale.x, st.worldPos.y + local.y * st.worldScale.y,
           local.width * st.worldScale.x, local.height * st.worldScale.y};

  // Applied before the graphic, so a group also affects its own node. Alphas multiply: 0.5 inside
  // 0.5 gives 0.25, or plain 0.5 if the inner group ignores its parents. Once blocking is off it
  // stays off further down, unless such a group sets it anew.
  if (CanvasGroup* g = rt->GetGroup(); g && g->IsActiveAndEnabled()) {
    st.alpha = g->ignoreParentGroups ? g->alpha : st.alpha * g->alpha;
    st.blocks = g->ignoreParentGroups ? g->blocksRaycasts : st.blocks && g->blocksRaycasts;
  }
  if (Graphic* g = rt->GetGraphic(); g && g->IsActiveAndEnabled()) {
    // Tested again because fitters may have changed the box, and because a walk without culling
    // brings clipped nodes this far.
    bool visible = !st.clip || world.Overlaps(*st.clip);
    if (draw && visible) {
      g->Draw(*draw, world, scale, st.alpha);
      g->MarkDrawn();
    }
    // Recorded even when nothing is drawn, which HitTest relies on. Alpha plays no part, so a
    // fully faded graphic still takes touches unless its group stops blocking. The clip is stored
    // to reject points inside the box but outside the viewport.
    if (g->raycastTarget && st.blocks && visible) hits_.push_back({n, world, st.clip});
  }
  bool clipped = false;
  // Set after the node's own graphic, so a mask clips only its descendants. Nested clips shrink:
  // {0, 0, 100, 100} with {50, 50, 100, 100} leaves {50, 50, 50, 50}.
  if (RectMask* m = rt->GetMask(); m && m->IsActiveAndEnabled()) {
    st.clip = st.clip ? st.clip->Intersect(world) : world;
    if (draw) draw->PushClip(world);
    clipped = true;
  }
  for (const auto& child : n->Children())
    Visit(child.get(), local, st, draw, cull);
  // Pairs with the push above; a return added between the two would leave the clip in force for
  // later nodes.
  if (clipped && draw) draw->PopClip();
}

}  // namespace lumora::ui

/*
 * Checks each request for a scene, starts the load in the background and runs the loading screen's
 * motion and timers. LoadScene raises isLoadingInProgress and SceneWasLoaded lowers it when the
 * engine reports a loaded scene, so a second request in between is refused. The scene being left
 * goes into PreviousSceneName, which LoadPreviousScene and IsComingBackToActivity read. OnCreated
 * has to find the Loader image before InitilizeLoader can build the motion that NewStartLoader and
 * NewStopLoader run and pause. Hiding follows a timer, not the end of the load.
 */
#include "ui/UISceneLoader.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/DontDestroyOnLoad.h"
#include "common/SingletonSupport.h"
#include "platform/core/Ascii.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/system/SystemActions.h"
#include "services/AnalyticsManager.h"
#include "ui/EScenes.h"
#include "ui/LoadingManager.h"
#include "ui/TemplateSingleton.h"
#include "ui/UiTemplates.h"

using lumora::Engine;
using lumora::Node;
namespace ui = lumora::ui;

namespace {

using Shared = TemplateSingleton<UISceneLoader>;

}  // namespace

UISceneLoader::UISceneLoader() : uISceneLoaderData(UISceneLoaderData::AppScenes()) {
  isActiveOnStart = false;
}

// The holder name must stay the same as the one Instance() passes, or the two would refer to
// different holders.
Node* UISceneLoader::Container() {
  return Shared::Container("UISceneLoaderContainer");
}

UISceneLoader* UISceneLoader::Instance() {
  return Shared::Instance("UISceneLoader", "UISceneLoaderContainer");
}

// --- Lifecycle ---

void UISceneLoader::OnCreated() {
  if (Node* n = GetNode()->Find("Loader")) Loader = n->GetComponent<ui::Image>();
  GetEngine().SceneLoaded().Add(this, &UISceneLoader::SceneWasLoaded);
  if (Shared::IsDuplicate()) GetNode()->Destroy();
  // Only a root node is marked; one made under the persistent holder lives as long as its parent.
  if (!GetNode()->Parent()) GetNode()->MarkPersistent();
  UIPanel::OnCreated();
  canvas = GetNode()->GetComponent<ui::Canvas>();
  InitilizeLoader();
}

void UISceneLoader::OnDestroyed() {
  if (!Shared::Get().isSpawnedAlready) Shared::Forget();
  GetEngine().SceneLoaded().Remove(this, &UISceneLoader::SceneWasLoaded);
  // The sequence loops without end and does not kill itself, so it has to be ended together with
  // its owner.
  if (_rotationSeq) _rotationSeq->Kill(false);
}

void UISceneLoader::OnAppQuit() {
  Shared::Forget();
}

// Runs for whichever scene was loaded, including one started outside LoadScene.
void UISceneLoader::SceneWasLoaded(lumora::Scene& /*scene*/) {
  isLoadingInProgress = false;
}

void UISceneLoader::InitilizeLoader() {
  // Without the image _rotationSeq stays null, which is why its users test it first.
  if (!Loader) return;
  Node* artwork = Loader->GetNode();
  lumora::Ref<Node> ref(artwork);
  // Moves local x to moveValue in 2 s and keeps y and z. The Ref turns both callbacks into no-ops
  // once the artwork is gone. moveValue and DelayFactor are read here, so later changes do not
  // reach the built sequence.
  auto move = lumora::TweenFloat(
      artwork, [ref] { return ref ? ref->LocalPosition().x : 0.f; },
      [ref](float x) {
        if (!ref) return;
        lumora::Vec3 p = ref->LocalPosition();
        ref->SetLocalPosition({x, p.y, p.z});
      },
      moveValue, 2.0);
  move->SetEase(lumora::Ease::InOutQuad);
  _rotationSeq = lumora::MakeSequence();
  _rotationSeq->Append(move);
  _rotationSeq->SetUpdate(lumora::UpdateKind::Late)
      .SetDelay(DelayFactor)
      .SetLoops(-1, lumora::LoopType::Restart)
      .SetAutoKill(false)
      .SetTarget(this);
  // Built paused, so nothing moves until NewStartLoader restarts it.
  _rotationSeq->Pause();
}

// --- Loading ---

void UISceneLoader::LoadScene(const std::string& sceneName, ESceneLoad gotoMainMenu) {
  // Quitting comes before the other checks, so it works with an empty scene name and during a
  // load.
  if (gotoMainMenu == ESceneLoad::QuitApp) {
    lumora::system::Quit();
    return;
  }
  if (canvas && !canvas->WorldCamera()) {
    canvas->SetWorldCamera(GetEngine().FindComponent<ui::Camera>());
  }
  // The request is dropped, not queued; the caller has to ask again.
  if (isLoadingInProgress) {
    lumora::Log::Error("Scene Loading is In Progress");
    return;
  }
  const SceneData* data = uISceneLoaderData.GetSceneData(sceneName);
  if (!data) {
    // Not in the table: nothing is loaded and the loader stays free for the next request.
    lumora::Log::Error("Scene not in the scene table: " + sceneName);
    return;
  }
  if (!data->isAddressable && !GetEngine().HasScene(sceneName)) {
    // In the table but never built into this app: no screen view, no loader timing.
    lumora::Log::Error("Scene not registered: " + sceneName);
    return;
  }
  GetEngine().ReleaseUnusedAssets();
  isLoadingInProgress = true;
  // Copied before the load is asked for, while the active scene is still the old one. Going from
  // "MainMenu" to "Video" logs "video" and leaves PreviousSceneName as "MainMenu".
  const std::string leaving = GetEngine().ActiveScene().Name();
  if (data->isAddressable) {
    lumora::Log::Error("label **************** :: " + data->sceneAssetName);
  } else {
    DelayStopLoader();
    Corvane::Analytics::AnalyticsManager::LogEvent("screen_view", "selected",
                                                   lumora::ascii::ToLower(sceneName));
    // A load that does not start brings no scene-loaded event, so the flag is lowered here;
    // otherwise later requests would be refused.
    if (!GetEngine().LoadSceneInBackground(sceneName)) isLoadingInProgress = false;
  }
  PreviousSceneName = leaving;
}

void UISceneLoader::LoadPreviousScene() {
  const std::string mainMenu = GetDescription(EScenes::MainMenu);
  const bool empty = PreviousSceneName.empty();
  // With no scene behind it, or only the main menu, going back quits the app. With "Video" behind
  // it, "Video" is loaded and the scene left becomes the new previous one.
  if (empty || PreviousSceneName == mainMenu) {
    lumora::Log::Error("LOADING PREVIOUS SCENE" + std::string(empty ? "True" : "False") + mainMenu);
    LoadScene(PreviousSceneName, ESceneLoad::QuitApp);
    return;
  }
  lumora::Log::Error("LOADING PREVIOUS SCENE" + std::string("False") + PreviousSceneName);
  LoadScene(PreviousSceneName, ESceneLoad::Load);
}

void UISceneLoader::InterruptToMain() {
  lumora::system::Quit();
}

void UISceneLoader::LoadStoreToMain() {
  // Recorded first, because the active scene changes with the load. This path goes straight to the
  // engine, without the scene table, the in-progress check or analytics.
  PreviousSceneName = GetEngine().ActiveScene().Name();
  if (lumora::Status loaded = GetEngine().LoadScene(GetDescription(EScenes::MainMenu)); !loaded) {
    lumora::Log::Error(loaded.message());
  }
}

// --- Loading screen ---

void UISceneLoader::NewStartLoader() {
  isActive = true;
  ActivatePanel(false);
  // Restart plays the motion from its beginning on each showing, after the DelayFactor pause.
  if (_rotationSeq) _rotationSeq->Restart();
  if (LoadingManager* art = GetNode()->GetComponentInChildren<LoadingManager>(true); art && art->tween) {
    art->tween->Play();
  }
}

void UISceneLoader::NewStopLoader() {
  if (_rotationSeq) _rotationSeq->Pause();
  // The artwork rocks only while it is shown; a hidden loader would otherwise keep the
  // app drawing frames for nothing.
  if (LoadingManager* art = GetNode()->GetComponentInChildren<LoadingManager>(true); art && art->tween) {
    art->tween->Pause();
  }
  isActive = false;
  DeactivatePanel(true);
}

void UISceneLoader::DelayStopLoader() {
  // The loader may be destroyed within the delay, so the callback holds a Ref and does nothing
  // once it is empty.
  lumora::Ref<UISceneLoader> self = this;
  CallAfter("NewStopLoader", kStopDelay, [self] {
    if (UISceneLoader* loader = self.Get()) loader->NewStopLoader();
  });
}

void UISceneLoader::Safestop() {
  // Ends the earlier wait so that only one is pending: calls at 0 s and 5 s give one check at 12
  // s.
  safeWait_.Stop();
  safeWait_ = StartTask(SafeWaitTime());
}

lumora::Task UISceneLoader::SafeWaitTime() {
  co_await lumora::WaitSeconds{kSafeWait};
  auto* group = GetNode()->GetComponent<ui::CanvasGroup>();
  // Only a fully opaque group is hidden; one partway through a fade is left alone. Raycasts go off
  // as well, so the invisible screen does not catch touches.
  if (group && group->alpha == 1.f) {
    group->alpha = 0;
    group->blocksRaycasts = false;
  }
}

bool UISceneLoader::IsComingBackToActivity() const {
  static constexpr std::array<const char*, 8> kActivities = {
      "JoinDotsActivity", "ShadowMatchActivity", "ColoringActivity",   "PuzzleActivity",
      "TracingMain",      "TracingGame",         "ScratchingActivity", "LearningWheelActivity"};
  const std::string& active = GetEngine().ActiveScene().Name();
  const bool inActivity =
      std::find(kActivities.begin(), kActivities.end(), active) != kActivities.end();
  // Any listed activity counts when it was entered from "ActivitySelection". The two tracing
  // scenes also count when entered from each other, so "TracingGame" after "TracingMain" gives
  // true, but "PuzzleActivity" after "TracingMain" gives false.
  if (inActivity && PreviousSceneName == "ActivitySelection") return true;
  if (active == "TracingMain" && PreviousSceneName == "TracingGame") return true;
  if (active == "TracingGame" && PreviousSceneName == "TracingMain") return true;
  return false;
}

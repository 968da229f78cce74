#include "ui/UISceneLoader.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/DontDestroyOnLoad.h"
#include "common/SingletonSupport.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/system/SystemActions.h"
#include "services/AnalyticsManager.h"
#include "ui/EScenes.h"
#include "ui/UiTemplates.h"

using lumora::Engine;
using lumora::Node;
namespace ui = lumora::ui;

namespace {

struct LoaderState {
  bool IsSpawnedAlready = false;
  lumora::Ref<Node> _container;
  lumora::Ref<UISceneLoader> _instance;
};

LoaderState& State() {
  return singleton_support::PerRun<LoaderState>();
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

UISceneLoader::UISceneLoader() : uISceneLoaderData(UISceneLoaderData::AppScenes()) {
  isActiveOnStart = false;
}

Node* UISceneLoader::Container() {
  LoaderState& s = State();
  if (singleton_support::IsAbsent(s._container)) {
    Node* found = Engine::Get().FindNode("UISceneLoaderContainer");
    if (!found) {
      found = Node::Create("UISceneLoaderContainer");
      found->AddComponent<DontDestroyOnLoad>();
    }
    s._container = found;
  }
  return s._container.Get();
}

UISceneLoader* UISceneLoader::Instance() {
  LoaderState& s = State();
  if (singleton_support::IsAbsent(s._instance)) {
    Engine& engine = Engine::Get();
    UISceneLoader* found = engine.FindComponent<UISceneLoader>();
    if (!found) {
      EnsureUiTemplates(engine);
      if (Node* made = engine.Instantiate("UISceneLoader", Container())) {
        found = made->GetComponent<UISceneLoader>();
        made->SetName(singleton_support::ShortTypeName<UISceneLoader>());
      }
    }
    s._instance = found;
    if (found) found->GetNode()->SetParent(Container());
  }
  s.IsSpawnedAlready = true;
  return s._instance.Get();
}

// --- Lifecycle ---

void UISceneLoader::OnCreated() {
  if (Node* n = GetNode()->Find("Loader")) Loader = n->GetComponent<ui::Image>();
  GetEngine().SceneLoaded().Add(this, &UISceneLoader::SceneWasLoaded);
  LoaderState& s = State();
  if (s.IsSpawnedAlready) GetNode()->Destroy();
  if (!GetNode()->Parent()) GetNode()->MarkPersistent();
  s.IsSpawnedAlready = true;
  UIPanel::OnCreated();
  canvas = GetNode()->GetComponent<ui::Canvas>();
  InitilizeLoader();
}

void UISceneLoader::OnDestroyed() {
  LoaderState& s = State();
  if (!s.IsSpawnedAlready) s._instance.Reset();
  GetEngine().SceneLoaded().Remove(this, &UISceneLoader::SceneWasLoaded);
  if (_rotationSeq) _rotationSeq->Kill(false);
}

void UISceneLoader::OnAppQuit() {
  State()._instance.Reset();
}

void UISceneLoader::SceneWasLoaded(lumora::Scene& /*scene*/) {
  isLoadingInProgress = false;
}

void UISceneLoader::InitilizeLoader() {
  if (!Loader) return;
  Node* artwork = Loader->GetNode();
  lumora::Ref<Node> ref(artwork);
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
  _rotationSeq->Pause();
}

// --- Loading ---

void UISceneLoader::LoadScene(const std::string& sceneName, bool gotoMainMenu) {
  if (gotoMainMenu) {
    lumora::system::Quit();
    return;
  }
  if (canvas && !canvas->WorldCamera()) {
    canvas->SetWorldCamera(GetEngine().FindComponent<ui::Camera>());
  }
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
  GetEngine().ReleaseUnusedAssets();
  isLoadingInProgress = true;
  const std::string leaving = GetEngine().ActiveScene().Name();
  if (data->isAddressable) {
    lumora::Log::Error("label **************** :: " + data->sceneAssetName);
  } else {
    DelayStopLoader();
    Corvane::Analytics::AnalyticsManager::LogEvent("screen_view", "selected", Lower(sceneName));
    // An unknown scene never raises scene-loaded; do not block later loads on it.
    if (!GetEngine().LoadSceneInBackground(sceneName)) isLoadingInProgress = false;
  }
  PreviousSceneName = leaving;
}

void UISceneLoader::LoadPreviousScene() {
  const std::string mainMenu = GetDescription(EScenes::MainMenu);
  const bool empty = PreviousSceneName.empty();
  if (empty || PreviousSceneName == mainMenu) {
    lumora::Log::Error("LOADING PREVIOUS SCENE" + std::string(empty ? "True" : "False") + mainMenu);
    LoadScene(PreviousSceneName, true);
    return;
  }
  lumora::Log::Error("LOADING PREVIOUS SCENE" + std::string("False") + PreviousSceneName);
  LoadScene(PreviousSceneName, false);
}

void UISceneLoader::InterruptToMain() {
  lumora::system::Quit();
}

void UISceneLoader::LoadStoreToMain() {
  PreviousSceneName = GetEngine().ActiveScene().Name();
  if (lumora::Status loaded = GetEngine().LoadScene(GetDescription(EScenes::MainMenu)); !loaded) {
    lumora::Log::Error(loaded.message());
  }
}

// --- Loading screen ---

void UISceneLoader::NewStartLoader() {
  isActive = true;
  ActivatePanel(false);
  if (_rotationSeq) _rotationSeq->Restart();
}

void UISceneLoader::NewStopLoader() {
  if (_rotationSeq) _rotationSeq->Pause();
  isActive = false;
  DeactivatePanel(true);
}

void UISceneLoader::DelayStopLoader() {
  CallAfter("NewStopLoader", kStopDelay, [this] { NewStopLoader(); });
}

void UISceneLoader::Safestop() {
  safeWait_.Stop();
  safeWait_ = StartTask(SafeWaitTime());
}

lumora::Task UISceneLoader::SafeWaitTime() {
  co_await lumora::WaitSeconds{kSafeWait};
  auto* group = GetNode()->GetComponent<ui::CanvasGroup>();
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
  if (inActivity && PreviousSceneName == "ActivitySelection") return true;
  if (active == "TracingMain" && PreviousSceneName == "TracingGame") return true;
  if (active == "TracingGame" && PreviousSceneName == "TracingMain") return true;
  return false;
}

#include "ui/UISceneLoader.h"

#include <algorithm>
#include <cctype>

#include "common/DontDestroyOnLoad.h"
#include "common/SingletonSupport.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/system/SystemActions.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "startup/AnalyticsManager.h"

namespace {

struct LoaderState {
  lumora::Ref<UISceneLoader> instance;
};

LoaderState& State() {
  return singleton_support::PerRun<LoaderState>();
}

constexpr const char* kScreenName = "LoadingScreen";

lumora::Node* Stretched(const char* name, lumora::Node* parent) {
  lumora::Node* node = lumora::Node::Create(name, parent);
  lumora::ui::RectTransform::Of(node)->SetGeometry({{0, 0}, {1, 1}, {0.5f, 0.5f}, {}, {}});
  return node;
}

// The loading screen: a sky gradient with a rocking star and a line of text, on a canvas
// drawn over every scene.
void BuildScreen(lumora::Node* root) {
  auto* canvas = root->AddComponent<lumora::ui::Canvas>();
  canvas->SetSortingOrder(1000);
  root->AddComponent<lumora::ui::CanvasScaler>();
  lumora::Node* screen = Stretched(kScreenName, root);
  screen->AddComponent<lumora::ui::CanvasGroup>();
  auto* background = screen->AddComponent<lumora::ui::Image>();
  background->sprite = lumora::ui::Sprite::Builtin("gradient_sky");
  lumora::Node* star = lumora::Node::Create("Loader", screen);
  lumora::ui::RectTransform::Of(star)->SetGeometry(
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {220, 220}});
  auto* starImage = star->AddComponent<lumora::ui::Image>();
  starImage->sprite = lumora::ui::Sprite::Builtin("star");
  starImage->color = {1.0f, 0.84f, 0.1f, 1};
  lumora::Node* label = lumora::Node::Create("LoadingText", screen);
  lumora::ui::RectTransform::Of(label)->SetGeometry(
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -140}, {900, 120}});
  auto* text = label->AddComponent<lumora::ui::Text>();
  text->SetText("Loading...");
  text->fontSize = 72;
  text->color = {0.08f, 0.12f, 0.35f, 1};
  screen->SetActive(false);
}

}  // namespace

UISceneLoader* UISceneLoader::Instance() {
  auto& state = State();
  if (singleton_support::IsAbsent(state.instance)) {
    state.instance = lumora::Engine::Get().FindComponent<UISceneLoader>();
  }
  if (singleton_support::IsAbsent(state.instance)) {
    lumora::Node* container = lumora::Engine::Get().FindNode("UISceneLoaderContainer");
    if (!container) {
      container = lumora::Node::Create("UISceneLoaderContainer");
      container->AddComponent<DontDestroyOnLoad>();
    }
    lumora::Node* node = lumora::Node::Create("UISceneLoader", container);
    state.instance = node->AddComponent<UISceneLoader>();
  }
  return state.instance.Get();
}

void UISceneLoader::OnCreated() {
  GetEngine().SceneLoaded().Add(this, &UISceneLoader::SceneLoaded);
  if (!Screen()) BuildScreen(GetNode());
}

void UISceneLoader::OnDestroyed() {
  GetEngine().SceneLoaded().Remove(this, &UISceneLoader::SceneLoaded);
}

void UISceneLoader::OnAppQuit() {
  State().instance.Reset();
}

void UISceneLoader::SceneLoaded(lumora::Scene& /*scene*/) {
  isLoadingInProgress = false;
}

lumora::Node* UISceneLoader::Screen() const {
  return GetNode()->Find(kScreenName);
}

void UISceneLoader::LoadScene(const std::string& sceneName, bool gotoMainMenu) {
  if (gotoMainMenu) {
    lumora::system::Quit();
    return;
  }
  if (isLoadingInProgress) {
    lumora::Log::Error("Scene Loading is In Progress");
    return;
  }
  auto& engine = GetEngine();
  engine.ReleaseUnusedAssets();
  PreviousSceneName = engine.ActiveScene().Name();
  if (!engine.HasScene(sceneName)) {
    // Nothing would ever clear the flag, so an unknown name loads nothing and blocks nothing.
    lumora::Log::Error("No scene named " + sceneName);
    return;
  }
  isLoadingInProgress = true;
  DelayStopLoader();
  std::string lower = sceneName;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  Corvane::Analytics::AnalyticsManager::LogEvent("screen_view", "selected", lower);
  engine.LoadSceneInBackground(sceneName);
}

void UISceneLoader::NewStartLoader() {
  isActive = true;
  if (lumora::Node* screen = Screen()) screen->SetActive(true);
}

void UISceneLoader::NewStopLoader() {
  isActive = false;
  if (lumora::Node* screen = Screen()) screen->SetActive(false);
}

void UISceneLoader::DelayStopLoader() {
  CallAfter("NewStopLoader", 1.0, [this] { NewStopLoader(); });
}

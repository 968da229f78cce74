#include "scenes/AppScenes.h"

#include "ads/AdDebugger.h"
#include "ads/AdManager.h"
#include "ads/KestoAdsHandler.h"
#include "catalogue/VideoJsonManager.h"
#include "common/DontDestroyOnLoad.h"
#include "platform/runtime/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "playback/VideoPlayerDataManager.h"
#include "scenes/SplashArt.h"
#include "startup/GameInitializer.h"
#include "startup/MainThreadDispatcher.h"
#include "startup/MyPushService.h"
#include "services/NewRemoteServices.h"
#include "startup/TheAllMotherOfInit.h"
#include "ui/UiTemplates.h"

namespace scenes {
namespace {

using lumora::Color;
using lumora::Node;
using lumora::Vec2;
namespace ui = lumora::ui;

constexpr Color kNavy{0.08f, 0.12f, 0.35f, 1};
constexpr Color kWhite{1, 1, 1, 1};

Node* Rect(const char* name, Node* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 position,
           Vec2 size) {
  Node* node = Node::Create(name, parent);
  ui::RectTransform::Of(node)->SetGeometry({anchorMin, anchorMax, {0.5f, 0.5f}, position, size});
  return node;
}

Node* Centred(const char* name, Node* parent, Vec2 position, Vec2 size) {
  return Rect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}

Node* Canvas(const char* name, int sortingOrder = 0) {
  Node* node = Node::Create(name);
  node->AddComponent<ui::Canvas>()->SetSortingOrder(sortingOrder);
  node->AddComponent<ui::CanvasScaler>();
  return node;
}

ui::Image* AddImage(Node* node, const char* sprite, Color color) {
  auto* image = node->AddComponent<ui::Image>();
  image->sprite = ui::Sprite::Builtin(sprite);
  image->color = color;
  return image;
}

ui::Text* AddText(Node* node, const std::string& text, int size, Color color) {
  auto* t = node->AddComponent<ui::Text>();
  t->SetText(text);
  t->fontSize = size;
  t->color = color;
  t->fontStyle = lumora::render::FontStyle::Bold;
  return t;
}

// The components that outlive the splash: the catalogue loader (the video scene reads
// it), the ad logger, push messaging (its handlers keep working after start-up) and the
// main-thread dispatcher, and the ad scheduler with its front and its debug overlay.
// The ad front starts once a catalogue has been processed, and counts plays as the
// player does. Returns the catalogue loader.
VideoJsonManager* BuildServices() {
  Node* services = Node::Create("StartupServices");
  services->AddComponent<DontDestroyOnLoad>();
  services->AddComponent<Corvane::Common::GameInitializer>();
  services->AddComponent<MainThreadDispatcher>();
  services->AddComponent<MyPushService>();
  auto* loader = services->AddComponent<VideoJsonManager>();
  auto* adManager = services->AddComponent<Assets::KestoAds::AdManager>();
  auto* adHandler = services->AddComponent<Assets::KestoAds::KestoAdsHandler>();
  adHandler->AdManager = adManager;
  adHandler->PlayCount = [] { return VideoPlayerDataManager::videoPlayCount; };
  loader->OnCatalogueProcessed.Add(adHandler,
                                   &Assets::KestoAds::KestoAdsHandler::InitializeAdManager);
  services->AddComponent<Assets::KestoAds::AdDebugger>();
  return loader;
}

// The message strip and the information panel of the offline case, over the splash.
void BuildMessages() {
  lumora::Engine::Get().Instantiate("ToastPopup");
}

// The splash look: the app's name and the sun picture on a bright sky.
void BuildLook() {
  Node* canvas = Canvas("SplashCanvas");
  Node* background = Rect("Background", canvas, {0, 0}, {1, 1}, {}, {});
  AddImage(background, "gradient_sky", kWhite);
  RegisterSplashArt();
  AddImage(Centred("Picture", canvas, {0, 90}, {560, 560}), kSplashPicture, kWhite);
  AddText(Rect("Title", canvas, {0.5f, 0}, {0.5f, 0}, {0, 170}, {1200, 200}), "Lumora", 150, kNavy);
}

}  // namespace

void BuildSplashScene(lumora::Scene& /*scene*/) {
  Node* startup = Node::Create("Startup");
  startup->AddComponent<TheAllMotherOfInit>();
  auto* remoteSettings = startup->AddComponent<NewRemoteServices>();
  BuildLook();
  BuildMessages();
  // Whatever the settings fetch brings, the catalogue load follows it.
  remoteSettings->OnSettingsApplied.Add(BuildServices(), &VideoJsonManager::FetchVideoData);
}

void BuildVideoScene(lumora::Scene& /*scene*/) {
  Node* canvas = Canvas("VideoCanvas");
  AddImage(Rect("Background", canvas, {0, 0}, {1, 1}, {}, {}), "gradient_meadow", kWhite);
  size_t groups = 0;
  if (VideoJsonManager* manager = VideoJsonManager::Instance.Get())
    groups = manager->GroupIconsUrl.size();
  Node* system = Rect("VideoSystem", canvas, {0, 0}, {1, 1}, {}, {});
  AddText(Centred("Title", system, {0, 0}, {1400, 200}),
          std::to_string(groups) + (groups == 1 ? " group of videos" : " groups of videos"), 80,
          kNavy);
}

void RegisterAppScenes(lumora::Engine& engine) {
  EnsureUiTemplates(engine);
  engine.RegisterScene("Splash", BuildSplashScene);
  engine.RegisterScene("Video", BuildVideoScene);
}

}  // namespace scenes

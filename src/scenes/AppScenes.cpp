#include "scenes/AppScenes.h"

#include "ads/AdDebugger.h"
#include "ads/AdManager.h"
#include "ads/KestoAdsHandler.h"
#include "art/SplashArt.h"
#include "catalogue/VideoJsonManager.h"
#include "common/DontDestroyOnLoad.h"
#include "parents/PushLinkBadge.h"
#include "platform/runtime/Node.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "playback/VideoPlayerDataManager.h"
#include "scenes/EffectTemplates.h"
#include "scenes/VideoScene.h"
#include "services/NewRemoteServices.h"
#include "startup/GameInitializer.h"
#include "startup/MainThreadDispatcher.h"
#include "startup/MyPushService.h"
#include "startup/TheAllMotherOfInit.h"
#include "ui/HardwareInputManager.h"
#include "ui/SceneBuilding.h"
#include "ui/UiTemplates.h"

namespace scenes {
namespace {

using lumora::Color;
using lumora::Node;
using lumora::Vec2;
namespace ui = lumora::ui;

constexpr Color kNavy{0.08f, 0.12f, 0.35f, 1};
constexpr Color kWhite = ui_style::kWhite;

using build::AddImage;
using build::AddText;
using build::Canvas;
using build::Centred;
using build::Rect;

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
  // A push message's promotion link waits for the parent gate (the video scene's badge).
  services->AddComponent<MyPushService>()->OnPromoLink.Add(
      [](const std::string& url) { KeepPushLink(url); });
  auto* loader = services->AddComponent<VideoJsonManager>();
  auto* adManager = services->AddComponent<Assets::KestoAds::AdManager>();
  auto* adHandler = services->AddComponent<Assets::KestoAds::KestoAdsHandler>();
  adHandler->AdManager = adManager;
  adHandler->PlayCount = [] { return VideoPlayerDataManager::videoPlayCount; };
  loader->OnCatalogueProcessed.Add(adHandler,
                                   &Assets::KestoAds::KestoAdsHandler::InitializeAdManager);
  services->AddComponent<Assets::KestoAds::AdDebugger>();
  // The back key and swipes are heard in every scene, not only once a dialog made one.
  HardwareInputManager::Instance();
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

void RegisterAppScenes(lumora::Engine& engine) {
  EnsureUiTemplates(engine);
  RegisterEffectTemplates(engine);
  engine.RegisterScene("Splash", BuildSplashScene);
  RegisterVideoTemplates(engine);
  engine.RegisterScene("Video", BuildVideoScene);
}

}  // namespace scenes

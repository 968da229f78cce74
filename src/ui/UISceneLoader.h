// UISceneLoader: the persistent loading screen and scene switcher. Made from the template
// "UISceneLoader" on first use under the persistent holder "UISceneLoaderContainer". It
// loads scenes by name in the background, one at a time, remembers the scene that was
// left, reports each change to analytics, and hides itself 1 s after a load was asked for
// (or after DelayStopLoader). While shown, its artwork moves along x (the loader motion)
// and LoadingManager rocks the letter badge.
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/Task.h"
#include "platform/runtime/Tween.h"
#include "platform/services/audio/Audio.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "ui/UIPanel.h"
#include "ui/UISceneLoaderData.h"

class UISceneLoader : public UIPanel {
 public:
  UISceneLoader();

  // Found or made on first use (ui/TemplateSingleton.h); the pointer stays valid until the
  // object is destroyed, so keep a Ref across frames.
  static UISceneLoader* Instance();

  float DelayFactor = 0.1f;
  lumora::Ref<lumora::ui::Image> Loader;
  std::shared_ptr<lumora::AudioSource> audioSource;
  std::string PreviousSceneName;
  bool isLoadingInProgress = false;
  std::shared_ptr<lumora::Sequence> _rotationSeq;
  float moveValue = 360;
  bool isActive = false;
  lumora::Ref<lumora::ui::Canvas> canvas;
  UISceneLoaderData uISceneLoaderData;

  static constexpr double kStopDelay = 1;
  static constexpr double kSafeWait = 7;

  // What LoadScene does: load the scene, or (going to the main menu from the top of the
  // app) quit the app instead.
  enum class ESceneLoad { Load, QuitApp };
  void LoadScene(const std::string& sceneName, ESceneLoad gotoMainMenu);
  void LoadPreviousScene();
  void InterruptToMain();
  void LoadStoreToMain();
  void NewStartLoader();
  void NewStopLoader();
  void DelayStopLoader();
  void Safestop();
  lumora::Task SafeWaitTime();
  std::string LastSceneOpened() const { return PreviousSceneName; }
  void SetLastSceneOpened(const std::string& scenename) { PreviousSceneName = scenename; }
  const SceneData* GetSceneFromAddressableAsset(const std::string& sceneName) const {
    return uISceneLoaderData.GetSceneData(sceneName);
  }
  bool IsComingBackToActivity() const;

 protected:
  static lumora::Node* Container();

  void OnCreated() override;
  void OnDestroyed() override;
  void OnAppQuit() override;

 private:
  void InitilizeLoader();
  void SceneWasLoaded(lumora::Scene& scene);

  lumora::TaskHandle safeWait_;
};

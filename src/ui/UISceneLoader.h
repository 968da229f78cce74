// UISceneLoader: the persistent loading screen and scene switcher. This is the part the
// start-up needs — show and hide the screen, load a scene by name in the background,
// report it to analytics — and is meant to grow into the full panel-based loader.
// Main thread only.
#pragma once

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Scene.h"

class UISceneLoader : public lumora::Component {
 public:
  // The loader, found in the loaded scenes or built under the persistent holder
  // "UISceneLoaderContainer".
  static UISceneLoader* Instance();

  std::string PreviousSceneName;
  bool isLoadingInProgress = false;
  // Set while the loading screen is shown by NewStartLoader.
  bool isActive = false;

  // Loads `sceneName` in the background (with gotoMainMenu the app quits instead). A
  // second load before the first has arrived is refused with an error line.
  void LoadScene(const std::string& sceneName, bool gotoMainMenu);
  void NewStartLoader();
  void NewStopLoader();
  // NewStopLoader one second later.
  void DelayStopLoader();

 protected:
  void OnCreated() override;
  void OnDestroyed() override;
  void OnAppQuit() override;

 private:
  void SceneLoaded(lumora::Scene& scene);
  lumora::Node* Screen() const;
};

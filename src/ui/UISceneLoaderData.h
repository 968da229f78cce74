// UISceneLoaderData: the scene table of the scene loader, which scenes exist and how each
// is loaded. The app's table lists "Splash", "Video" and "MainMenu".
#pragma once

#include <string>
#include <vector>

struct SceneData {
  std::string sceneName;
  std::string sceneAssetName;
  // Packed as a separately delivered asset; such scenes are not loaded by name.
  bool isAddressable = false;
};

struct UISceneDetails {
  std::string sceneNames;
  SceneData sceneData;
};

struct UISceneLoaderData {
  std::vector<UISceneDetails> sceneDetails;

  // The SceneData of the first entry keyed `names`; null when there is none.
  const SceneData* GetSceneData(const std::string& names) const;

  // The table delivered with the app.
  static UISceneLoaderData AppScenes();
};

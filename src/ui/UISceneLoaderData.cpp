/*
 * Finds a scene's entry by a linear search on its name, and builds the app's list from the scene
 * enum.
 */
#include "ui/UISceneLoaderData.h"

#include "ui/EScenes.h"

const SceneData* UISceneLoaderData::GetSceneData(const std::string& names) const {
  for (const UISceneDetails& details : sceneDetails) {
    // Points into sceneDetails, so it is valid only until that vector changes.
    if (details.sceneNames == names) return &details.sceneData;
  }
  return nullptr;
}

UISceneLoaderData UISceneLoaderData::AppScenes() {
  UISceneLoaderData data;
  for (EScenes scene : {EScenes::Splash, EScenes::Video, EScenes::MainMenu}) {
    const std::string name = GetDescription(scene);
    // Key, scene name and asset name are the same text.
    data.sceneDetails.push_back({name, {name, name, false}});
  }
  return data;
}

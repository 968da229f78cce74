// The app's scenes, registered on the engine by name: "Splash" (the start-up components
// and the splash look) and "Video" (the catalogue's destination).
#pragma once

#include "platform/runtime/Engine.h"
#include "scenes/VideoScene.h"

namespace scenes {

void RegisterAppScenes(lumora::Engine& engine);

// Builders, exposed for tests that assemble a scene by hand.
void BuildSplashScene(lumora::Scene& scene);

}  // namespace scenes

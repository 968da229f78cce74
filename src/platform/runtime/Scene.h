// Scene: a named set of root nodes, built by code.
//
// Thread: main thread only. Ownership: the engine owns every Scene; a scene owns its root
// nodes. Exactly one scene is active at a time (new roots go there); a second, always
// loaded scene named "DontDestroyOnLoad" holds the persistent roots. Scene builders are
// registered on the engine by name; see Engine::LoadScene.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace lumora {

class Node;

class Scene {
 public:
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return name_; }
  std::span<const std::unique_ptr<Node>> Roots() const { return roots_; }
  bool IsPersistentScene() const { return persistent_; }

 private:
  friend class Engine;
  friend class Node;
  Scene(std::string name, bool persistent) : name_(std::move(name)), persistent_(persistent) {}

  std::string name_;
  bool persistent_;
  std::vector<std::unique_ptr<Node>> roots_;
};

// Builds a scene's nodes; runs with the new scene already active, so Node::Create(name)
// without a parent adds a root to it.
using SceneBuilder = std::function<void(Scene&)>;

// A scene load in the background, returned by Engine::LoadSceneInBackground. It completes
// at the start of a later frame; co_await it (it has IsDone()) or poll it.
class SceneLoad {
 public:
  explicit SceneLoad(std::string sceneName) : sceneName_(std::move(sceneName)) {}
  const std::string& SceneName() const { return sceneName_; }
  bool IsDone() const { return done_; }
  // 0 while waiting, 0.9 while held back by SetAllowActivation(false), 1 when done.
  float Progress() const { return progress_; }
  // While false the load waits before switching scenes (a loading screen can finish).
  void SetAllowActivation(bool allow) { allowActivation_ = allow; }
  bool AllowActivation() const { return allowActivation_; }

 private:
  friend class Engine;
  std::string sceneName_;
  bool done_ = false;
  bool allowActivation_ = true;
  float progress_ = 0;
};

}  // namespace lumora

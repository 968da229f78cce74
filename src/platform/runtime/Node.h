// Node: an object of the scene graph.
//
// Thread: main thread only. Ownership: a scene owns its root nodes, a node owns its
// children and components (std::unique_ptr down the tree); Parent() is a plain
// back-pointer. Node::Create returns a raw pointer that stays valid until the node is
// destroyed at the end of a frame; hold a Ref<Node> across frames.
//
// Active flags: SetActive sets the own flag; ActiveInHierarchy() is the own flag of this
// node and of every ancestor. Changing it enables or disables the components below
// (parents before children, components in the order they were added) and stops the tasks
// they own when they become inactive.
//
// Transform: local position, rotation and scale relative to the parent; world values are
// derived on demand by walking up the parents. UI nodes carry their rectangle in a
// component of the UI toolkit.
//
// Persistent nodes are kept when another scene loads. Only a root can be persistent:
// MarkPersistent on a child first moves it to the root level, keeping its world placement.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/runtime/Component.h"
#include "platform/runtime/Math.h"
#include "platform/runtime/Object.h"

namespace lumora {

class Scene;
class Engine;

enum class KeepWorld { Yes, No };

// Layers by name: "Default" 0, "TransparentFX" 1, "Ignore Raycast" 2, "Water" 4, "UI" 5;
// other names get the next free number (up to 31) on first use; -1 when full.
int LayerFromName(std::string_view name);
std::string LayerName(int layer);

class Node final : public Object {
 public:
  // Creates a node under `parent`, or as a root of the active scene when null.
  static Node* Create(std::string name = {}, Node* parent = nullptr);
  // Destroys the node with its children and components at the end of the frame:
  // OnDisabled for each live component, then OnDestroyed for each, then the memory.
  static void Destroy(Node* node);
  void Destroy() { Destroy(this); }

  ~Node() override;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  bool IsPersistent() const;
  void MarkPersistent();

  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  // --- Hierarchy ---
  Node* Parent() const { return parent_; }
  Node* Root();
  Scene* GetScene() const;
  size_t ChildCount() const { return children_.size(); }
  Node* Child(size_t index) const {
    return index < children_.size() ? children_[index].get() : nullptr;
  }
  std::span<const std::unique_ptr<Node>> Children() const { return children_; }
  // Moves this node under `parent` (a root of the active scene when null). With
  // KeepWorld::Yes its world position, rotation and scale stay as they were.
  void SetParent(Node* parent, KeepWorld keep = KeepWorld::Yes);
  bool IsChildOf(const Node* ancestor) const;
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(-1); }
  // A descendant by path of names separated by '/' ("Panel/Title"), active or not.
  Node* Find(std::string_view path) const;

  // --- Transform ---
  Vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  Quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q) { localRotation_ = q; }
  Vec3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 degrees) { localRotation_ = Quat::Euler(degrees); }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(Vec3 s) { localScale_ = s; }

  Vec3 Position() const;
  void SetPosition(Vec3 world);
  Quat Rotation() const;
  void SetRotation(Quat world);
  Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
  // The world scale, ignoring any skew that rotated parents introduce.
  Vec3 LossyScale() const;
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;

  // --- Components ---
  template <typename T, typename... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "T must derive from Component");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* component = owned.get();
    Attach(std::move(owned));
    return component;
  }
  // The first component of type T on this node (including ones being destroyed).
  template <typename T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    }
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    return out;
  }
  // This node first, then descendants depth first; inactive nodes only when asked.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& child : children_) {
      if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
  }
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  template <typename T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->parent_) {
      if (T* t = n->GetComponent<T>()) return t;
    }
    return nullptr;
  }
  std::span<const std::unique_ptr<Component>> Components() const { return components_; }

 private:
  friend class Engine;
  friend class Component;
  friend class Scene;

  Node(Engine& engine, std::string name);

  void Attach(std::unique_ptr<Component> component);
  // Recomputes ActiveInHierarchy below this node and syncs the components.
  void RefreshActive();
  std::unique_ptr<Node> Detach();
  std::vector<std::unique_ptr<Node>>& SiblingList();
  template <typename T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_) {
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    for (const auto& child : children_)
      child->CollectInChildren(out, includeInactive);
  }

  Engine& engine_;
  std::string name_;
  Node* parent_ = nullptr;
  Scene* scene_ = nullptr;  // set on roots only
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::One();
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
};

}  // namespace lumora

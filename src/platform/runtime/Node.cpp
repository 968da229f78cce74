/*
 * Keeps the node tree consistent while nodes are created, moved, switched on or off and placed.
 * One list owns a node, its parent's children or its scene's roots; changing lists means Detach,
 * then insertion elsewhere. Scene lookups climb to the root, which alone carries the scene. World
 * transforms are computed from the parent chain on request, whereas the active state is cached, so
 * RefreshActive must follow a change of flag or parent.
 */
#include "platform/runtime/Node.h"

#include <algorithm>
#include <array>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/Scene.h"

namespace lumora {

// --- Layers ---

namespace {

std::array<std::string, 32>& LayerNames() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n{};
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}

float SafeDivide(float a, float b) {
  return b == 0 ? 0 : a / b;
}

}  // namespace

// Looking up an unknown name also registers it, in the first empty slot from 8 up. Slots 3, 6 and
// 7 are never handed out.
int LayerFromName(std::string_view name) {
  auto& names = LayerNames();
  for (int i = 0; i < 32; ++i) {
    if (names[i] == name) return i;
  }
  for (int i = 8; i < 32; ++i) {
    if (names[i].empty()) {
      names[i] = std::string(name);
      return i;
    }
  }
  return -1;
}

std::string LayerName(int layer) {
  if (layer < 0 || layer >= 32) return {};
  return LayerNames()[layer];
}

// --- Node ---

Node::Node(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

Node::~Node() = default;

Node* Node::Create(std::string name, Node* parent) {
  Engine& engine = Engine::Get();
  std::unique_ptr<Node> node(new Node(engine, std::move(name)));
  Node* raw = node.get();
  if (parent) {
    raw->parent_ = parent;
    // The own flag starts true, so the parent's state is already the right combined state. The
    // layer is copied only here; SetParent leaves it alone.
    raw->activeInHierarchy_ = parent->activeInHierarchy_;
    raw->layer_ = parent->layer_;
    parent->children_.push_back(std::move(node));
  } else {
    engine.AddRoot(std::move(node), engine.ActiveScene());
  }
  return raw;
}

void Node::Destroy(Node* node) {
  if (!node || node->IsDestroying()) return;
  node->engine_.QueueDestroy(node);
}

Node* Node::Root() {
  Node* n = this;
  while (n->parent_)
    n = n->parent_;
  return n;
}

Scene* Node::GetScene() const {
  const Node* n = this;
  while (n->parent_)
    n = n->parent_;
  return n->scene_;
}

bool Node::IsPersistent() const {
  Scene* scene = GetScene();
  return scene && scene->IsPersistentScene();
}

void Node::MarkPersistent() {
  if (IsDestroying()) return;
  // IsPersistent judges by the root's scene, so a child of a persistent root would pass the next
  // check while still being a child.
  if (parent_) SetParent(nullptr, KeepWorld::Yes);
  if (IsPersistent()) return;
  Scene& target = engine_.PersistentScene();
  auto owned = Detach();
  engine_.AddRoot(std::move(owned), target);
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActive();
}

void Node::RefreshActive() {
  // Flags first, so that hooks see the final state of the whole subtree.
  struct Flags {
    static void Run(Node& n, bool parentActive, bool& changed) {
      bool target = n.activeSelf_ && parentActive;
      if (target != n.activeInHierarchy_) {
        n.activeInHierarchy_ = target;
        changed = true;
      }
      for (const auto& child : n.children_)
        Run(*child, target, changed);
    }
  };
  bool changed = false;
  Flags::Run(*this, !parent_ || parent_->activeInHierarchy_, changed);
  // Under an inactive parent, SetActive(true) leaves the combined flag false, so there is nothing
  // to sync.
  if (!changed) return;
  struct Sync {
    static void Run(Node& n) {
      // An index stays usable if a hook appends to the list being walked; an iterator would not.
      for (size_t i = 0; i < n.components_.size(); ++i)
        n.components_[i]->SyncLive();
      for (size_t i = 0; i < n.children_.size(); ++i)
        Run(*n.children_[i]);
    }
  };
  Sync::Run(*this);
}

std::vector<std::unique_ptr<Node>>& Node::SiblingList() {
  if (parent_) return parent_->children_;
  return scene_->roots_;
}

// The node must be in its list, since the search result is used unchecked. The caller takes
// ownership: dropping the result destroys the whole subtree.
std::unique_ptr<Node> Node::Detach() {
  auto& list = SiblingList();
  auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
  std::unique_ptr<Node> owned = std::move(*it);
  list.erase(it);
  parent_ = nullptr;
  scene_ = nullptr;
  return owned;
}

bool Node::IsChildOf(const Node* ancestor) const {
  for (const Node* n = parent_; n; n = n->parent_) {
    if (n == ancestor) return true;
  }
  return false;
}

void Node::SetParent(Node* parent, KeepWorld keep) {
  if (parent == parent_) return;
  if (parent == this || (parent && parent->IsChildOf(this))) {
    Log::Error("cannot parent '" + name_ + "' under itself or its own descendant");
    return;
  }
  // Read before Detach, which clears the parent and scene links these values come from.
  const Vec3 worldPosition = Position();
  const Quat worldRotation = Rotation();
  const Vec3 worldScale = LossyScale();
  Scene* oldScene = GetScene();

  auto owned = Detach();
  if (parent) {
    parent_ = parent;
    parent->children_.push_back(std::move(owned));
  } else {
    // A child that becomes a root stays in the scene it was in.
    Scene& scene = oldScene ? *oldScene : engine_.ActiveScene();
    engine_.AddRoot(std::move(owned), scene);
  }
  if (keep == KeepWorld::Yes) {
    // The setters convert through the new parent, so they must follow the move. A world scale of 6
    // under a parent scale of 2 gives local 3; a zero parent axis gives 0.
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    Vec3 parentScale = parent ? parent->LossyScale() : Vec3::One();
    localScale_ = {SafeDivide(worldScale.x, parentScale.x), SafeDivide(worldScale.y, parentScale.y),
                   SafeDivide(worldScale.z, parentScale.z)};
  }
  RefreshActive();
}

int Node::SiblingIndex() const {
  const auto& list = const_cast<Node*>(this)->SiblingList();
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].get() == this) return static_cast<int>(i);
  }
  return -1;
}

void Node::SetSiblingIndex(int index) {
  auto& list = SiblingList();
  int from = SiblingIndex();
  int last = static_cast<int>(list.size()) - 1;
  // The target is a position in the final list: moving A to 2 in A, B, C, D leaves B, C, D, then
  // gives B, C, A, D. Negative or too large means last.
  int to = index < 0 || index > last ? last : index;
  if (from == to) return;
  auto owned = std::move(list[from]);
  list.erase(list.begin() + from);
  list.insert(list.begin() + to, std::move(owned));
}

// Takes the first child matching each part and never backtracks: with two children named Panel,
// only the first is searched for Title. A trailing slash is ignored.
Node* Node::Find(std::string_view path) const {
  const Node* current = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Node* next = nullptr;
    for (const auto& child : current->children_) {
      if (child->name_ == part) {
        next = child.get();
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return current == this ? nullptr : const_cast<Node*>(current);
}

// --- Transform ---

Vec3 Node::TransformPoint(Vec3 local) const {
  Vec3 p = local;
  for (const Node* n = this; n; n = n->parent_) {
    p = n->localRotation_ * Vec3::Scale(n->localScale_, p) + n->localPosition_;
  }
  return p;
}

// Undoes TransformPoint from the root inwards, each step in reverse order. An axis scaled to 0
// cannot be inverted and yields 0.
Vec3 Node::InverseTransformPoint(Vec3 world) const {
  Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
  p = localRotation_.Inverse() * (p - localPosition_);
  return {SafeDivide(p.x, localScale_.x), SafeDivide(p.y, localScale_.y),
          SafeDivide(p.z, localScale_.z)};
}

Vec3 Node::Position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Node::SetPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
}

Quat Node::Rotation() const {
  return parent_ ? parent_->Rotation() * localRotation_ : localRotation_;
}

void Node::SetRotation(Quat world) {
  // World is parent times local, so the parent's inverse goes on the left.
  localRotation_ = parent_ ? parent_->Rotation().Inverse() * world : world;
}

Vec3 Node::LossyScale() const {
  return parent_ ? Vec3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

// --- Components ---

void Node::Attach(std::unique_ptr<Component> component) {
  Component* c = component.get();
  c->node_ = this;
  components_.push_back(std::move(component));
  // The component is already linked and listed, so OnCreated can reach its node and siblings;
  // SyncLive must wait until it has run.
  c->OnCreated();
  c->SyncLive();
}

}  // namespace lumora

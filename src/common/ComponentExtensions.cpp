/*
 * Helpers that query, change and build parts of the node tree, plus vector, text and logging
 * helpers. The operations on whole subtrees first take a flat list from GetAllChildren and then
 * loop over it; the building functions all go through AddChild, which finishes a copy with
 * PlaceCopy. Returned lists hold plain pointers that own nothing, so they say nothing about nodes
 * added or destroyed later. Null is accepted only where a function checks for it; the position
 * helpers and GetActiveChilds, for example, need a real node.
 */
#include "common/ComponentExtensions.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/Utilities.h"
#include "platform/core/Log.h"

namespace ComponentExtensions {
namespace {

bool gDebugMode = false;

// Adds each child before going down into it, and never `node` itself. FindGameObjectsInChildren
// relies on this order for its first match.
void CollectAll(const Node* node, std::vector<Node*>& out) {
  for (const auto& child : node->Children()) {
    out.push_back(child.get());
    CollectAll(child.get(), out);
  }
}

// Mirrors p on the origin by trying origin + d first: if that is where p already lies, the answer
// is the other side. With origin 5, p = 7 gives d = 2 and the result 3; p = 2 gives d = 3 and the
// result 8.
float Reflect(float p, float origin) {
  float d = std::fabs(origin - p);
  return std::fabs(origin + d - p) < 1 ? origin - d : origin + d;
}

// Call this after the copy has its parent, since the local values are relative to it.
Node* PlaceCopy(Node* copy, int layer) {
  copy->SetLocalPosition({0, 0, 0});
  copy->SetLocalRotation({});
  copy->SetLocalScale(Vec3::One());
  copy->SetLayer(layer);
  copy->SetActive(true);
  return copy;
}

}  // namespace

void Activate(Node* node) {
  if (node) node->SetActive(true);
}
void Activate(Component* component) {
  if (component) component->GetNode()->SetActive(true);
}
void Deactivate(Node* node) {
  if (node) node->SetActive(false);
}
void Deactivate(Component* component) {
  if (component) component->GetNode()->SetActive(false);
}

// Looks at direct children only and tests each one's ActiveSelf.
std::vector<Node*> GetActiveChilds(const Node* node) {
  std::vector<Node*> out;
  for (const auto& child : node->Children()) {
    if (child->ActiveSelf()) out.push_back(child.get());
  }
  return out;
}

std::vector<Node*> GetDeactiveChilds(const Node* node) {
  std::vector<Node*> out;
  for (const auto& child : node->Children()) {
    if (!child->ActiveSelf()) out.push_back(child.get());
  }
  return out;
}

std::vector<Node*> GetFirstLevelChildren(const Node* node) {
  std::vector<Node*> out;
  if (!node) return out;
  for (const auto& child : node->Children())
    out.push_back(child.get());
  return out;
}

std::vector<Node*> GetSecondLevelChildren(const Node* node) {
  // Index 1 exists only from two children on.
  if (!node || node->ChildCount() < 2) return {};
  return GetFirstLevelChildren(node->Child(1));
}

std::vector<Node*> GetAllChildren(const Node* node) {
  std::vector<Node*> out;
  if (node) CollectAll(node, out);
  return out;
}

std::vector<Node*> FindGameObjectsInChildren(const Node* node,
                                             const std::vector<std::string>& names) {
  std::vector<Node*> out;
  // The result follows the order of `names`, not of the tree. A name without a match leaves no
  // gap, so the result can be shorter than `names` and its indices need not line up.
  auto all = GetAllChildren(node);
  for (const auto& name : names) {
    auto it = std::find_if(all.begin(), all.end(), [&](Node* n) { return n->Name() == name; });
    if (it != all.end()) out.push_back(*it);
  }
  return out;
}

void SetActiveWithChildren(Node* node, bool state) {
  if (!node) return;
  // Each descendant gets the same state, so differences between them from before are lost.
  for (Node* child : GetAllChildren(node))
    child->SetActive(state);
  node->SetActive(state);
}

void ChangeLayersRecursively(Node* node, std::string_view layerName) {
  if (!node) return;
  int layer = lumora::LayerFromName(layerName);
  // A negative layer means the name is not known; nothing is changed then.
  if (layer < 0) return;
  node->SetLayer(layer);
  for (Node* child : GetAllChildren(node))
    child->SetLayer(layer);
}

void DestroyChildren(Node* node) {
  if (!node) return;
  for (const auto& child : node->Children())
    child->Destroy();
}

// Removes only the first occurrence. The entry leaves the list before the node is destroyed, and a
// null entry is removed with nothing to destroy.
bool RemoveAndDestroyObject(std::vector<Node*>& list, Node* node) {
  auto it = std::find(list.begin(), list.end(), node);
  if (it == list.end()) return false;
  list.erase(it);
  if (node) node->Destroy();
  return true;
}

Node* AddChild(Node* parent, std::string_view templateName, lumora::KeepWorld keep) {
  lumora::Engine& engine = lumora::Engine::Get();
  Node* copy = engine.Instantiate(templateName, nullptr);
  if (!copy) return nullptr;
  if (parent) copy->SetParent(parent, keep);
  // Without a parent the copy keeps the layer it was made with.
  return PlaceCopy(copy, parent ? parent->Layer() : copy->Layer());
}

Node* AddSibling(Node* sibling, std::string_view templateName) {
  if (!sibling) return nullptr;
  Node* copy = AddChild(sibling->Parent(), templateName);
  if (!copy) return nullptr;
  if (!sibling->Parent()) copy->SetParent(nullptr);
  // AddChild knows only the parent, so the copy is moved here to the place directly after the
  // sibling.
  copy->SetSiblingIndex(sibling->SiblingIndex() + 1);
  // Run a second time because AddChild used the parent's layer, while the copy should have the
  // sibling's.
  return PlaceCopy(copy, sibling->Layer());
}

std::vector<Node*> AddChildren(Node* parent, std::string_view templateName, lumora::KeepWorld keep,
                               bool active, std::string_view name, int count) {
  std::vector<Node*> out;
  for (int i = 0; i < count; ++i) {
    Node* copy = AddChild(parent, templateName, keep);
    // An unknown template ends the loop, so the list can hold fewer than `count` nodes; a count of
    // 0 or less gives an empty one.
    if (!copy) break;
    copy->SetName(std::string(name) + "_" + std::to_string(i));
    // AddChild has activated the copy, so the requested state must be set after it.
    copy->SetActive(active);
    out.push_back(copy);
  }
  return out;
}

std::string RemoveSpaceAndSymbol(std::string_view text) {
  std::string out;
  for (char c : text) {
    // The cast matters: std::isalnum is undefined for negative values, which a plain char can have
    // for non-ASCII bytes.
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') out += c;
  }
  return out;
}

std::string SpacesFromCamel(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The first character is handled apart, so no space is put before it and text[i - 1] below is
    // always valid. Each later capital gets a space unless a blank precedes it: "HTTPUrl" becomes
    // "H T T P Url", while "Play Now" stays.
    if (i == 0) {
      out += static_cast<char>(std::toupper(c));
      continue;
    }
    bool afterBlank = std::isspace(static_cast<unsigned char>(text[i - 1]));
    if (std::isupper(c) && !afterBlank) out += ' ';
    out += static_cast<char>(c);
  }
  return out;
}

// Adds scaleBy to the x and y scale rather than multiplying, then moves the node away from `point`
// by the ratio of the scale lengths. Scale (1, 1, 0) grown by 1 has ratio 2, so x = 10 around
// point x = 4 becomes 16. `point` is in the space of the local position, whose z ends up 0. An old
// scale of length 0 takes ratio 1 to avoid dividing by zero.
void ScaleAround(Node* node, float scaleBy, Vec3 point) {
  Vec3 oldScale = node->LocalScale();
  Vec3 newScale{oldScale.x + scaleBy, oldScale.y + scaleBy, oldScale.z};
  float oldLength = oldScale.Length();
  float ratio = oldLength > 0 ? newScale.Length() / oldLength : 1;
  Vec3 position = node->LocalPosition();
  Vec3 moved{point.x + (position.x - point.x) * ratio, point.y + (position.y - point.y) * ratio, 0};
  node->SetLocalScale(newScale);
  node->SetLocalPosition(moved);
}

// Goes `distance` from a towards b, and past b when it is larger than the gap: from x = 0 towards
// x = 10, distance 3 gives 3. Points that practically coincide have no direction, so the result is
// a.
Vec3 PointBetweenTwoVectors(Vec3 a, Vec3 b, float distance) {
  Vec3 d = b - a;
  float length = d.Length();
  Vec3 direction = length < 1e-5f ? Vec3{} : d / length;
  return a + direction * distance;
}

Vec3 getRandomVector3Around(Vec3 v, float up, float down) {
  return {Utilities::GetRandomNumberAround(v.x, up, down),
          Utilities::GetRandomNumberAround(v.y, up, down),
          Utilities::GetRandomNumberAround(v.z, up, down)};
}

Vec3 ReflectAlongXAxis(Vec3 p, Vec3 origin) {
  return {Reflect(p.x, origin.x), p.y, p.z};
}
Vec3 ReflectAlongYAxis(Vec3 p, Vec3 origin) {
  return {p.x, Reflect(p.y, origin.y), p.z};
}
Vec3 ReflectAlongZAxis(Vec3 p, Vec3 origin) {
  return {p.x, p.y, Reflect(p.z, origin.z)};
}

// ChangeX, ChangeY and ChangeZ set one axis of Position() and write the other two back as read;
// the LocalChange versions do the same on LocalPosition().
void ChangeX(Node* n, float x) {
  Vec3 p = n->Position();
  n->SetPosition({x, p.y, p.z});
}
void ChangeY(Node* n, float y) {
  Vec3 p = n->Position();
  n->SetPosition({p.x, y, p.z});
}
void ChangeZ(Node* n, float z) {
  Vec3 p = n->Position();
  n->SetPosition({p.x, p.y, z});
}
void LocalChangeX(Node* n, float x) {
  Vec3 p = n->LocalPosition();
  n->SetLocalPosition({x, p.y, p.z});
}
void LocalChangeY(Node* n, float y) {
  Vec3 p = n->LocalPosition();
  n->SetLocalPosition({p.x, y, p.z});
}
void LocalChangeZ(Node* n, float z) {
  Vec3 p = n->LocalPosition();
  n->SetLocalPosition({p.x, p.y, z});
}
void AddToX(Node* n, float dx) {
  n->SetPosition(n->Position() + Vec3{dx, 0, 0});
}
void AddToY(Node* n, float dy) {
  n->SetPosition(n->Position() + Vec3{0, dy, 0});
}
void AddToZ(Node* n, float dz) {
  n->SetPosition(n->Position() + Vec3{0, 0, dz});
}

void SetDebugMode(bool on) {
  gDebugMode = on;
}

// The flag is tested here, so a caller that builds a long text pays for it even with debug mode
// off.
void CustomLog(std::string_view text) {
  if (gDebugMode) lumora::Log::Info(text);
}

}  // namespace ComponentExtensions

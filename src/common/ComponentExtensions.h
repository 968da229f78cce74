// ComponentExtensions: helpers over nodes, their children and transforms, and two text
// helpers. The operations on UI objects (texts, images, toggles, rectangles) belong to the
// UI toolkit and extend this namespace from there. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Engine.h"

namespace ComponentExtensions {

using lumora::Component;
using lumora::Node;
using lumora::Vec3;

// Makes the node, or the node that carries the component, active or inactive; null does
// nothing.
void Activate(Node* node);
void Activate(Component* component);
void Deactivate(Node* node);
void Deactivate(Component* component);

std::vector<Node*> GetActiveChilds(const Node* node);
std::vector<Node*> GetDeactiveChilds(const Node* node);
std::vector<Node*> GetFirstLevelChildren(const Node* node);
// The children of the child at index 1 (none when there is no such child).
std::vector<Node*> GetSecondLevelChildren(const Node* node);
// Every descendant, depth first, each child followed by its own descendants.
std::vector<Node*> GetAllChildren(const Node* node);

template <typename T>
T* FindComponentInAllChildren(const Node* node) {
  for (Node* child : GetAllChildren(node)) {
    if (T* found = child->GetComponent<T>()) return found;
  }
  return nullptr;
}

// For each name, the first descendant with exactly that name, when there is one.
std::vector<Node*> FindGameObjectsInChildren(const Node* node,
                                             const std::vector<std::string>& names);
void SetActiveWithChildren(Node* node, bool state);
void ChangeLayersRecursively(Node* node, std::string_view layerName);
void DestroyChildren(Node* node);
// Removes `node` from the list and destroys it; false (and nothing destroyed) when it was
// not in the list.
bool RemoveAndDestroyObject(std::vector<Node*>& list, Node* node);

// Builds a copy of the named template under `parent` (or right after `sibling`) with
// local position 0, no rotation, scale 1 and the parent's layer, and activates it. Null
// when the template is unknown.
Node* AddChild(Node* parent, std::string_view templateName,
               lumora::KeepWorld keep = lumora::KeepWorld::No);
Node* AddSibling(Node* sibling, std::string_view templateName);
// `count` copies named "<name>_<index>", each with the given active state.
std::vector<Node*> AddChildren(Node* parent, std::string_view templateName, lumora::KeepWorld keep,
                               bool active, std::string_view name, int count);

// Keeps ASCII letters, digits and '_'.
std::string RemoveSpaceAndSymbol(std::string_view text);
// "playVideoNow" -> "Play Video Now".
std::string SpacesFromCamel(std::string_view text);

void ScaleAround(Node* node, float scaleBy, Vec3 point);
Vec3 PointBetweenTwoVectors(Vec3 a, Vec3 b, float distance);
Vec3 getRandomVector3Around(Vec3 v, float up, float down);
Vec3 ReflectAlongXAxis(Vec3 p, Vec3 origin);
Vec3 ReflectAlongYAxis(Vec3 p, Vec3 origin);
Vec3 ReflectAlongZAxis(Vec3 p, Vec3 origin);

void ChangeX(Node* node, float x);
void ChangeY(Node* node, float y);
void ChangeZ(Node* node, float z);
void LocalChangeX(Node* node, float x);
void LocalChangeY(Node* node, float y);
void LocalChangeZ(Node* node, float z);
void AddToX(Node* node, float dx);
void AddToY(Node* node, float dy);
void AddToZ(Node* node, float dz);
inline float GetXPos(const Node* n) {
  return n->Position().x;
}
inline float GetYPos(const Node* n) {
  return n->Position().y;
}
inline float GetZPos(const Node* n) {
  return n->Position().z;
}
inline float GetXLocalPos(const Node* n) {
  return n->LocalPosition().x;
}
inline float GetYLocalPos(const Node* n) {
  return n->LocalPosition().y;
}
inline float GetZLocalPos(const Node* n) {
  return n->LocalPosition().z;
}

// Logs only while debug mode is on (off by default).
void SetDebugMode(bool on);
void CustomLog(std::string_view text);

}  // namespace ComponentExtensions

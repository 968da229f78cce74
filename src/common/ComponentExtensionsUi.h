// ComponentExtensions on UI objects: texts and images, toggles, rectangle anchors and
// pivots, bounds and edges, and the listing of an object's fields. The operations on plain
// nodes are in ComponentExtensions.h.
//
// "Renderer bounds" of a node are the world box of its enabled graphic; a node without one
// has none. "Collider bounds" are the same box (the app has no physics). Main thread only.
#pragma once

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "common/ComponentExtensions.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Toggle.h"

enum class AnchorPresets {
  TopLeft = 0,
  TopCenter = 1,
  TopRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  BottomLeft = 6,
  BottonCenter = 7,
  BottomRight = 8,
  BottomStretch = 9,
  VertStretchLeft = 10,
  VertStretchRight = 11,
  VertStretchCenter = 12,
  HorStretchTop = 13,
  HorStretchMiddle = 14,
  HorStretchBottom = 15,
  StretchAll = 16
};

enum class PivotPresets {
  TopLeft = 0,
  TopCenter = 1,
  TopRight = 2,
  MiddleLeft = 3,
  MiddleCenter = 4,
  MiddleRight = 5,
  BottomLeft = 6,
  BottomCenter = 7,
  BottomRight = 8
};

// An axis-aligned box by centre and half extents.
struct Bounds {
  lumora::Vec3 center;
  lumora::Vec3 extents;
  lumora::Vec3 Min() const { return center - extents; }
  lumora::Vec3 Max() const { return center + extents; }
  void Encapsulate(const Bounds& other);
};

// One kept field of GetValidFields: its name and its value's text form.
struct ValueNamePair {
  std::string name;
  std::string value;
  friend bool operator==(const ValueNamePair&, const ValueNamePair&) = default;
};

namespace ComponentExtensions {

// --- Texts and images ---
void SetText(lumora::ui::Text* text, std::string_view value);
inline void SetText(lumora::ui::Text* text, const char* value) {
  SetText(text, value ? std::string_view(value) : std::string_view());
}
template <typename V>
requires std::is_arithmetic_v<V>
void SetText(lumora::ui::Text* text, V value) {
  std::ostringstream out;
  out << value;
  SetText(text, out.str());
}
void SetImage(lumora::ui::Image* image, std::shared_ptr<lumora::ui::Sprite> sprite);
void SetImage(lumora::Node* obj, std::shared_ptr<lumora::ui::Sprite> sprite);
// `path` names a built-in image or an image file.
void SetImage(lumora::ui::Image* image, const std::string& path);
std::shared_ptr<lumora::ui::Sprite> GetSprite(std::shared_ptr<const lumora::render::Image> texture,
                                              std::string name);
lumora::ui::Toggle* GetActiveToggle(const lumora::ui::ToggleGroup* group);

// --- Bounds and edges ---
std::optional<Bounds> RendererBounds(const lumora::Node* t);
float GetLeftEdge(const lumora::Node* t);
float GetRightEdge(const lumora::Node* t);
float GetWorldLeftEdge(const lumora::ui::Camera* camera);
float GetWorldRightEdge(const lumora::ui::Camera* camera);
float GetWorldTopEdge(const lumora::ui::Camera* camera);
float GetWorldBottomEdge(const lumora::ui::Camera* camera);
inline float GetWorldWidth(const lumora::ui::Camera* camera) {
  return GetWorldRightEdge(camera);
}
float GetWorldWidth(const lumora::Node* t);
float GetWorldHeight(const lumora::Node* t);
Bounds GetTotalBounds(const lumora::Node* t);
void PutChildInsideParent(lumora::ui::RectTransform* child, lumora::ui::RectTransform* parent);

// --- Rectangles ---
void SetAnchor(lumora::ui::RectTransform* rect, AnchorPresets preset, float offsetX = 0,
               float offsetY = 0);
void SetPivot(lumora::ui::RectTransform* rect, PivotPresets preset);

// --- Fields ---
namespace detail {
template <typename V>
bool IsDefault(const V& v) {
  if constexpr (std::is_same_v<V, std::string>) {
    return v.empty();  // text has no null here; empty text stands for it
  } else if constexpr (std::is_pointer_v<V>) {
    return v == nullptr;
  } else if constexpr (requires { v == nullptr; }) {
    return v == nullptr;  // smart pointers, Ref
  } else if constexpr (requires { v.has_value(); }) {
    return !v.has_value();
  } else {
    return v == V{};
  }
}
template <typename V>
std::string TextOf(const V& v) {
  if constexpr (std::is_same_v<V, std::string>) {
    return v;
  } else if constexpr (std::is_same_v<V, bool>) {
    return v ? "True" : "False";
  } else if constexpr (std::is_enum_v<V>) {
    return std::to_string(static_cast<long long>(v));
  } else if constexpr (requires(std::ostream & o) { o << v; }) {
    std::ostringstream out;
    out << v;
    return out.str();
  } else if constexpr (requires { v.has_value(); }) {
    return TextOf(*v);
  } else {
    return "(object)";
  }
}
}  // namespace detail

// T lists its members in order the one way the JSON layer reads them
// (platform/services/json/JsonRecord.h): `template <typename V> void Fields(V& v) { v("a", a); }`.
// Members equal to their type's default (zero, empty text, null) are dropped.
template <typename T>
std::vector<ValueNamePair> GetValidFields(const T& obj) {
  std::vector<ValueNamePair> kept;
  auto visit = [&](const char* name, const auto& value) {
    if (!detail::IsDefault(value)) kept.push_back({name, detail::TextOf(value)});
  };
  // NOTE: Fields() is written once for reading and writing; this visitor only reads.
  const_cast<T&>(obj).Fields(visit);
  return kept;
}
template <typename T>
T GetDefault() {
  return T{};
}

}  // namespace ComponentExtensions

namespace EnumeratorExtensions {
// Whether setting a toggle calls its change handlers.
enum class ToggleNotify { Silently, CallHandlers };
// Sets every toggle's state, calling its change handlers when asked to.
void SetActiveToggles(const std::vector<lumora::ui::Toggle*>& toggles, bool state,
                      ToggleNotify notify);
// Sets every control's interactable flag.
void SetActiveInteractables(const std::vector<lumora::ui::Selectable*>& controls, bool state);
}  // namespace EnumeratorExtensions

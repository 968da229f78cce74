// ComponentExtensions: helpers on UI objects and transforms shared by every screen —
// activation, child lists, template copies, texts and images, rectangle anchors and pivots,
// bounds, and coordinate tweaks.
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

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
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

class ComponentExtensions {
 public:
  // --- Activation ---
  // A node, or the node that carries a component (a graphic included). Anything else logs
  // an error and changes nothing.
  template <typename T>
  static void Activate(T* obj) {
    SetActiveOf(obj, true, "Activate");
  }
  template <typename T>
  static void Deactivate(T* obj) {
    SetActiveOf(obj, false, "Deactivate");
  }

  // --- Children ---
  static std::vector<lumora::Node*> GetActiveChilds(const lumora::Node* t);
  static std::vector<lumora::Node*> GetDeactiveChilds(const lumora::Node* t);
  static std::vector<lumora::Node*> GetFirstLevelChildren(const lumora::Node* obj);
  static std::vector<lumora::Node*> GetSecondLevelChildren(const lumora::Node* obj);
  static std::vector<lumora::Node*> GetAllChildren(const lumora::Node* obj);
  template <typename T>
  static T* FindComponentInAllChildren(const lumora::Node* obj) {
    for (lumora::Node* n : GetAllChildren(obj)) {
      if (T* c = n->GetComponent<T>()) return c;
    }
    return nullptr;
  }
  static std::vector<lumora::Node*> FindGameObjectsInChildren(
      const lumora::Node* obj, const std::vector<std::string>& names);
  static void SetActiveWithChildren(lumora::Node* obj, bool state);
  static void ChangeLayersRecursively(lumora::Node* obj, std::string_view layerName);
  static void DestroyChildren(lumora::Node* obj);
  static bool RemoveAndDestroyObject(std::vector<lumora::Node*>& list, lumora::Node* obj);

  // --- Copies of templates (named templates of the engine, or a builder) ---
  static lumora::Node* AddChild(lumora::Node* parent, std::string_view templateName,
                                bool keepWorldPlacement = false);
  static lumora::Node* AddChild(lumora::Node* parent, const lumora::TemplateBuilder& builder,
                                bool keepWorldPlacement = false);
  static lumora::Node* AddSibling(lumora::Node* sibling, std::string_view templateName);
  static lumora::Node* AddSibling(lumora::Node* sibling, const lumora::TemplateBuilder& builder);
  static std::vector<lumora::Node*> AddChildren(lumora::Node* parent,
                                                const lumora::TemplateBuilder& builder,
                                                bool keepWorldPlacement, bool active,
                                                const std::string& name, int count);

  // --- Texts and images ---
  static void SetText(lumora::ui::Text* text, std::string_view value);
  static void SetText(lumora::ui::Text* text, const char* value) {
    SetText(text, value ? std::string_view(value) : std::string_view());
  }
  template <typename V>
  requires std::is_arithmetic_v<V>
  static void SetText(lumora::ui::Text* text, V value) {
    std::ostringstream out;
    out << value;
    SetText(text, out.str());
  }
  static void SetImage(lumora::ui::Image* image, std::shared_ptr<lumora::ui::Sprite> sprite);
  static void SetImage(lumora::Node* obj, std::shared_ptr<lumora::ui::Sprite> sprite);
  // `path` names a built-in image or an image file.
  static void SetImage(lumora::ui::Image* image, const std::string& path);
  static std::shared_ptr<lumora::ui::Sprite> GetSprite(
      std::shared_ptr<const lumora::render::Image> texture, std::string name);
  static std::string RemoveSpaceAndSymbol(const std::string& text);
  static std::string SpacesFromCamel(const std::string& text);
  static lumora::ui::Toggle* GetActiveToggle(const lumora::ui::ToggleGroup* group);

  // --- Vectors and positions ---
  static void ScaleAround(lumora::Node* t, float scaleBy, lumora::Vec3 point);
  static lumora::Vec3 PointBetweenTwoVectors(lumora::Vec3 a, lumora::Vec3 b, float distance);
  static lumora::Vec3 getRandomVector3Around(lumora::Vec3 v, float up, float down);
  static lumora::Vec3 ReflectAlongXAxis(lumora::Vec3 p, lumora::Vec3 origin);
  static lumora::Vec3 ReflectAlongYAxis(lumora::Vec3 p, lumora::Vec3 origin);
  static lumora::Vec3 ReflectAlongZAxis(lumora::Vec3 p, lumora::Vec3 origin);
  static void ChangeX(lumora::Node* t, float v);
  static void ChangeY(lumora::Node* t, float v);
  static void ChangeZ(lumora::Node* t, float v);
  static void LocalChangeX(lumora::Node* t, float v);
  static void LocalChangeY(lumora::Node* t, float v);
  static void LocalChangeZ(lumora::Node* t, float v);
  static void AddToX(lumora::Node* t, float v);
  static void AddToY(lumora::Node* t, float v);
  static void AddToZ(lumora::Node* t, float v);
  static float GetXPos(const lumora::Node* t) { return t->Position().x; }
  static float GetYPos(const lumora::Node* t) { return t->Position().y; }
  static float GetZPos(const lumora::Node* t) { return t->Position().z; }
  static float GetXLocalPos(const lumora::Node* t) { return t->LocalPosition().x; }
  static float GetYLocalPos(const lumora::Node* t) { return t->LocalPosition().y; }
  static float GetZLocalPos(const lumora::Node* t) { return t->LocalPosition().z; }

  // --- Bounds and edges ---
  static std::optional<Bounds> RendererBounds(const lumora::Node* t);
  static float GetLeftEdge(const lumora::Node* t);
  static float GetRightEdge(const lumora::Node* t);
  static float GetWorldLeftEdge(const lumora::ui::Camera* camera);
  static float GetWorldRightEdge(const lumora::ui::Camera* camera);
  static float GetWorldTopEdge(const lumora::ui::Camera* camera);
  static float GetWorldBottomEdge(const lumora::ui::Camera* camera);
  static float GetWorldWidth(const lumora::ui::Camera* camera) { return GetWorldRightEdge(camera); }
  static float GetWorldWidth(const lumora::Node* t);
  static float GetWorldHeight(const lumora::Node* t);
  static Bounds GetTotalBounds(const lumora::Node* t);
  static void PutChildInsideParent(lumora::ui::RectTransform* child,
                                   lumora::ui::RectTransform* parent);

  // --- Rectangles ---
  static void SetAnchor(lumora::ui::RectTransform* rect, AnchorPresets preset, float offsetX = 0,
                        float offsetY = 0);
  static void SetPivot(lumora::ui::RectTransform* rect, PivotPresets preset);

  // --- Fields ---
  // T lists its public fields in declaration order as a tuple of (name, member pointer)
  // pairs: `static constexpr auto Fields() { return std::make_tuple(std::pair{"a", &T::a}); }`.
  // Fields equal to their type's default (zero, empty text, null) are dropped.
  template <typename T>
  static std::vector<ValueNamePair> GetValidFields(const T& obj) {
    std::vector<ValueNamePair> kept;
    std::apply([&](const auto&... field) { (Keep(obj, field, kept), ...); }, T::Fields());
    return kept;
  }
  template <typename T>
  static T GetDefault() {
    return T{};
  }

  // Logs only while `debugMode` is on.
  static inline bool debugMode = false;
  static void CustomLog(std::string_view text);

 private:
  template <typename T>
  static void SetActiveOf(T* obj, bool active, const char* what) {
    if (!obj) return;
    if constexpr (std::is_base_of_v<lumora::Node, T>) {
      obj->SetActive(active);
    } else if constexpr (std::is_base_of_v<lumora::Component, T>) {
      if (lumora::Node* n = obj->GetNode()) n->SetActive(active);
    } else {
      lumora::Log::Error(std::string(what) + ": the object must be a UI object or a component");
    }
  }

  template <typename V>
  static bool IsDefault(const V& v) {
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
  static std::string TextOf(const V& v) {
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
  template <typename T, typename Field>
  static void Keep(const T& obj, const Field& field, std::vector<ValueNamePair>& kept) {
    const auto& value = obj.*(field.second);
    if (IsDefault(value)) return;
    kept.push_back({field.first, TextOf(value)});
  }
};

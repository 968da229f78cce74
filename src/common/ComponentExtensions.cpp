#include "common/ComponentExtensions.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/render/BuiltinImages.h"
#include "platform/render/Image.h"

using lumora::Node;
using lumora::Vec2;
using lumora::Vec3;
using lumora::ui::RectTransform;

namespace {

void CollectAll(const Node* n, std::vector<Node*>& out) {
  for (const auto& child : n->Children()) {
    out.push_back(child.get());
    CollectAll(child.get(), out);
  }
}

// The copy's placement after it is made: at the parent's origin, unrotated, unscaled, on
// the parent's layer, active.
Node* Settle(Node* copy, const Node* layerFrom) {
  if (!copy) return nullptr;
  copy->SetLocalPosition({0, 0, 0});
  copy->SetLocalRotation({});
  copy->SetLocalScale(Vec3::One());
  if (layerFrom) copy->SetLayer(layerFrom->Layer());
  copy->SetActive(true);
  if (RectTransform* rt = RectTransform::Find(copy)) {
    // The move to the origin is a move of the rectangle's pivot.
    rt->Sync();
  }
  return copy;
}

float RandomBetween(float lo, float hi) {
  static std::mt19937 engine{std::random_device{}()};
  if (hi < lo) std::swap(lo, hi);
  return std::uniform_real_distribution<float>(lo, std::nextafter(hi, hi + 1))(engine);
}

float RandomNumberAround(float value, float up, float down) {
  float upper = RandomBetween(value, value + up);
  float lower = RandomBetween(value - down, value);
  return RandomBetween(lower, upper);
}

float Reflect(float p, float origin) {
  float d = std::fabs(origin - p);
  return std::fabs(origin + d - p) < 1 ? origin - d : origin + d;
}

}  // namespace

void Bounds::Encapsulate(const Bounds& other) {
  Vec3 lo = Min(), hi = Max(), olo = other.Min(), ohi = other.Max();
  Vec3 mn{std::min(lo.x, olo.x), std::min(lo.y, olo.y), std::min(lo.z, olo.z)};
  Vec3 mx{std::max(hi.x, ohi.x), std::max(hi.y, ohi.y), std::max(hi.z, ohi.z)};
  center = (mn + mx) * 0.5f;
  extents = (mx - mn) * 0.5f;
}

// --- Children ---

std::vector<Node*> ComponentExtensions::GetActiveChilds(const Node* t) {
  std::vector<Node*> out;
  if (!t) return out;
  for (const auto& c : t->Children()) {
    if (c->ActiveSelf()) out.push_back(c.get());
  }
  return out;
}

std::vector<Node*> ComponentExtensions::GetDeactiveChilds(const Node* t) {
  std::vector<Node*> out;
  if (!t) return out;
  for (const auto& c : t->Children()) {
    if (!c->ActiveSelf()) out.push_back(c.get());
  }
  return out;
}

std::vector<Node*> ComponentExtensions::GetFirstLevelChildren(const Node* obj) {
  std::vector<Node*> out;
  if (!obj) return out;
  for (const auto& c : obj->Children())
    out.push_back(c.get());
  return out;
}

std::vector<Node*> ComponentExtensions::GetSecondLevelChildren(const Node* obj) {
  return obj ? GetFirstLevelChildren(obj->Child(1)) : std::vector<Node*>{};
}

std::vector<Node*> ComponentExtensions::GetAllChildren(const Node* obj) {
  std::vector<Node*> out;
  if (obj) CollectAll(obj, out);
  return out;
}

std::vector<Node*> ComponentExtensions::FindGameObjectsInChildren(
    const Node* obj, const std::vector<std::string>& names) {
  std::vector<Node*> found;
  auto all = GetAllChildren(obj);
  for (const std::string& name : names) {
    auto it = std::find_if(all.begin(), all.end(), [&](Node* n) { return n->Name() == name; });
    if (it != all.end()) found.push_back(*it);
  }
  return found;
}

void ComponentExtensions::SetActiveWithChildren(Node* obj, bool state) {
  if (!obj) return;
  obj->SetActive(state);
  for (Node* n : GetAllChildren(obj))
    n->SetActive(state);
}

void ComponentExtensions::ChangeLayersRecursively(Node* obj, std::string_view layerName) {
  if (!obj) return;
  int layer = lumora::LayerFromName(layerName);
  obj->SetLayer(layer);
  for (Node* n : GetAllChildren(obj))
    n->SetLayer(layer);
}

void ComponentExtensions::DestroyChildren(Node* obj) {
  for (Node* n : GetFirstLevelChildren(obj))
    Node::Destroy(n);
}

bool ComponentExtensions::RemoveAndDestroyObject(std::vector<Node*>& list, Node* obj) {
  auto it = std::find(list.begin(), list.end(), obj);
  if (it == list.end()) return false;
  list.erase(it);
  if (obj) Node::Destroy(obj);
  return true;
}

// --- Copies ---

Node* ComponentExtensions::AddChild(Node* parent, std::string_view templateName, bool) {
  return Settle(lumora::Engine::Get().Instantiate(templateName, parent), parent);
}

Node* ComponentExtensions::AddChild(Node* parent, const lumora::TemplateBuilder& builder, bool) {
  if (!builder) return nullptr;
  return Settle(builder(parent), parent);
}

Node* ComponentExtensions::AddSibling(Node* sibling, std::string_view templateName) {
  if (!sibling) return nullptr;
  Node* copy = AddChild(sibling->Parent(), templateName);
  if (copy) copy->SetSiblingIndex(sibling->SiblingIndex() + 1);
  if (copy) copy->SetLayer(sibling->Layer());
  return copy;
}

Node* ComponentExtensions::AddSibling(Node* sibling, const lumora::TemplateBuilder& builder) {
  if (!sibling) return nullptr;
  Node* copy = AddChild(sibling->Parent(), builder);
  if (copy) copy->SetSiblingIndex(sibling->SiblingIndex() + 1);
  if (copy) copy->SetLayer(sibling->Layer());
  return copy;
}

std::vector<Node*> ComponentExtensions::AddChildren(Node* parent,
                                                    const lumora::TemplateBuilder& builder,
                                                    bool keepWorldPlacement, bool active,
                                                    const std::string& name, int count) {
  std::vector<Node*> made;
  for (int i = 0; i < count; ++i) {
    Node* copy = AddChild(parent, builder, keepWorldPlacement);
    if (!copy) continue;
    copy->SetName(name + "_" + std::to_string(i));
    copy->SetActive(active);
    made.push_back(copy);
  }
  return made;
}

// --- Texts and images ---

void ComponentExtensions::SetText(lumora::ui::Text* text, std::string_view value) {
  if (!text) return;
  if (text->GetText() != value) text->SetText(std::string(value));
}

void ComponentExtensions::SetImage(lumora::ui::Image* image,
                                   std::shared_ptr<lumora::ui::Sprite> sprite) {
  if (image) image->sprite = std::move(sprite);
}

void ComponentExtensions::SetImage(Node* obj, std::shared_ptr<lumora::ui::Sprite> sprite) {
  if (obj) SetImage(obj->GetComponent<lumora::ui::Image>(), std::move(sprite));
}

void ComponentExtensions::SetImage(lumora::ui::Image* image, const std::string& path) {
  if (!image) return;
  if (auto builtin = lumora::ui::Sprite::Builtin(path)) {
    image->sprite = builtin;
    return;
  }
  auto loaded = lumora::render::LoadImageFile(path);
  if (!loaded) {
    lumora::Log::Error("Image Not Found at " + path);
    return;
  }
  image->sprite = lumora::ui::Sprite::FromImage(
      std::make_shared<const lumora::render::Image>(std::move(*loaded)), path);
}

std::shared_ptr<lumora::ui::Sprite> ComponentExtensions::GetSprite(
    std::shared_ptr<const lumora::render::Image> texture, std::string name) {
  auto sprite = lumora::ui::Sprite::FromImage(std::move(texture), std::move(name));
  if (sprite) {
    sprite->pivot = {0.5f, 0.5f};
    sprite->border = {};  // the whole texture, stretched as one piece
  }
  return sprite;
}

std::string ComponentExtensions::RemoveSpaceAndSymbol(const std::string& text) {
  if (text.empty()) return text;
  std::string out;
  for (unsigned char c : text) {
    // Bytes of multi-byte UTF-8 characters are kept: letters of other scripts stay.
    if (std::isalnum(c) || c == '_' || c >= 0x80) out.push_back(static_cast<char>(c));
  }
  return out;
}

std::string ComponentExtensions::SpacesFromCamel(const std::string& text) {
  if (text.empty()) return text;
  std::string out;
  out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
  for (size_t i = 1; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    unsigned char prev = static_cast<unsigned char>(text[i - 1]);
    if (std::isupper(c) && !std::isspace(prev)) out.push_back(' ');
    out.push_back(static_cast<char>(c));
  }
  return out;
}

lumora::ui::Toggle* ComponentExtensions::GetActiveToggle(const lumora::ui::ToggleGroup* group) {
  if (!group) return nullptr;
  auto on = group->ActiveToggles();
  return on.empty() ? nullptr : on.front();
}

// --- Vectors and positions ---

void ComponentExtensions::ScaleAround(Node* t, float scaleBy, Vec3 point) {
  if (!t) return;
  Vec3 oldScale = t->LocalScale();
  Vec3 newScale{oldScale.x + scaleBy, oldScale.y + scaleBy, oldScale.z};
  float oldLength = oldScale.Length();
  float ratio = oldLength > 0 ? newScale.Length() / oldLength : 1;
  Vec3 p = t->LocalPosition();
  t->SetLocalScale(newScale);
  t->SetLocalPosition({point.x + (p.x - point.x) * ratio, point.y + (p.y - point.y) * ratio, 0});
}

Vec3 ComponentExtensions::PointBetweenTwoVectors(Vec3 a, Vec3 b, float distance) {
  Vec3 d = b - a;
  float length = d.Length();
  Vec3 dir = length < 1e-5f ? Vec3{} : d / length;
  return a + dir * distance;
}

Vec3 ComponentExtensions::getRandomVector3Around(Vec3 v, float up, float down) {
  return {RandomNumberAround(v.x, up, down), RandomNumberAround(v.y, up, down),
          RandomNumberAround(v.z, up, down)};
}

Vec3 ComponentExtensions::ReflectAlongXAxis(Vec3 p, Vec3 origin) {
  return {Reflect(p.x, origin.x), p.y, p.z};
}
Vec3 ComponentExtensions::ReflectAlongYAxis(Vec3 p, Vec3 origin) {
  return {p.x, Reflect(p.y, origin.y), p.z};
}
Vec3 ComponentExtensions::ReflectAlongZAxis(Vec3 p, Vec3 origin) {
  return {p.x, p.y, Reflect(p.z, origin.z)};
}

#define LUMORA_COORD(Name, getter, setter, axis, expr) \
  void ComponentExtensions::Name(Node* t, float v) {   \
    if (!t) return;                                    \
    Vec3 p = t->getter();                              \
    p.axis = expr;                                     \
    t->setter(p);                                      \
  }
LUMORA_COORD(ChangeX, Position, SetPosition, x, v)
LUMORA_COORD(ChangeY, Position, SetPosition, y, v)
LUMORA_COORD(ChangeZ, Position, SetPosition, z, v)
LUMORA_COORD(LocalChangeX, LocalPosition, SetLocalPosition, x, v)
LUMORA_COORD(LocalChangeY, LocalPosition, SetLocalPosition, y, v)
LUMORA_COORD(LocalChangeZ, LocalPosition, SetLocalPosition, z, v)
LUMORA_COORD(AddToX, Position, SetPosition, x, p.x + v)
LUMORA_COORD(AddToY, Position, SetPosition, y, p.y + v)
LUMORA_COORD(AddToZ, Position, SetPosition, z, p.z + v)
#undef LUMORA_COORD

// --- Bounds ---

std::optional<Bounds> ComponentExtensions::RendererBounds(const Node* t) {
  RectTransform* rt = RectTransform::Find(t);
  if (!rt) return std::nullopt;
  lumora::ui::Graphic* g = rt->GetGraphic();
  if (!g || !g->Enabled()) return std::nullopt;
  lumora::render::RectF r = rt->WorldRect();
  Vec3 centre{r.x + r.width / 2, r.y + r.height / 2, t->Position().z};
  return Bounds{centre, {r.width / 2, r.height / 2, 0}};
}

float ComponentExtensions::GetLeftEdge(const Node* t) {
  auto b = RendererBounds(t);
  return b ? b->center.x - b->extents.x : (t ? t->Position().x : 0);
}

float ComponentExtensions::GetRightEdge(const Node* t) {
  auto b = RendererBounds(t);
  return b ? b->center.x + b->extents.x : (t ? t->Position().x : 0);
}

float ComponentExtensions::GetWorldLeftEdge(const lumora::ui::Camera* c) {
  return c ? c->ViewportToWorldPoint({0, 0}).x : 0;
}
float ComponentExtensions::GetWorldRightEdge(const lumora::ui::Camera* c) {
  return c ? c->ViewportToWorldPoint({1, 1}).x : 0;
}
float ComponentExtensions::GetWorldTopEdge(const lumora::ui::Camera* c) {
  return c ? c->ViewportToWorldPoint({1, 1}).y : 0;
}
float ComponentExtensions::GetWorldBottomEdge(const lumora::ui::Camera* c) {
  return c ? c->ViewportToWorldPoint({0, 0}).y : 0;
}

float ComponentExtensions::GetWorldWidth(const Node* t) {
  auto b = RendererBounds(t);
  return b ? b->extents.x * 2 : 0;
}

float ComponentExtensions::GetWorldHeight(const Node* t) {
  auto b = RendererBounds(t);
  return b ? b->extents.y * 2 : 0;
}

Bounds ComponentExtensions::GetTotalBounds(const Node* t) {
  if (!t) return {};
  constexpr float kZeroExtents = 9.9999994e-11f;
  auto own = RendererBounds(t);
  Bounds box = own && own->extents.SqrLength() >= kZeroExtents ? *own : Bounds{t->Position(), {}};
  for (const auto& child : t->Children()) {
    if (auto cb = RendererBounds(child.get()); cb && cb->extents.SqrLength() >= kZeroExtents) {
      box.Encapsulate(*cb);
    }
    box.Encapsulate(GetTotalBounds(child.get()));
  }
  return box;
}

void ComponentExtensions::PutChildInsideParent(RectTransform* child, RectTransform* parent) {
  if (!child || !parent) return;
  lumora::render::RectF c = child->WorldRect(), p = parent->WorldRect();
  if (c.x >= p.x && c.y >= p.y && c.XMax() <= p.XMax() && c.YMax() <= p.YMax()) return;
  // NOTE: the shift is the signed distance to the parent's edge, which is what the
  // difference of magnitudes amounts to when the parent straddles the world origin; with
  // screen coordinates (all positive) the magnitudes would push the child the wrong way.
  auto shift = [](float cMin, float cMax, float pMin, float pMax) {
    if (cMin < pMin) return pMin - cMin;
    if (cMax > pMax) return pMax - cMax;
    return 0.f;
  };
  Vec2 world{shift(c.x, c.XMax(), p.x, p.XMax()), shift(c.y, c.YMax(), p.y, p.YMax())};
  // World units to the units of the child's local position.
  Vec3 scale = child->GetNode()->Parent() ? child->GetNode()->Parent()->LossyScale() : Vec3::One();
  Vec3 local = child->GetNode()->LocalPosition();
  local.x += scale.x != 0 ? world.x / scale.x : world.x;
  local.y += scale.y != 0 ? world.y / scale.y : world.y;
  child->GetNode()->SetLocalPosition(local);
}

// --- Rectangles ---

void ComponentExtensions::SetAnchor(RectTransform* rect, AnchorPresets preset, float offsetX,
                                    float offsetY) {
  if (!rect) return;
  rect->SetAnchoredPosition({offsetX, offsetY});
  struct Anchors {
    Vec2 min, max;
  };
  static constexpr Anchors kTable[] = {
      {{0, 1}, {0, 1}},
      {{0.5f, 1}, {0.5f, 1}},
      {{1, 1}, {1, 1}},
      {{0, 0.5f}, {0, 0.5f}},
      {{0.5f, 0.5f}, {0.5f, 0.5f}},
      {{1, 0.5f}, {1, 0.5f}},
      {{0, 0}, {0, 0}},
      {{0.5f, 0}, {0.5f, 0}},
      {{1, 0}, {1, 0}},
      {{0, 0}, {0, 0}},  // BottomStretch: the anchors stay as they are
      {{0, 0}, {0, 1}},
      {{1, 0}, {1, 1}},
      {{0.5f, 0}, {0.5f, 1}},
      {{0, 1}, {1, 1}},
      {{0, 0.5f}, {1, 0.5f}},
      {{0, 0}, {1, 0}},
      {{0, 0}, {1, 1}},
  };
  if (preset == AnchorPresets::BottomStretch) return;
  int i = static_cast<int>(preset);
  if (i < 0 || i >= static_cast<int>(std::size(kTable))) return;
  rect->SetAnchors(kTable[i].min, kTable[i].max);
}

void ComponentExtensions::SetPivot(RectTransform* rect, PivotPresets preset) {
  if (!rect) return;
  static constexpr Vec2 kPivots[] = {{0, 1},    {0.5f, 1}, {1, 1},    {0, 0.5f}, {0.5f, 0.5f},
                                     {1, 0.5f}, {0, 0},    {0.5f, 0}, {1, 0}};
  int i = static_cast<int>(preset);
  if (i < 0 || i >= static_cast<int>(std::size(kPivots))) return;
  rect->SetPivot(kPivots[i]);
}

void ComponentExtensions::CustomLog(std::string_view text) {
  if (debugMode) lumora::Log::Info(text);
}

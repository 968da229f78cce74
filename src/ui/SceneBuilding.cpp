/*
 * Creates nodes or attaches UI components to them, and returns raw pointers so that the caller can
 * go on setting them up. Centred and Stretch only choose anchors and sizes and pass them to Rect,
 * which sets the geometry in one place.
 */
#include "ui/SceneBuilding.h"

#include "platform/ui/Canvas.h"

namespace scenes::build {

namespace ui = lumora::ui;

Node* Rect(const char* name, Node* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size,
           Vec2 pivot) {
  Node* node = Node::Create(name, parent);
  ui::RectTransform::Of(node)->SetGeometry({anchorMin, anchorMax, pivot, position, size});
  return node;
}

Node* Centred(const char* name, Node* parent, Vec2 position, Vec2 size) {
  return Rect(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}

Node* Stretch(const char* name, Node* parent, float inset) {
  // With the anchors on the parent's corners, size is relative to the parent's: an inset of 10
  // gives -20 on each axis, which the centred pivot splits into 10 per side.
  return Rect(name, parent, {0, 0}, {1, 1}, {}, {-2 * inset, -2 * inset});
}

Node* Canvas(const char* name, int sortingOrder) {
  Node* node = Node::Create(name);
  node->AddComponent<ui::Canvas>()->SetSortingOrder(sortingOrder);
  node->AddComponent<ui::CanvasScaler>();
  return node;
}

ui::Image* AddImage(Node* node, const char* sprite, Color color) {
  auto* image = node->AddComponent<ui::Image>();
  image->sprite = ui::Sprite::Builtin(sprite);
  image->color = color;
  return image;
}

ui::Text* AddText(Node* node, const std::string& text, int size, Color color) {
  auto* t = node->AddComponent<ui::Text>();
  t->SetText(text);
  t->fontSize = size;
  t->color = color;
  t->fontStyle = lumora::render::FontStyle::Bold;
  return t;
}

}  // namespace scenes::build

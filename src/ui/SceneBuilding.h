// Small helpers the scene and template builders share: rectangles, canvases, images and
// texts in the app's look.
#pragma once

#include <string>

#include "platform/runtime/Node.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace scenes::build {

using lumora::Color;
using lumora::Node;
using lumora::Vec2;

Node* Rect(const char* name, Node* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 position, Vec2 size,
           Vec2 pivot = {0.5f, 0.5f});
Node* Centred(const char* name, Node* parent, Vec2 position, Vec2 size);
// Fills the parent, inset by `inset` on every side.
Node* Stretch(const char* name, Node* parent, float inset = 0);
Node* Canvas(const char* name, int sortingOrder = 0);
lumora::ui::Image* AddImage(Node* node, const char* sprite, Color color);
lumora::ui::Text* AddText(Node* node, const std::string& text, int size, Color color);

}  // namespace scenes::build

// The UI framework's templates, built in code: "PopUpBox" (the dialog), "Toast",
// "UISceneLoader" (the loading screen) and "ToastPopup" (a scene's message strip and
// information panel). Bright, rounded shapes from the built-in images, texts in the app's
// font, and touch targets of at least kMinTouchTarget reference pixels.
#pragma once

#include <string>

#include "platform/render/Geometry.h"
#include "platform/runtime/Engine.h"

namespace ui_style {

constexpr float kMinTouchTarget = 96;

constexpr lumora::Color kWhite{1, 1, 1, 1};
constexpr lumora::Color kDim = lumora::render::Rgb8(20, 16, 48, 150);
constexpr lumora::Color kFrameBorder = lumora::render::Rgb8(255, 202, 40);
constexpr lumora::Color kFrame = lumora::render::Rgb8(124, 77, 255);
constexpr lumora::Color kYes = lumora::render::Rgb8(67, 189, 92);
constexpr lumora::Color kNo = lumora::render::Rgb8(255, 94, 98);
constexpr lumora::Color kClose = lumora::render::Rgb8(255, 152, 0);
constexpr lumora::Color kToast = lumora::render::Rgb8(38, 50, 120, 235);
constexpr lumora::Color kStrip = lumora::render::Rgb8(255, 112, 67);
constexpr lumora::Color kGlow = lumora::render::Rgb8(255, 255, 255, 90);
constexpr lumora::Color kTitle = lumora::render::Rgb8(63, 46, 140);
constexpr lumora::Color kBadge = lumora::render::Rgb8(255, 213, 79);
// Under the dialog (1001) and the toast (1005), above every scene's own canvases.
constexpr int kLoaderSortingOrder = 999;

}  // namespace ui_style

// Registers the templates on `engine`; templates already registered are left alone.
void EnsureUiTemplates(lumora::Engine& engine);

// The parents' corner's pictures, drawn in code as white shapes to tint: a gear (settings),
// a door with an arrow (exit), a grid of apps (more apps), a check mark (offline videos on
// the device), and the frames of the ring that fills while a hold button is held.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/render/Image.h"
#include "platform/ui/Graphic.h"

namespace scenes {

inline constexpr const char* kGearIcon = "icon_gear";
inline constexpr const char* kDoorIcon = "icon_door";
inline constexpr const char* kAppsIcon = "icon_apps";
inline constexpr const char* kTickIcon = "icon_tick";
inline constexpr int kHoldRingFrames = 25;

lumora::render::Image MakeGearIcon(int size);
lumora::render::Image MakeDoorIcon(int size);
lumora::render::Image MakeAppsIcon(int size);
// A check mark: on the device, done.
lumora::render::Image MakeTickIcon(int size);
// A thick ring drawn clockwise from the top over `fill` (0..1) of its turn.
lumora::render::Image MakeHoldArc(int size, float fill);

// Registers the icons and the ring frames ("hold_ring_00".."hold_ring_24") with the
// built-in images (once).
void RegisterParentIcons();
// The ring frames, empty to full.
std::vector<std::shared_ptr<lumora::ui::Sprite>> HoldRingSprites();

}  // namespace scenes

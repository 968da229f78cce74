// NodePaths: the names the scene builders give the nodes that scripts, tests and tools
// find by path, and those paths (node names joined by '/', from a root node). The builders
// name their nodes from here and every path is checked at compile time against the names,
// so a renamed node takes its path with it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace node_paths {

// --- Names ---

// The video scene.
inline constexpr const char* kVideoCanvas = "VideoCanvas";
// Six paths below run through this name, so changing its text fails six asserts until those paths
// are edited to match.
inline constexpr const char* kTopBar = "TopBar";
// The node itself is called Left; the settings, exit and more-app button paths pass through it.
inline constexpr const char* kHoldSlot = "Left";  // the parents' hold buttons
inline constexpr const char* kHeart = "Heart";
inline constexpr const char* kIcons = "Icons";
// Parent of the gallery, the video panel and the video grid, and so part of six paths.
inline constexpr const char* kVideoSystem = "VideoSystem";
inline constexpr const char* kGallery = "Gallery";
// Used by both the gallery and the grid's list, so a change here affects two paths.
inline constexpr const char* kContent = "Content";  // a scroll view's content
inline constexpr const char* kVideoPanel = "VideoPanel";
inline constexpr const char* kVideoGrid = "VideoGrid";
inline constexpr const char* kBar = "Bar";
inline constexpr const char* kTabs = "Tabs";
inline constexpr const char* kList = "List";
// The parents' corner.
inline constexpr const char* kParentCanvas = "ParentCanvas";
inline constexpr const char* kSettingsButton = "SettingsButton";
inline constexpr const char* kExitButton = "ExitButton";
inline constexpr const char* kMoreAppButton = "MoreAppButton";
inline constexpr const char* kSettingsPopup = "SettingsPopup";
// Used under the settings popup, the parent gate and the offline page; the profiles button path
// passes through it as well.
inline constexpr const char* kCard = "Card";  // a popup's or page's card
inline constexpr const char* kParentGate = "ParentGate";
inline constexpr const char* kOfflinePage = "OfflineVideosPage";
inline constexpr const char* kProfilesPage = "ProfilesPage";
// The text differs from the constant's name: the node to look for is ChildrenButton.
inline constexpr const char* kProfilesButton = "ChildrenButton";  // on the settings card
// The break.
inline constexpr const char* kBreakCanvas = "BreakCanvas";
inline constexpr const char* kBreakScreen = "BreakScreen";

// --- Paths ---

inline constexpr const char* kTopBarPath = "VideoCanvas/TopBar";
// Each path is a full literal, not assembled from the names. Changing a name alone therefore stops
// the build at the asserts that use it, and the literals have to be changed by hand.
inline constexpr const char* kHeartPath = "VideoCanvas/TopBar/Heart";
inline constexpr const char* kIconsPath = "VideoCanvas/TopBar/Icons";
inline constexpr const char* kSettingsButtonPath = "VideoCanvas/TopBar/Left/SettingsButton";
inline constexpr const char* kExitButtonPath = "VideoCanvas/TopBar/Left/ExitButton";
inline constexpr const char* kMoreAppButtonPath = "VideoCanvas/TopBar/Left/MoreAppButton";
inline constexpr const char* kGalleryPath = "VideoCanvas/VideoSystem/Gallery";
inline constexpr const char* kGalleryContentPath = "VideoCanvas/VideoSystem/Gallery/Content";
inline constexpr const char* kVideoPanelPath = "VideoCanvas/VideoSystem/VideoPanel";
inline constexpr const char* kVideoGridPath = "VideoCanvas/VideoSystem/VideoGrid";
// Ends at the list's Content child, not at the List node itself.
inline constexpr const char* kVideoGridListPath = "VideoCanvas/VideoSystem/VideoGrid/List/Content";
inline constexpr const char* kVideoGridTabsPath = "VideoCanvas/VideoSystem/VideoGrid/Bar/Tabs";
inline constexpr const char* kSettingsPopupPath = "ParentCanvas/SettingsPopup";
inline constexpr const char* kSettingsCardPath = "ParentCanvas/SettingsPopup/Card";
inline constexpr const char* kParentGatePath = "ParentCanvas/ParentGate";
inline constexpr const char* kParentGateCardPath = "ParentCanvas/ParentGate/Card";
inline constexpr const char* kOfflinePagePath = "ParentCanvas/OfflineVideosPage";
inline constexpr const char* kOfflineCardPath = "ParentCanvas/OfflineVideosPage/Card";
inline constexpr const char* kProfilesPagePath = "ParentCanvas/ProfilesPage";
// The button lies inside the settings card, while the page at kProfilesPagePath is a direct child
// of ParentCanvas.
inline constexpr const char* kProfilesButtonPath = "ParentCanvas/SettingsPopup/Card/ChildrenButton";
inline constexpr const char* kBreakScreenPath = "BreakCanvas/BreakScreen";

// Whether `path` is `names` joined by '/'.
consteval bool Joins(std::string_view path, std::initializer_list<std::string_view> names) {
  // A std::string works here because it is created and destroyed within the compile-time
  // evaluation; only the bool leaves it.
  std::string joined;
  for (std::string_view name : names) {
    // The first name gets no slash: VideoCanvas and TopBar give "VideoCanvas", then
    // "VideoCanvas/", then "VideoCanvas/TopBar".
    if (!joined.empty()) joined += '/';
    joined += name;
  }
  // The whole text must be equal, including case, so a leading or trailing slash in the path
  // fails.
  return joined == path;
}

// The asserts compare text only and know nothing of the parent a builder really gives a node.
// Moving a node to another parent therefore needs both its path and its name list edited. A new
// path is checked only once it has an assert of its own.
static_assert(Joins(kTopBarPath, {kVideoCanvas, kTopBar}));
static_assert(Joins(kHeartPath, {kVideoCanvas, kTopBar, kHeart}));
static_assert(Joins(kIconsPath, {kVideoCanvas, kTopBar, kIcons}));
static_assert(Joins(kSettingsButtonPath, {kVideoCanvas, kTopBar, kHoldSlot, kSettingsButton}));
static_assert(Joins(kExitButtonPath, {kVideoCanvas, kTopBar, kHoldSlot, kExitButton}));
static_assert(Joins(kMoreAppButtonPath, {kVideoCanvas, kTopBar, kHoldSlot, kMoreAppButton}));
static_assert(Joins(kGalleryPath, {kVideoCanvas, kVideoSystem, kGallery}));
static_assert(Joins(kGalleryContentPath, {kVideoCanvas, kVideoSystem, kGallery, kContent}));
static_assert(Joins(kVideoPanelPath, {kVideoCanvas, kVideoSystem, kVideoPanel}));
static_assert(Joins(kVideoGridPath, {kVideoCanvas, kVideoSystem, kVideoGrid}));
static_assert(Joins(kVideoGridListPath, {kVideoCanvas, kVideoSystem, kVideoGrid, kList, kContent}));
// The list must name every node on the way: without kBar the joined text would end in
// VideoGrid/Tabs and the build would stop.
static_assert(Joins(kVideoGridTabsPath, {kVideoCanvas, kVideoSystem, kVideoGrid, kBar, kTabs}));
static_assert(Joins(kSettingsPopupPath, {kParentCanvas, kSettingsPopup}));
static_assert(Joins(kSettingsCardPath, {kParentCanvas, kSettingsPopup, kCard}));
static_assert(Joins(kParentGatePath, {kParentCanvas, kParentGate}));
static_assert(Joins(kParentGateCardPath, {kParentCanvas, kParentGate, kCard}));
static_assert(Joins(kOfflinePagePath, {kParentCanvas, kOfflinePage}));
static_assert(Joins(kOfflineCardPath, {kParentCanvas, kOfflinePage, kCard}));
static_assert(Joins(kProfilesPagePath, {kParentCanvas, kProfilesPage}));
static_assert(Joins(kProfilesButtonPath, {kParentCanvas, kSettingsPopup, kCard, kProfilesButton}));
static_assert(Joins(kBreakScreenPath, {kBreakCanvas, kBreakScreen}));

}  // namespace node_paths

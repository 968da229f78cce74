// The parents' corner of the video scene, built in code: the three hold buttons (settings,
// exit, more apps), the more-apps icon with its sliding list, the settings popup, the
// rate-us and cross-promotion panels, the hold message and the PopupManager. The popups and
// panels sit on their own canvas above the scene's (so the timed panels also draw above the
// video panel while it leaves) and below the loading screen.
//
// What the corner needs from the rest of the app it reaches through its Host, which the
// video scene implements.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "audio/AudioComponentData.h"
#include "platform/runtime/Node.h"
#include "platform/runtime/Object.h"
#include "promotion/Connectivity.h"
#include "promotion/HoldButtonHandler.h"
#include "promotion/LinkOpener.h"
#include "promotion/Popup.h"
#include "promotion/PopupManager.h"

class SettingsButtonHandler;
class ExitButtonHandler;
class MoreAppButtonHandler;
class JsonManager;
class PromoIconManger;
namespace lumora::ui {
class Button;
}

namespace scenes {

class ParentGateView;
class ParentPass;

inline constexpr int kParentSortingOrder = 50;
// The settings popup's card and its rows (centre heights, reference pixels): the links out,
// the content row (more apps, erase downloads, the storage used below it), the screen-time
// row, and the last row (offline videos on the left, quit on the right).
inline constexpr lumora::Vec2 kSettingsCardSize{1400, 960};
inline constexpr float kSettingsRowLinks = 250;
inline constexpr float kSettingsRowContent = 90;
inline constexpr float kSettingsRowScreenTime = -120;
inline constexpr float kSettingsRowLast = -320;
// The round hold buttons' size, in reference pixels; the scene's slot holds three in a row.
inline constexpr float kHoldButtonSize = 120;

// What the corner reaches of the scene around it: the connectivity check (the promotion),
// the open video and the category scroller (the hold buttons), erasing the downloaded
// videos (the settings popup). The corner's components share the one host.
class ParentAreaHost : public promotion::Connectivity,
                       public HoldButtonHandler::Host,
                       public Popup::Host {};

struct ParentArea {
  lumora::Ref<lumora::Node> canvas;
  lumora::Ref<SettingsButtonHandler> settings;
  lumora::Ref<ExitButtonHandler> exit;
  lumora::Ref<MoreAppButtonHandler> moreApps;
  lumora::Ref<lumora::Node> moreAppsButton;  // the icon's button (JsonManager)
  lumora::Ref<JsonManager> promotion;
  lumora::Ref<PromoIconManger> icon;
  lumora::Ref<Popup> settingsPopup;
  lumora::Ref<PopupManager> popups;
  lumora::Ref<lumora::Node> holdMessage;
  lumora::Ref<ParentGateView> gate;
  // The settings card's pass: every control of the card, and of the pages it opens, acts
  // through it, so that one passed gate serves until the card closes.
  lumora::Ref<ParentPass> pass;
  // The more-apps tile at the top right: it opens its sheet only after the gate.
  lumora::Ref<lumora::ui::Button> moreAppsTile;
  // "Ask a parent, then do this": shows the parent gate and runs `onPassed` once a grown-up
  // has passed it (never when the gate is closed or failed).
  std::function<void(std::function<void()> onPassed)> askParent;
  // Every link that leaves the app: the gate, then the system's opener.
  promotion::LinkOut openLinkOut;
};

// Builds the hold buttons into `holdSlot` (a row, left to right), the more-apps icon into
// `iconSlot` and the rest on a canvas of its own; `sounds` is the sound list with "OnClick".
ParentArea BuildParentArea(lumora::Node* holdSlot, lumora::Node* iconSlot,
                           std::shared_ptr<ParentAreaHost> host,
                           std::shared_ptr<AudioComponentData> sounds);

// The return from a video (the video panel's back): at most one timed panel, rate-us first.
void OfferTimedPanel();
// The same return: the more-apps icon's slot shows again when online, and the promotion
// loads when it has not yet in this scene (an offline start, a failed fetch).
void ShowMoreAppsWhenOnline(lumora::Node* moreAppsSlot, promotion::Connectivity& connectivity);

// The top level's back warning on the exit hold's message: its text says to press back
// again while `shown`, and goes back to the hold's own text when hidden.
void ShowBackAgainMessage(lumora::Node* message, bool shown);

// The corner's look, for the parents' other pages: a pill button with a label, the round
// close button and a bordered card, centred at `position` in `parent`.
lumora::ui::Button* ParentPillButton(const std::string& name, lumora::Node* parent,
                                     lumora::Vec2 position, lumora::Vec2 size, lumora::Color color,
                                     const std::string& text, std::function<void()> action);
lumora::ui::Button* ParentCloseButton(lumora::Node* parent, lumora::Vec2 position,
                                      std::function<void()> action);
lumora::Node* ParentCard(const std::string& name, lumora::Node* parent, lumora::Vec2 size);

// The more-apps list's entry template (the nodes' names are in ui/NodePaths.h).
inline constexpr const char* kMoreAppsItemTemplate = "MoreAppsItem";

}  // namespace scenes

// The promotion link of a push message waits for a grown-up: the message came from outside
// and no adult has seen it, so nothing opens it at once. While a link waits, a small badge
// shows on the parents' settings button; a tap on it asks the parent gate, and passing the
// gate opens the link. Only the latest link waits; it is kept for the run, not on disk.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Node.h"
#include "platform/runtime/Object.h"

namespace scenes {

// Keeps `url` until the gate is passed for it (a later link replaces it).
void KeepPushLink(const std::string& url);
const std::string& PendingPushLink();

using AskParent = std::function<void(std::function<void()> onPassed)>;

// On a holder over the button: shows Badge while a link waits.
class PushLinkBadge : public lumora::Component {
 public:
  lumora::Ref<lumora::Node> Badge;
  AskParent askParent;

  // The badge's tap: the gate, then the link that waits now.
  void OnTap();

 protected:
  void OnUpdate() override;
};

// Builds the holder and its badge over the top-right corner of `button`.
PushLinkBadge* BuildPushLinkBadge(lumora::Node* button, AskParent askParent);

inline constexpr const char* kPushLinkBadgeName = "PushLinkBadge";

}  // namespace scenes

/*
 * Stores the switch in a plain bool, with no locking or change notification.
 */
#include "platform/runtime/Motion.h"

namespace lumora::motion {
namespace {

bool gReduced = false;

}  // namespace

bool Reduced() {
  return gReduced;
}

void SetReduced(bool reduced) {
  gReduced = reduced;
}

}  // namespace lumora::motion

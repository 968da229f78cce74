/*
 * Reads the address only when the hold completes, so the value current then is used.
 */
#include "promotion/MoreAppButtonHandler.h"

#include "promotion/LinkOpener.h"
#include "services/NewRemoteServices.h"

void MoreAppButtonHandler::OnHoldComplete() {
  promotion::LeaveApp(openLink, NewRemoteServices::MORE_APPS_URL);
}

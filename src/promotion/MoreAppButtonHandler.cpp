#include "promotion/MoreAppButtonHandler.h"

#include "promotion/LinkOpener.h"
#include "startup/NewRemoteServices.h"

void MoreAppButtonHandler::OnHoldComplete() {
  promotion::OpenLink(NewRemoteServices::MORE_APPS_URL);
}

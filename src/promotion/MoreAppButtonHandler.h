// MoreAppButtonHandler: the hold button that opens the maker's page of apps (MORE_APPS_URL).
#pragma once

#include "promotion/HoldButtonHandler.h"
#include "promotion/LinkOpener.h"

class MoreAppButtonHandler : public HoldButtonHandler {
 public:
  using HoldButtonHandler::HoldButtonHandler;

  // Where the page goes once held: the parent gate, then the system. Empty: nothing opens.
  promotion::LinkOut openLink;

 protected:
  void OnHoldComplete() override;
};

// MoreAppButtonHandler: the hold button that opens the maker's page of apps (MORE_APPS_URL).
#pragma once

#include "promotion/HoldButtonHandler.h"

class MoreAppButtonHandler : public HoldButtonHandler {
 protected:
  void OnHoldComplete() override;
};

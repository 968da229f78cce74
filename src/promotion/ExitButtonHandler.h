// ExitButtonHandler: the hold button that quits the app.
#pragma once

#include "promotion/HoldButtonHandler.h"

class ExitButtonHandler : public HoldButtonHandler {
 public:
  using HoldButtonHandler::HoldButtonHandler;

 protected:
  void OnHoldComplete() override;
};

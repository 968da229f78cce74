/*
 * Ends the app once the base class's hold has run out.
 */
#include "promotion/ExitButtonHandler.h"

#include "platform/core/Log.h"
#include "platform/services/system/SystemActions.h"

void ExitButtonHandler::OnHoldComplete() {
  lumora::Log::Info("Quit by the exit button's hold");
  lumora::system::Quit();
}

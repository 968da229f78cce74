/*
 * Quits the app once the inherited hold has run its full time.
 */
#include "promotion/ExitButtonHandler.h"

#include "platform/services/system/SystemActions.h"

void ExitButtonHandler::OnHoldComplete() {
  lumora::system::Quit();
}

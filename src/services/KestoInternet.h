// KestoInternet: can the device reach the internet right now? Every read of Status()
// makes one blocking request to INTERNET_CHECK_URL (no background polling) and tells the
// subscribers of onStatusChanged when the answer differs from the last one reported.
// Main thread only; persistent for the whole run.
#pragma once

#include <string>

#include "common/GenericDontDestroyOnLoad.h"
#include "platform/runtime/Event.h"

class KestoInternet : public GenericDontDestroyOnLoad<KestoInternet> {
 public:
  // Subscribers to status changes; the argument is the new status, true meaning online.
  lumora::Event<bool> onStatusChanged;
  // The status last reported to the subscribers.
  bool lastUnchangedStatus = false;
  // The result of the last check.
  bool currentInternetConnection = false;

  // Checks now (blocking for one request) and returns true when online; handlers of
  // onStatusChanged run inside this call when the answer changed.
  bool Status();
  // The raw check: a GET of the check address that stops at the response headers. Every
  // failure (transport, HTTP status >= 400, a bad address) means offline, and its reason
  // is logged as a warning (once while it stays the same).
  bool CheckInternet();

 private:
  std::string lastOfflineReason_;
};

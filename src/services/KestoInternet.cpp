/*
 * Answers whether the device is online by a blocking request. Status() runs CheckInternet() and
 * raises the event only on a change, while CheckInternet() alone never notifies.
 */
#include "services/KestoInternet.h"

#include "platform/core/Log.h"
#include "platform/services/http/HttpClient.h"
#include "services/NewRemoteServices.h"

bool KestoInternet::CheckInternet() {
  const std::string& url = NewRemoteServices::INTERNET_CHECK_URL;
  const auto answer = lumora::HttpClient::CheckSync(url);
  currentInternetConnection = answer.ok();
  if (currentInternetConnection) {
    lastOfflineReason_.clear();
    return true;
  }
  std::string reason = "the connectivity check of \"" + url + "\" failed: " + answer.message();
  if (reason != lastOfflineReason_) {
    lumora::Log::Warning("Offline: " + reason);
    lastOfflineReason_ = std::move(reason);
  }
  return false;
}

bool KestoInternet::Status() {
  CheckInternet();
  if (currentInternetConnection == lastUnchangedStatus) return currentInternetConnection;
  // Stored before the event, so a handler that calls Status() and gets the same answer does not
  // raise it again.
  lastUnchangedStatus = currentInternetConnection;
  onStatusChanged.Invoke(currentInternetConnection);
  return currentInternetConnection;
}

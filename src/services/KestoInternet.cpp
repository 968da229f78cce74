#include "services/KestoInternet.h"

#include "platform/services/http/HttpClient.h"
#include "services/NewRemoteServices.h"

bool KestoInternet::CheckInternet() {
  const auto answer = lumora::HttpClient::CheckSync(NewRemoteServices::INTERNET_CHECK_URL);
  currentInternetConnection = answer.ok();
  return currentInternetConnection;
}

bool KestoInternet::Status() {
  CheckInternet();
  if (currentInternetConnection == lastUnchangedStatus) return currentInternetConnection;
  lastUnchangedStatus = currentInternetConnection;
  onStatusChanged.Invoke(currentInternetConnection);
  return currentInternetConnection;
}

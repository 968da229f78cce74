/*
 * Reports a refused or failed open as a logged error and a false result, and logs a link that has
 * no action to take it.
 */
#include "promotion/LinkOpener.h"

#include "platform/core/Log.h"
#include "platform/services/system/SystemActions.h"

namespace promotion {

bool OpenLink(const std::string& url) {
  if (auto opened = lumora::system::OpenUrl(url); !opened) {
    lumora::Log::Error(opened.message());
    return false;
  }
  return true;
}

void LeaveApp(const LinkOut& out, const std::string& url) {
  if (!out) {
    lumora::Log::Error("No parent gate for '" + url + "': not opened");
    return;
  }
  out(url);
}

}  // namespace promotion

// Opening a page outside the app. Every link the parents' corner opens — remote settings,
// the promotion document — goes through the system action, whose scheme filter lets only
// http, https and the store schemes out; anything else is refused and logged here.
#pragma once

#include <string>

namespace promotion {

// True when the page was handed to the system.
bool OpenLink(const std::string& url);

}  // namespace promotion

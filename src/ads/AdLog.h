// The ad code's tagged log lines and its connectivity gate, in one place for the scheduler
// and its front. Lines go through the start-up's ad logger when it exists, with the same
// tag otherwise. Main thread only.
#pragma once

#include <string>

namespace Assets::KestoAds {

void AdLog(const std::string& text);
void AdLogError(const std::string& text);
// Whether the device is online now (one blocking connectivity check).
bool IsOnline();

}  // namespace Assets::KestoAds

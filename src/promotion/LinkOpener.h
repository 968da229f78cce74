// Opening a page outside the app. Every link the parents' corner opens — remote settings,
// the promotion document, push messages — goes through the system action, whose scheme
// filter lets only http, https and the store schemes out; anything else is refused and
// logged here.
//
// No component opens a page by itself: each holds a LinkOut, the action the scene wires to
// the parent gate, which calls OpenLink only once a grown-up has passed it.
#pragma once

#include <functional>
#include <string>

namespace promotion {

using LinkOut = std::function<void(const std::string& url)>;

// True when the page was handed to the system.
bool OpenLink(const std::string& url);

// Hands `url` to `out`. Without an action nothing is opened: a link never leaves unasked.
void LeaveApp(const LinkOut& out, const std::string& url);

}  // namespace promotion

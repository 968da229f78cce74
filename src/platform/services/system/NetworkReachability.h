// Network reachability: whether the operating system reports a way out, that is, an
// interface other than loopback that is up and running with an address. It is cheap and
// never touches the network; it is not the connectivity check (HttpClient::CheckSync),
// which makes a real request.
//
// The setting NETWORK_REACHABILITY forces the answer for tests and demos: "auto" asks the
// system, "reachable" and "unreachable" answer so without asking. Thread: any.
#pragma once

namespace lumora::system {

enum class Reachability { NotReachable, Reachable };

Reachability NetworkReachability();
// What the system alone says, ignoring the setting.
Reachability SystemReachability();

}  // namespace lumora::system

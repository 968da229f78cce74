/*
 * Answers reachability from the setting when it forces a value, otherwise by scanning the
 * interface list from getifaddrs.
 */
#include "platform/services/system/NetworkReachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include "platform/services/settings/Settings.h"

namespace lumora::system {

Reachability SystemReachability() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return Reachability::NotReachable;
  bool up = false;
  // Stops at the first match, since one usable interface is enough.
  for (ifaddrs* it = list; it && !up; it = it->ifa_next) {
    // The address may be null for an interface, so test it before reading the family.
    if (!it->ifa_addr) continue;
    const int family = it->ifa_addr->sa_family;
    if (family != AF_INET && family != AF_INET6) continue;
    const unsigned flags = it->ifa_flags;
    up = (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return up ? Reachability::Reachable : Reachability::NotReachable;
}

Reachability NetworkReachability() {
  const std::string forced = Settings::Global().GetString(setting::kNetworkReachability);
  if (forced == "reachable") return Reachability::Reachable;
  if (forced == "unreachable") return Reachability::NotReachable;
  // Any other value, including an empty string, falls through to the system's answer.
  return SystemReachability();
}

}  // namespace lumora::system

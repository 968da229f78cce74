// RemoteToggles: the start-up hook for remotely switched features. No feature of the app
// is switched this way yet, so initialising it sets nothing up.
#pragma once

struct RemoteToggles {
  static void Initialize() {}
};

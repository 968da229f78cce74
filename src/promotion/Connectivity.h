// Connectivity: whether the device can reach the internet right now, asked by the
// promotion before it fetches or shows anything. The video scene gives the one it owns to
// every promotion component at construction; a test gives its own. Main thread only.
#pragma once

namespace promotion {

class Connectivity {
 public:
  virtual ~Connectivity() = default;
  virtual bool IsOnline() = 0;
};

}  // namespace promotion

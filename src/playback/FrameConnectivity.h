// FrameConnectivity: one connectivity reading per frame. Each read of the connectivity
// monitor blocks for one request; the items built in one pass (and everything else asking
// in the same frame) share the first reading of that frame. Main thread only.
#pragma once

namespace FrameConnectivity {

// The monitor's status, checked at most once per frame.
bool Online();

}  // namespace FrameConnectivity

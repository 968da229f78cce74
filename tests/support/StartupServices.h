// Puts the start-up's process-wide services back to their state at launch (cloud services
// not ready, platform services and sign-in reset, crash keys cleared, main-thread queue
// empty), so that a test can run one launch after another in one process.
#pragma once

namespace lumora::test {

void ResetStartupServices();

}  // namespace lumora::test

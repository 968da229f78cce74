/*
 * Clears a static flag and the state of four process-wide singletons, so work one launch left on
 * the main-thread queue does not run in the next.
 */
#include "support/StartupServices.h"

#include "platform/services/cloud/CrashReporter.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/services/remoteconfig/PlatformServices.h"
#include "startup/TheAllMotherOfInit.h"

namespace lumora::test {

void ResetStartupServices() {
  Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized = false;
  PlatformServices::Shared().Reset();
  Authentication::Shared().Reset();
  cloud::CrashReporter::Shared().Clear();
  MainThreadQueue::Shared().Clear();
}

}  // namespace lumora::test

// TheAllMotherOfInit: the first start-up steps of the splash scene — the logging switch,
// the launch count, single touch, and the cloud services' dependency check whose success
// raises OnInitDone (push messaging hangs its set-up there). Scene-bound; main thread.
#pragma once

#include "common/Singleton.h"
#include "platform/runtime/Event.h"
#include "services/AnalyticsManager.h"

class TheAllMotherOfInit : public Singleton<TheAllMotherOfInit> {
 public:
  // Raised once, when the dependency check reports the services available.
  lumora::Event<> OnInitDone;
  // OnInitDone also sets AnalyticsManager::isCloudServicesInitialized, never cleared;
  // analytics stays silent while it is false.

  // Asks the cloud services to check (and fix) what they need; the answer comes later on
  // the main thread.
  void FixServiceDependencies();

 protected:
  void OnEnabled() override;
};

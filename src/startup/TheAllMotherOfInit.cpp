/*
 * Runs the first start-up steps when the component is enabled, ending with the request for the
 * dependency check. The answer arrives later in a callback, which on success sets the flag
 * MyPushService tests and then raises OnInitDone.
 */
#include "startup/TheAllMotherOfInit.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/services/cloud/DependencyCheck.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/ui/UiSystem.h"
#include "storage/GameConstants.h"
#include "storage/LocalDataManager.h"

void TheAllMotherOfInit::OnEnabled() {
  // Only the key's presence counts, whatever value it holds.
  lumora::Log::SetEnabled(lumora::PreferenceStore::Shared().Has(GameConstants::APP_LOGEVENT));
  if (LocalDataManager* data = LocalDataManager::Instance()) {
    data->SaveData.IncrementCurrentSession();
  }
  if (auto* ui = lumora::ui::UiSystem::Current()) ui->GetInput().SetMultiTouchEnabled(false);
  FixServiceDependencies();
}

void TheAllMotherOfInit::FixServiceDependencies() {
  lumora::Ref<TheAllMotherOfInit> self = this;
  lumora::cloud::DependencyCheck::CheckAndFix([self](lumora::cloud::DependencyStatus status) {
    if (status != lumora::cloud::DependencyStatus::Available) {
      lumora::Log::Error("Could not resolve all cloud service dependencies: " +
                         std::string(lumora::cloud::DependencyStatusName(status)));
      return;
    }
    // Set before the event is raised, so handlers already see it true and a component that starts
    // after the event can set itself up directly. The flag is static, so it is set even when this
    // component is gone.
    Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized = true;
    if (self != nullptr) self->OnInitDone.Invoke();
    lumora::Log::Info("Cloud services dependencies resolved; services initialised");
  });
}

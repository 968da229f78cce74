/*
 * Ties the crash reporter, the main-thread queue and the push and analytics workers to one engine.
 * The quit hook and the destructor both lead to Stop(), and its flag lets only the first call
 * through.
 */
#include "platform/services/RemoteServices.h"

#include "platform/core/Log.h"
#include "platform/services/cloud/Analytics.h"
#include "platform/services/cloud/CrashReporter.h"
#include "platform/services/cloud/PushMessaging.h"

namespace lumora {

RemoteServices::RemoteServices(Engine& engine)
    : engine_(&engine), queue_(MainThreadQueue::Shared().AttachTo(engine)) {
  if (Status installed = cloud::CrashReporter::Shared().InstallSignalHandlers(); !installed)
    Log::Warning("crash reporter: " + installed.message());
  quitToken_ = engine.QuitHooks().Add([this] {
    Stop();
    // Null tells the destructor not to touch the quit hooks.
    engine_ = nullptr;
  });
}

RemoteServices::~RemoteServices() {
  if (engine_) engine_->QuitHooks().Remove(quitToken_);
  Stop();
}

void RemoteServices::Stop() {
  if (stopped_) return;
  stopped_ = true;
  cloud::PushMessaging::Shared().Stop();
  cloud::Analytics::Shared().Stop();
  cloud::CrashReporter::Shared().UninstallSignalHandlers();
  queue_.Detach();
}

}  // namespace lumora

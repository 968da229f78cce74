#include "platform/services/EngineServices.h"

#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/system/SystemActions.h"

namespace lumora {

EngineServices::EngineServices(Engine& engine, HttpClient& client) : engine_(&engine) {
  pollToken_ = engine.InputPhase().Add([&client] { client.Poll(); });
  system::ResetQuitRequest();
  system::SetQuitHandler([&engine] { engine.Quit(0); });
  // Once the engine has shut down nothing may reach it through a late Quit().
  // The preferences are flushed so that a clean exit leaves them in the main file.
  quitToken_ = engine.QuitHooks().Add([] {
    system::SetQuitHandler(nullptr);
    PreferenceStore::FlushShared();
  });
}

EngineServices::~EngineServices() {
  Detach();
}

void EngineServices::Detach() {
  if (!engine_) return;
  engine_->InputPhase().Remove(pollToken_);
  engine_->QuitHooks().Remove(quitToken_);
  system::SetQuitHandler(nullptr);
  engine_ = nullptr;
}

}  // namespace lumora

#include "app/App.h"

#include <csignal>
#include <cstdio>

#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/EngineServices.h"

namespace lumora {
namespace {

volatile std::sig_atomic_t gStopRequested = 0;

void OnStopSignal(int) {
  gStopRequested = 1;
}

}  // namespace

int RunApp(const Options& options) {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);

  Engine engine(options.virtualClock ? ClockKind::Virtual : ClockKind::Real);
  EngineServices services(engine);
  // A stop signal quits like the app's own exit: through the quit hooks.
  engine.InputPhase().Add([&engine] {
    if (gStopRequested) engine.Quit();
  });

  if (engine.HasScene("Splash")) static_cast<void>(engine.LoadScene("Splash"));

  int exitCode = engine.Run(options.runForSeconds);

  if (!options.dumpTreeFile.empty()) {
    if (Status written = engine.WriteTreeDump(options.dumpTreeFile); !written) {
      std::fprintf(stderr, "lumora: %s\n", written.message().c_str());
      if (exitCode == 0) exitCode = 1;
    }
  }
  return exitCode;
}

}  // namespace lumora

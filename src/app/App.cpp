#include "app/App.h"

#include <csignal>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "audio/SoundLibrary.h"
#include "cache/FileManager.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/audio/Audio.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/EngineServices.h"
#include "platform/services/RemoteServices.h"
#include "platform/ui/InputScript.h"
#include "platform/ui/UiSystem.h"
#include "parents/AppLanguage.h"
#include "scenes/AppScenes.h"
#include "parents/ParentSwitches.h"

namespace lumora {
namespace {

volatile std::sig_atomic_t gStopRequested = 0;

void OnStopSignal(int) {
  gStopRequested = 1;
}

// The run's sound: one Audio on the engine (a device in a window, none headless), handed
// to the file cache before anything loads a clip, and the app's synthesised clips.
struct AppAudio {
  std::unique_ptr<Audio> audio;
  std::unique_ptr<SoundLibrary> library;
};

AppAudio StartAudio(Engine& engine, bool headless) {
  AppAudio out;
  auto created = Audio::Create(headless ? AudioDevice::None : AudioDevice::Default);
  if (!created) {
    // The app runs on without sound rather than not at all.
    Log::Error("no sound this run: " + created.message());
    return out;
  }
  out.audio = std::move(*created);
  out.audio->AttachTo(engine);
  out.audio->SetMasterVolume(
      static_cast<float>(Settings::Global().GetFloat(setting::kAudioMasterVolume)));
  FileManager::SetAudio(out.audio.get());
  auto library = SoundLibrary::Load(*out.audio);
  if (!library) {
    Log::Error("the app's sounds could not be made: " + library.message());
    return out;
  }
  out.library = std::move(*library);
  out.library->MakeCurrent();
  return out;
}

// The window's (or the headless screen's) size from the settings, when both are set.
std::optional<Vec2> ScreenSize() {
  const auto& settings = Settings::Global();
  const std::int64_t width = settings.GetInt(setting::kWindowWidth);
  const std::int64_t height = settings.GetInt(setting::kWindowHeight);
  if (width <= 0 || height <= 0) return std::nullopt;
  return Vec2{static_cast<float>(std::min<std::int64_t>(width, 16384)),
              static_cast<float>(std::min<std::int64_t>(height, 16384))};
}

}  // namespace

int RunApp(const Options& options) {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);

  Engine engine(options.virtualClock ? ClockKind::Virtual : ClockKind::Real);
  EngineServices services(engine);
  RemoteServices remoteServices(engine);
  AppAudio audio = StartAudio(engine, options.headless);
  // A stop signal quits like the app's own exit: through the quit hooks.
  engine.InputPhase().Add([&engine] {
    if (gStopRequested) engine.Quit();
  });

  std::unique_ptr<ui::UiSystem> ui = ui::UiSystem::Start(engine, options.headless, ScreenSize());
  ui->pauseWhenHidden = Settings::Global().GetInt("PLAY_WHILE_HIDDEN") == 0;
  // F11 switches the window between full screen and its own size.
  engine.InputPhase().Add([&ui] {
    if (ui->GetInput().GetKeyDown(ui::Key::F11)) ui->Renderer().ToggleFullscreen();
  });
  if (!options.scriptFile.empty()) {
    auto script = ui::LoadInputScript(options.scriptFile);
    if (!script) {
      std::fprintf(stderr, "lumora: %s\n", script.message().c_str());
      return 2;
    }
    ui->PlayScript(std::move(*script));
  }

  scenes::StartAppLanguage();
  const auto desktopMotion = scenes::StartParentSwitches();
  scenes::RegisterAppScenes(engine);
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

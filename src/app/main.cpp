/*
 * Carries the program from its arguments to an exit code. Help, version and icon requests are
 * answered and return at once; otherwise the demo or library preparation rewrites the options,
 * which StartServices and then RunApp read. That order matters because the preparations hand on
 * their folders and addresses through the options. Bad arguments and unusable folders or settings
 * return 2, while an icon that cannot be saved or a demo that cannot start returns 1.
 */
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"
#include "app/Demo.h"
#include "app/Library.h"
#include "app/Services.h"
#include "art/SplashArt.h"
#include "platform/render/Image.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = lumora::ParseCommandLine(args);
  if (!parsed) {
    std::fprintf(stderr, "lumora: %s\n", parsed.message().c_str());
    return 2;
  }
  lumora::Options options = *parsed;
  if (options.help) {
    std::fputs(lumora::CommandLineHelp().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("lumora %s\n", LUMORA_VERSION);
    return 0;
  }
  if (!options.iconFile.empty()) {
    // The installed icon is the splash's sun, so the launcher and the first screen match.
    constexpr int kIconSize = 256;
    if (auto saved =
            lumora::render::SavePng(scenes::MakeSplashPicture(kIconSize), options.iconFile);
        !saved) {
      std::fprintf(stderr, "lumora: %s\n", saved.message().c_str());
      return 1;
    }
    return 0;
  }
  // The demo's content server runs until the app has quit; it changes the options first.
  std::unique_ptr<lumora::DemoSession> demo;
  if (options.demo) {
    auto places = lumora::FindDemoPlaces(lumora::CurrentDemoLookup(options));
    if (!places) {
      std::fprintf(stderr, "lumora: %s\n", places.message().c_str());
      return 2;
    }
    auto started = lumora::StartDemo(options, *places);
    if (!started) {
      std::fprintf(stderr, "lumora: %s\n", started.message().c_str());
      return 1;
    }
    demo = std::move(*started);
  }
  if (options.demo && (options.myLibrary || !options.libraryDir.empty())) {
    std::fprintf(stderr, "lumora: --demo and a library cannot be used together\n");
    return 2;
  }
  // Asked even when no library flag was given, because the LIBRARY_DIR setting alone can name a
  // folder.
  if (!options.demo) {
    auto library = lumora::ChooseLibrary(options);
    if (!library) {
      std::fprintf(stderr, "lumora: %s\n", library.message().c_str());
      return 2;
    }
    if (!library->empty()) {
      if (auto started = lumora::StartLibrary(options, *library); !started) {
        std::fprintf(stderr, "lumora: %s\n", started.message().c_str());
        return 2;
      }
    }
  }
  // The test is whether a code is present, not its value: the 0 from the settings help ends the
  // program too.
  if (auto exitCode = lumora::StartServices(options)) return *exitCode;
  return lumora::RunApp(options);
}

// lumora-play FILE_OR_URL: plays one video with the app's own player and prints one JSON
// line per player event with its time since the open, then exits: 0 after the end, 1
// after an error, 2 on a usage error. Headless by default (decode only, no sound).
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/services/media/MediaPlayer.h"
#include "platform/services/media/VideoTexture.h"

namespace {

constexpr const char* kUsage =
    "usage: lumora-play [--window] [--audio] [--first-frame] [--network-timeout SECONDS]\n"
    "                   [--mpv-log LEVEL] FILE_OR_URL\n"
    "  --window            show the video in a window\n"
    "  --audio             play the sound on the default audio device\n"
    "  --first-frame       exit after the first frame\n"
    "  --network-timeout   seconds a network read may stall (default 10)\n"
    "  --mpv-log LEVEL     libmpv's log level on standard error (default warn; v for more)\n";

struct Args {
  std::string source;
  bool window = false;
  bool audio = false;
  bool firstFrameOnly = false;
  double networkTimeout = 10;
  std::string mpvLog = "warn";
};

bool ParseArgs(int argc, char** argv, Args& args) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--window") {
      args.window = true;
    } else if (arg == "--audio") {
      args.audio = true;
    } else if (arg == "--first-frame") {
      args.firstFrameOnly = true;
    } else if (arg == "--network-timeout" && i + 1 < argc) {
      char* end = nullptr;
      args.networkTimeout = std::strtod(argv[++i], &end);
      if (*end != '\0' || args.networkTimeout <= 0) return false;
    } else if (arg == "--mpv-log" && i + 1 < argc) {
      args.mpvLog = argv[++i];
    } else if (!arg.empty() && arg[0] == '-') {
      return false;
    } else if (args.source.empty()) {
      args.source = arg;
    } else {
      return false;
    }
  }
  return !args.source.empty();
}

const char* EventName(lumora::MediaEventType type) {
  switch (type) {
    case lumora::MediaEventType::Started:
      return "started";
    case lumora::MediaEventType::FirstFrameReady:
      return "first_frame";
    case lumora::MediaEventType::FinishedPlaying:
      return "finished";
    case lumora::MediaEventType::Error:
      return "error";
  }
  return "unknown";
}

// A window that shows the player's frames; null members when SDL cannot make one.
struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;

  bool Open() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    window = SDL_CreateWindow("lumora-play", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640,
                              360, SDL_WINDOW_RESIZABLE);
    if (!window) return false;
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer != nullptr;
  }
  ~Window() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!ParseArgs(argc, argv, args)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  lumora::Log::SetEnabled(true);

  Window window;
  if (args.window && !window.Open()) {
    std::fprintf(stderr, "lumora-play: cannot open a window: %s\n", SDL_GetError());
    return 1;
  }

  if (args.window) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(window.renderer, &info);
    std::fprintf(stderr, "lumora-play: %s video driver, %s renderer\n", SDL_GetCurrentVideoDriver(),
                 info.name ? info.name : "unknown");
  }

  lumora::MediaPlayerOptions options;
  options.video = args.window ? lumora::VideoOutput::Frames : lumora::VideoOutput::None;
  options.audio = args.audio ? lumora::AudioOutput::Device : lumora::AudioOutput::None;
  options.networkTimeoutSeconds = args.networkTimeout;
  options.mpvLogLevel = args.mpvLog;
  auto created = lumora::MediaPlayer::Create(options);
  if (!created) {
    std::fprintf(stderr, "lumora-play: %s\n", created.message().c_str());
    return 1;
  }
  lumora::MediaPlayer& player = **created;

  using Clock = std::chrono::steady_clock;
  Clock::time_point opened;
  int exitCode = -1;
  player.SetEventHandler([&](const lumora::MediaEvent& event) {
    const double t = std::chrono::duration<double>(Clock::now() - opened).count();
    nlohmann::json line = {{"event", EventName(event.type)}};
    if (event.type == lumora::MediaEventType::Error) {
      line["code"] = lumora::MediaErrorName(event.code);
      line["message"] = event.message;
    }
    line["t"] = std::round(t * 1000) / 1000;
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
    if (event.type == lumora::MediaEventType::FinishedPlaying) exitCode = 0;
    if (event.type == lumora::MediaEventType::Error) exitCode = 1;
    if (event.type == lumora::MediaEventType::FirstFrameReady && args.firstFrameOnly) exitCode = 0;
  });

  lumora::VideoTexture texture(window.renderer);
  uint64_t drawn = 0;
  opened = Clock::now();
  player.Open(args.source);
  while (exitCode < 0) {
    if (!args.window) {
      player.WaitForActivity(0.1);
      player.Poll();
      continue;
    }
    SDL_Event event;
    bool redraw = false;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) exitCode = 0;
      if (event.type == SDL_WINDOWEVENT) redraw = true;
    }
    player.Poll();
    const uint64_t shown = player.Frame().serial;
    if (auto status = texture.Update(player.Frame()); !status) {
      std::fprintf(stderr, "lumora-play: %s\n", status.message().c_str());
    }
    // Draw only when there is something new: a frame, or the window needs repainting.
    if (redraw || shown != drawn) {
      drawn = shown;
      SDL_RenderClear(window.renderer);
      if (texture.Texture()) SDL_RenderCopy(window.renderer, texture.Texture(), nullptr, nullptr);
      SDL_RenderPresent(window.renderer);
    }
    player.WaitForActivity(0.02);
  }
  return exitCode;
}

// lumora-play FILE_OR_URL: plays one video with the app's own player and prints one JSON
// line per player event with its time since the open, then exits: 0 after the end, 1
// after an error, 2 on a usage error. Headless by default (decode only, no sound). With
// --window the video is drawn the way the app draws it, by a video graphic on a UI canvas
// that fills a window of the video's size, and one more line, "drawn", tells when the
// first frame reached the screen.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/render/SdlRenderer.h"
#include "platform/runtime/Engine.h"
#include "platform/services/media/MediaPlayer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/VideoImage.h"

namespace {

// Turns the command line into player options, then drives one of two loops until an event handler,
// or in window mode a quit request, sets the exit code. Headless, the loop waits and polls the
// player itself; in a window the engine's frames do the polling and the UI draws the player's
// surface. Both paths share the handler, the JSON printer and the open time, which is taken just
// before the player opens the source. Standard output carries only JSON lines, while usage, setup
// failures and renderer details go to standard error.
constexpr const char* kUsage =
    "usage: lumora-play [--window] [--size WxH] [--accelerated] [--audio] [--first-frame]\n"
    "                   [--network-timeout SECONDS] [--null-audio-buffer SECONDS]\n"
    "                   [--mpv-log LEVEL] FILE_OR_URL\n"
    "  --window            show the video in a window, drawn through the UI\n"
    "  --size WxH          the window's size (default 1280x720)\n"
    "  --accelerated       ask for an accelerated renderer (default software)\n"
    "  --null-audio-buffer seconds of sound the null audio output holds (default 0.02)\n"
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
  // Read from the player's own defaults, so the two can't drift apart; the usage text repeats the
  // number by hand.
  double nullAudioBuffer = lumora::MediaPlayerOptions{}.nullAudioBufferSeconds;
  int width = 1280;
  int height = 720;
  bool accelerated = false;
  std::string mpvLog = "warn";
};

// The number must reach the end of the text: "1.5" passes, while "10s" stops at the "s" and fails.
// Zero passes, so a caller that needs a positive value checks that itself. The result is written
// even on failure.
bool ParseSeconds(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return *end == '\0' && out >= 0;
}

// Options and the source may come in any order, and a repeated option overwrites the earlier
// value. On false, args may be partly filled, so the caller must not use it.
bool ParseArgs(int argc, char** argv, Args& args) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--window") {
      args.window = true;
    } else if (arg == "--audio") {
      args.audio = true;
    } else if (arg == "--first-frame") {
      args.firstFrameOnly = true;
    } else if (arg == "--accelerated") {
      args.accelerated = true;
    } else if (arg == "--network-timeout" && i + 1 < argc) {
      if (!ParseSeconds(argv[++i], args.networkTimeout) || args.networkTimeout <= 0) return false;
    } else if (arg == "--null-audio-buffer" && i + 1 < argc) {
      if (!ParseSeconds(argv[++i], args.nullAudioBuffer)) return false;
    } else if (arg == "--size" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &args.width, &args.height) != 2 || args.width <= 0 ||
          args.height <= 0) {
        return false;
      }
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
  // The switch has no default, so a compiler can warn when an event type is added without a name;
  // this covers values outside the enum.
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  if (!ParseArgs(argc, argv, args)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  lumora::Log::SetEnabled(true);

  // The window and its UI: one canvas, one video graphic over the whole of it.
  std::unique_ptr<lumora::Engine> engine;
  std::unique_ptr<lumora::ui::UiSystem> ui;
  lumora::render::Renderer* renderer = nullptr;
  if (args.window) {
    lumora::render::WindowOptions window;
    window.title = "lumora-play";
    window.width = args.width;
    window.height = args.height;
    window.kind = args.accelerated ? lumora::render::RendererKind::Accelerated
                                   : lumora::render::RendererKind::Software;
    auto made = lumora::render::SdlRenderer::CreateWindowed(window);
    if (!made) {
      std::fprintf(stderr, "lumora-play: cannot open a window: %s\n", made.message().c_str());
      return 1;
    }
    // Zeroed so that a failed query leaves the name null, which prints as "unknown".
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(SDL_GetRenderer((*made)->Window()), &info);
    std::fprintf(stderr, "lumora-play: %s video driver, %s renderer\n", SDL_GetCurrentVideoDriver(),
                 info.name ? info.name : "unknown");
    engine = std::make_unique<lumora::Engine>(lumora::ClockKind::Real);
    // The raw pointer has to be taken before the next line moves ownership into the UI system. It
    // is used later to count uploads, so it is valid only while ui lives.
    renderer = made->get();
    ui = std::make_unique<lumora::ui::UiSystem>(*engine, std::move(*made));
    ui->SetPollSdlEvents(true);
  }

  lumora::MediaPlayerOptions options;
  options.video = args.window ? lumora::VideoOutput::Frames : lumora::VideoOutput::None;
  options.audio = args.audio ? lumora::AudioOutput::Device : lumora::AudioOutput::None;
  options.networkTimeoutSeconds = args.networkTimeout;
  options.nullAudioBufferSeconds = args.nullAudioBuffer;
  options.mpvLogLevel = args.mpvLog;
  auto created = lumora::MediaPlayer::Create(options);
  if (!created) {
    std::fprintf(stderr, "lumora-play: %s\n", created.message().c_str());
    return 1;
  }
  lumora::MediaPlayer& player = **created;

  using Clock = std::chrono::steady_clock;
  Clock::time_point opened;
  // Negative means still running; both loops end once it becomes zero or more.
  int exitCode = -1;
  // Takes the object by value and adds the name and the seconds since the open, rounded to
  // milliseconds: 1.23456 becomes 1235 / 1000, so 1.235. The flush lets a program reading through
  // a pipe see each event at once.
  auto print = [&](const char* name, nlohmann::json line) {
    const double t = std::chrono::duration<double>(Clock::now() - opened).count();
    line["event"] = name;
    line["t"] = std::round(t * 1000) / 1000;
    std::printf("%s\n", line.dump().c_str());
    std::fflush(stdout);
  };
  bool drawnOnly = false;  // --first-frame in a window waits for the frame on screen
  // Captures main's locals by reference and ends the run only by setting exitCode, so the loop
  // finishes its current pass before leaving.
  player.SetEventHandler([&](const lumora::MediaEvent& event) {
    nlohmann::json line = nlohmann::json::object();
    if (event.type == lumora::MediaEventType::Error) {
      line["code"] = lumora::MediaErrorName(event.code);
      line["message"] = event.message;
    }
    print(EventName(event.type), line);
    if (event.type == lumora::MediaEventType::FinishedPlaying) exitCode = 0;
    if (event.type == lumora::MediaEventType::Error) exitCode = 1;
    if (event.type == lumora::MediaEventType::FirstFrameReady && args.firstFrameOnly) {
      // A ready frame has not been drawn yet, so window mode only notes the request and leaves the
      // exit to the frame loop.
      if (args.window) {
        drawnOnly = true;
      } else {
        exitCode = 0;
      }
    }
  });

  if (!args.window) {
    opened = Clock::now();
    player.Open(args.source);
    while (exitCode < 0) {
      player.WaitForActivity(0.1);
      player.Poll();
    }
    return exitCode;
  }

  lumora::Node* canvas = lumora::Node::Create("Canvas");
  canvas->AddComponent<lumora::ui::Canvas>();
  canvas->AddComponent<lumora::ui::CanvasScaler>();
  lumora::Node* video = lumora::Node::Create("Video", canvas);
  lumora::ui::RectTransform::Of(video)->SetGeometry({{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  video->AddComponent<lumora::ui::VideoImage>()->SetSurface(player.Surface());
  // Ties polling to the engine's frames, which is why the loop below never calls Poll itself.
  player.PollEachFrame(*engine);

  opened = Clock::now();
  player.Open(args.source);
  bool drawn = false;
  while (exitCode < 0) {
    engine->RunFrame();
    // Closing the window counts as success, even before the video has ended.
    if (engine->QuitRequested()) exitCode = 0;
    // The first texture upload stands for the first visible frame, which works because the video
    // is the only graphic on the canvas. Anything else added there that uploads a texture could
    // trigger "drawn" too early. The flag keeps the line from printing again.
    if (!drawn && renderer->TotalUploads() > 0) {
      drawn = true;
      print("drawn", nlohmann::json::object());
      if (drawnOnly) exitCode = 0;
    }
  }
  player.Close();
  return exitCode;
}

// lumora-fetch --data-dir DIR URL...: asks the app's file cache for the URLs as one batch,
// of the kind of the last URL, as a parent's prefetch before a trip. Prints a line
// "progress N" whenever the batch's figure changes, then one local path per URL, and exits
// 0; on a failure it prints "failed REASON: message" on standard error and exits 1; on a
// usage error 2. With --stats it also prints, on standard error, "received N bytes" (body
// bytes over the network) and "frames N longest-ms M" (the longest gap between two frame
// starts), for the comparison benchmarks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cache/FileManager.h"
#include "platform/core/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/services/EngineServices.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/http/HttpClient.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/settings/Settings.h"
#include "storage/DataFileNaming.h"

namespace {

constexpr const char* kUsage =
    "usage: lumora-fetch --data-dir DIR [--config-dir DIR] [--set NAME=VALUE]... [--verbose]\n"
    "                    URL...\n"
    "  --data-dir DIR     the app data directory whose cache receives the files\n"
    "  --config-dir DIR   where the preference store lives (default: the data directory)\n"
    "  --set NAME=VALUE   a setting, as for the app (NETWORK_REACHABILITY=reachable, ...)\n"
    "  --verbose          the app's log lines on standard error\n"
    "  --frame-rate N     frames a second (default 1000 on a virtual clock)\n"
    "  --real-clock       pace frames in real time, as the app's window does\n"
    "  --stats            bytes received and the longest frame, on standard error\n";

int Usage(const std::string& why) {
  if (!why.empty()) std::fprintf(stderr, "lumora-fetch: %s\n", why.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

const char* ReasonName(EFailureReason reason) {
  switch (reason) {
    case EFailureReason::INTERNETCONNECTION:
      return "INTERNETCONNECTION";
    case EFailureReason::STORAGEFULL:
      return "STORAGEFULL";
    case EFailureReason::TECHNICAL:
      return "TECHNICAL";
    case EFailureReason::SELF:
      return "SELF";
  }
  return "?";
}

// Where the cache keeps a URL's file; data files live under the shared data-file naming.
std::string StoredPath(const std::string& url) {
  if (FileManager::GetFileType(url) != EFileType::Data) return FileManager::GetFilePath(url);
  auto location = CachedDataFileOf(url);
  return location ? Utilities::FilePathOf(location->key, location->directory, location->extension)
                  : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir, configDir;
  std::vector<std::pair<std::string, std::string>> overrides;
  std::vector<std::string> urls;
  bool verbose = false, realClock = false, stats = false;
  double frameRate = 1000;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--real-clock") {
      realClock = true;
    } else if (arg == "--stats") {
      stats = true;
    } else if (arg == "--frame-rate" && i + 1 < argc) {
      frameRate = std::atof(argv[++i]);
      if (!(frameRate > 0 && frameRate <= 10000)) return Usage("--frame-rate needs 0 < N <= 10000");
    } else if ((arg == "--data-dir" || arg == "--config-dir" || arg == "--set") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--data-dir") {
        dataDir = value;
      } else if (arg == "--config-dir") {
        configDir = value;
      } else {
        const size_t equals = value.find('=');
        if (equals == std::string::npos) return Usage("--set needs NAME=VALUE");
        overrides.emplace_back(value.substr(0, equals), value.substr(equals + 1));
      }
    } else if (arg.starts_with("--")) {
      return Usage("unknown option " + std::string(arg));
    } else {
      urls.emplace_back(arg);
    }
  }
  if (dataDir.empty()) return Usage("--data-dir is required");
  if (urls.empty()) return Usage("no URL given");

  lumora::Log::SetEnabled(verbose);
  if (auto s = lumora::Settings::Global().Configure({}, overrides); !s) return Usage(s.message());
  if (auto s = lumora::files::SetAppDirectories({dataDir, configDir.empty() ? dataDir : configDir});
      !s) {
    std::fprintf(stderr, "lumora-fetch: %s\n", s.message().c_str());
    return 2;
  }

  int exitCode = -1;
  {
    lumora::Engine engine(realClock ? lumora::ClockKind::Real : lumora::ClockKind::Virtual);
    // Without --real-clock no display paces this loop: while transfers run, a frame lasts at
    // least one frame period, so a high rate lets deliveries follow the network closely.
    engine.SetFrameRate(frameRate);
    lumora::HttpClient& http = lumora::HttpClient::Shared();
    lumora::EngineServices services(engine, http);
    lumora::Node* owner = lumora::Node::Create("lumora-fetch");
    FileManager* cache = FileManager::Instance();

    int lastFigure = -1;
    ProgressHandler onProgress = [&](float percent) {
      const int figure = static_cast<int>(percent);
      if (figure == lastFigure) return;
      lastFigure = figure;
      std::printf("progress %d\n", figure);
      std::fflush(stdout);
    };
    FailureHandler onFail = [&](EFailureReason reason, const std::string& message) {
      std::fprintf(stderr, "failed %s: %s\n", ReasonName(reason), message.c_str());
      exitCode = 1;
    };
    auto printPaths = [&] {
      for (const std::string& url : urls)
        std::printf("%s\n", StoredPath(url).c_str());
      std::fflush(stdout);
      exitCode = 0;
    };

    // Only videos are asked for their data: the other kinds would be decoded for nothing.
    switch (FileManager::GetFileType(urls.back())) {
      case EFileType::Video:
        cache->GetVideo([&](const std::optional<PathList>&) { printPaths(); }, owner, onFail,
                        onProgress, false, urls);
        break;
      case EFileType::Image:
        cache->GetImage([&](const std::optional<ImageList>&) { printPaths(); }, owner, onFail,
                        onProgress, false, urls);
        break;
      case EFileType::Audio:
        cache->GetAudio([&](const std::optional<ClipList>&) { printPaths(); }, owner, onFail,
                        onProgress, false, urls);
        break;
      case EFileType::Data:
      case EFileType::Invalid:
        cache->GetData([&](const std::optional<TextList>&) { printPaths(); }, owner, onFail,
                       onProgress, false, urls);
        break;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration longest{};
    Clock::time_point previous{};
    long frames = 0;
    while (exitCode < 0) {
      if (!realClock) http.Wait(5);
      const Clock::time_point start = Clock::now();
      if (frames++ > 0) longest = std::max(longest, start - previous);
      previous = start;
      engine.RunFrame();
    }
    if (stats) {
      std::fprintf(stderr, "received %llu bytes\nframes %ld longest-ms %.1f\n",
                   static_cast<unsigned long long>(http.TotalBytesReceived()), frames,
                   std::chrono::duration<double, std::milli>(longest).count());
    }
  }
  lumora::PreferenceStore::FlushShared();
  return exitCode;
}

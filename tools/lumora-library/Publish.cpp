#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Library.h"
#include "platform/services/files/FileSystem.h"

namespace library {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The push topic the app reads; one static file holds all its messages.
constexpr const char* kPushTopicFile = "push/topics/lm_all/messages.json";

json ReadJson(const fs::path& path) {
  std::ifstream in(path);
  return in ? json::parse(in, nullptr, false) : json();
}

}  // namespace

int Publish(const std::string& outArg, Report& report) {
  const fs::path out = fs::absolute(outArg).lexically_normal();
  const json catalogue = ReadJson(out / kCatalogueName);
  if (!catalogue.is_object()) {
    report.Problem((out / kCatalogueName).string(), "no catalogue to publish (make the library first)");
    return 2;
  }
  auto write = [&](const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (auto written = lumora::files::WriteFileAtomic(path.string(), text); !written) {
      report.Problem(path.string(), written.message());
      return false;
    }
    return true;
  };
  // The operator's own keys stay; the version follows the catalogue's, so that apps with
  // an older copy drop it (and what they downloaded for it) and fetch the new one.
  json config = ReadJson(out / "remote-config.json");
  if (!config.is_object()) config = json::object();
  config["REMOTE_VERSION"] = catalogue.value("LibraryVersion", std::int64_t{1});
  bool ok = write(out / "remote-config.json", config.dump(2) + "\n");
  ok = write(out / "online.txt", "ok\n") && ok;
  // Messages are the operator's: written only when there are none.
  if (!fs::exists(out / kPushTopicFile)) ok = write(out / kPushTopicFile, "[]\n") && ok;
  std::error_code ec;
  // House ads: ads/units/<unit id>.json holds {"image", "click"}; no file is no fill.
  fs::create_directories(out / "ads" / "units", ec);
  if (!ok) return 2;
  std::printf("lumora-library: published %s (catalogue version %lld)\n", out.c_str(),
              static_cast<long long>(config["REMOTE_VERSION"].get<std::int64_t>()));
  return 0;
}

}  // namespace library

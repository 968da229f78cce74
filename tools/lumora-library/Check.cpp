/*
 * Checks a library folder against its own catalogue. It gathers the addresses into a map that
 * holds each one once, reads the recorded byte counts, and turns each address into a task for
 * RunJobs. A task goes from cheap tests to costly ones: place, existence, size, content hash, then
 * a full decode. Tasks may run on several threads at once; they share the recorded sizes, which
 * they only read, and the report, whose problem count decides the exit code.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "Jobs.h"
#include "Library.h"
#include "Media.h"

namespace library {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Must equal the length of the hash names in the library: a stem of any other length skips the
// content test below.
constexpr size_t kNameDigits = 16;

// The file an address names inside the library, or empty when it points elsewhere.
std::string Resolve(const fs::path& out, const std::string& address) {
  if (address.empty() || address.front() == '/' || address.find("://") != std::string::npos)
    return {};
  // Normalizing folds the dots before the comparison. With out as /srv/lib, "videos/../../x.mp4"
  // becomes /srv/x.mp4, whose relative form starts with ".." and is refused.
  const fs::path path = (out / address).lexically_normal();
  const auto rel = path.lexically_relative(out);
  if (rel.empty() || *rel.begin() == "..") return {};
  return path.string();
}

// Sizes the state recorded for each file, by address.
std::map<std::string, std::uint64_t> RecordedSizes(const fs::path& out) {
  std::map<std::string, std::uint64_t> sizes;
  std::ifstream in(out / kStateFolder / "state.json");
  // Parsing without exceptions yields a non-object for a missing or broken state file. The map
  // then stays empty and the size test is passed over, while the other tests still run.
  json doc = json::parse(in, nullptr, false);
  if (!doc.is_object()) return sizes;
  const json videos = doc.value("videos", json::object());
  const json groups = doc.value("groups", json::object());
  for (const auto& [hash, v] : videos.items()) {
    sizes[v.value("video", "")] = v.value("videoBytes", std::uint64_t{0});
    sizes[v.value("thumbnail", "")] = v.value("thumbnailBytes", std::uint64_t{0});
  }
  for (const auto& [key, g] : groups.items()) {
    sizes[g.value("header", "")] = g.value("headerBytes", std::uint64_t{0});
    sizes[g.value("icon", "")] = g.value("iconBytes", std::uint64_t{0});
  }
  return sizes;
}

}  // namespace

int Check(const std::string& outArg, int jobs, Report& report) {
  const fs::path out = fs::absolute(outArg).lexically_normal();
  std::ifstream in(out / kCatalogueName);
  if (!in) {
    report.Problem((out / kCatalogueName).string(), "no catalogue here");
    return 1;
  }
  json catalogue = json::parse(in, nullptr, false);
  if (!catalogue.is_object() || !catalogue.value("Rhymes", json()).is_array()) {
    report.Problem((out / kCatalogueName).string(), "not a catalogue (no list of groups)");
    return 1;
  }
  // Every address once, with where it is named.
  std::map<std::string, std::string> addresses;
  auto take = [&](const json& object, const char* key, const std::string& where, bool optional) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
      if (!optional) report.Problem(where, std::string("no ") + key);
      return;
    }
    // emplace keeps the first entry, so a file that several videos share is checked once and
    // reported under the first place that names it.
    addresses.emplace(it->get<std::string>(), where + " " + key);
  };
  for (const json& group : catalogue["Rhymes"]) {
    const std::string name = group.value("GroupName", std::string("?"));
    take(group, "GroupIcon", name, true);
    take(group, "GroupThumbnail", name, true);
    const json videos = group.value("VideosList", json::array());
    for (const json& video : videos) {
      const std::string where = name + " / " + video.value("VideoName", std::string("?"));
      take(video, "VideoUrl", where, false);
      take(video, "ThumbnailUrl", where, false);
    }
  }
  const auto sizes = RecordedSizes(out);
  std::vector<std::function<void()>> tasks;
  for (const auto& [address, where] : addresses) {
    // The references captured here stay valid because RunJobs joins its threads before it returns.
    // The tests form one else-if chain, so a file gets at most one problem here and a failed cheap
    // test spares the hash and the decode.
    tasks.push_back([&, address = address, where = where] {
      report.Started(address);
      const std::string path = Resolve(out, address);
      std::error_code ec;
      const std::uint64_t bytes = path.empty() ? 0 : fs::file_size(path, ec);
      if (path.empty()) {
        report.Problem(address, "(" + where + ") points outside the library");
      } else if (ec) {
        report.Problem(address, "(" + where + ") names no file");
      } else if (auto recorded = sizes.find(address);
                 recorded != sizes.end() && recorded->second != bytes) {
        report.Problem(address, "holds " + std::to_string(bytes) + " bytes, not the " +
                                    std::to_string(recorded->second) + " it was made with");
      } else if (const std::string stem = fs::path(path).stem().string();
                 stem.size() == kNameDigits && HashFile(path).substr(0, kNameDigits) != stem) {
        report.Problem(address, "its content is not the one its name stands for");
      } else if (auto plays = Decodes(path); !plays) {
        report.Problem(address, plays.message());
      }
      report.Finished();
    });
  }
  report.StartPhase("checking", static_cast<int>(tasks.size()));
  RunJobs(tasks, jobs);
  report.EndPhase();
  std::printf("lumora-library: checked %zu files of %s; %d problems\n", addresses.size(),
              out.c_str(), report.Problems());
  return report.Problems() > 0 ? 1 : 0;
}

}  // namespace library

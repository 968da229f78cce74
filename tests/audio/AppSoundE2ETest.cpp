// The app in a window (SDL's offscreen video driver) really sends sound to its device: SDL's
// "disk" audio driver writes what the mixer outputs to a file, which is measured here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/Process.h"

namespace {

namespace fs = std::filesystem;
using lumora::test::LumoraBinary;
using lumora::test::RunProcess;

struct Output {
  int exitCode = -1;
  std::string err;
  std::vector<std::int16_t> samples;  // interleaved stereo, 44100 frames a second
  nlohmann::json tree;
};

// Runs the demo for `seconds` of real time in a window with the disk audio driver.
Output RunWithDiskAudio(const fs::path& root, double seconds, const std::string& masterVolume) {
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path sound = root / "sound.raw";
  auto result = RunProcess({"/usr/bin/env", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=disk",
                            "SDL_DISKAUDIOFILE=" + sound.string(), LumoraBinary(), "--demo",
                            "--run-for", std::to_string(seconds), "--set",
                            "AUDIO_MASTER_VOLUME=" + masterVolume, "--data-dir",
                            (root / "data").string(), "--config-dir", (root / "config").string(),
                            "--dump-tree", (root / "tree.json").string()},
                           120);
  Output out;
  out.exitCode = result.exitCode;
  out.err = result.err;
  std::ifstream raw(sound, std::ios::binary);
  std::vector<char> bytes{std::istreambuf_iterator<char>(raw), std::istreambuf_iterator<char>()};
  out.samples.resize(bytes.size() / 2);
  for (size_t i = 0; i < out.samples.size(); ++i) {
    out.samples[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                               (static_cast<std::uint8_t>(bytes[2 * i + 1]) << 8));
  }
  std::ifstream tree(root / "tree.json");
  if (tree) out.tree = nlohmann::json::parse(tree, nullptr, false);
  return out;
}

const nlohmann::json* FindNode(const nlohmann::json& node, const std::string& name) {
  if (!node.is_object()) return nullptr;
  if (node.value("name", "") == name) return &node;
  auto children = node.find("children");
  if (children == node.end()) return nullptr;
  for (const auto& child : *children) {
    if (const auto* found = FindNode(child, name)) return found;
  }
  return nullptr;
}

double Rms(const std::vector<std::int16_t>& samples, size_t from) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = from; i < samples.size(); ++i, ++count)
    sum += static_cast<double>(samples[i]) * samples[i];
  return count ? std::sqrt(sum / static_cast<double>(count)) / 32768.0 : 0;
}

TEST(AppSound, TheVideoSceneIsHeardThroughTheDeviceAndTheMasterVolumeSilencesIt) {
  const fs::path root = fs::temp_directory_path() / ("lumora-sound-e2e-" + std::to_string(getpid()));
  const Output heard = RunWithDiskAudio(root / "heard", 8, "1");
  ASSERT_EQ(heard.exitCode, 0) << heard.err;
  ASSERT_TRUE(heard.tree.is_object()) << heard.err;
  EXPECT_EQ(heard.tree["activeScene"], "Video");
  const nlohmann::json* music = nullptr;
  for (const auto& root : heard.tree["roots"]) {
    if (!music) music = FindNode(root, "BackgroundMusicManager");
  }
  ASSERT_NE(music, nullptr) << heard.tree.dump();
  EXPECT_EQ((*music)["clip"], "BackgroundMusic");
  EXPECT_EQ((*music)["playing"], true);

  // The output in quarter seconds (stereo frames): the music is heard once the video
  // scene is up, however long the start took on a busy machine.
  const double seconds = static_cast<double>(heard.samples.size()) / 2 / 44100;
  ASSERT_GT(seconds, 3) << "the device took too little output";
  const size_t quarter = 2 * 44100 / 4;
  int heardQuarters = 0;
  int peak = 0;
  for (size_t at = 0; at + quarter <= heard.samples.size(); at += quarter) {
    std::vector<std::int16_t> part(heard.samples.begin() + at, heard.samples.begin() + at + quarter);
    if (Rms(part, 0) > 0.01) ++heardQuarters;
    for (std::int16_t s : part)
      peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  std::printf("disk output: %.2f s, music in %d quarter seconds, peak %d\n", seconds,
              heardQuarters, peak);
  EXPECT_GE(heardQuarters, 2) << "silence where the music should play";
  EXPECT_LT(peak, 32000) << "the output clips";

  // The master volume setting reaches the mixer: at 0 the same run is silent.
  const Output silent = RunWithDiskAudio(root / "silent", 4, "0");
  ASSERT_EQ(silent.exitCode, 0) << silent.err;
  ASSERT_GT(silent.samples.size(), 0u);
  EXPECT_EQ(Rms(silent.samples, 0), 0);
  fs::remove_all(root);
}

}  // namespace

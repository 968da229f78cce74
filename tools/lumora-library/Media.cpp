/*
 * Examines and makes media by running ffprobe and ffmpeg as child processes, and reads the box
 * structure of MP4 files directly. Probe and ReadMp4Layout supply the facts from which Choose
 * picks a treatment, and MakeVideo carries it out. PictureSecond turns a duration into a moment
 * fit for the picture makers. Failures of the child processes come back as a one-line message,
 * whereas the two MP4 readers answer an unreadable file with a default layout or zero.
 */
#include "Media.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "Process.h"

namespace library {
namespace {

using lumora::Error;
using lumora::Result;
using lumora::Status;

// The error log level keeps stderr short, so its last line can serve as the message in Ran.
// -nostdin stops ffmpeg from reading the terminal, and -y overwrites an old output instead of
// asking.
std::vector<std::string> Ffmpeg(std::initializer_list<std::string> args) {
  std::vector<std::string> argv{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
  argv.insert(argv.end(), args);
  return argv;
}

Status Ran(const ProcessResult& run, const std::string& what) {
  if (run.Ok()) return lumora::Success();
  std::string line = run.LastErrorLine();
  if (line.empty()) line = "exit status " + std::to_string(run.exitCode);
  return Error{what + ": " + line};
}

// ffprobe prints many numbers as JSON strings, such as "12.480000", so both forms are accepted. A
// missing key, or text on which stod throws, gives 0, which stands for unknown.
double Number(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) {
    try {
      return std::stod(it->get<std::string>());
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

std::string Text(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool IsMp4Family(const std::string& container) {
  return container.find("mp4") != std::string::npos || container.find("mov") != std::string::npos;
}

// Fits the picture inside the largest size, with even sides as 4:2:0 needs.
const char* kFitFilter =
    "scale=w='trunc(min(1,min(1920/max(iw,ih),1080/min(iw,ih)))*iw/2)*2'"
    ":h='trunc(min(1,min(1920/max(iw,ih),1080/min(iw,ih)))*ih/2)*2',setsar=1,format=yuv420p";

// Scales until the picture covers the frame, then crops the overhang evenly. For 460x640, a
// 1920x1080 picture becomes about 1138x640 and loses its sides.
std::string CutToFill(int width, int height) {
  const std::string w = std::to_string(width);
  const std::string h = std::to_string(height);
  return "scale=" + w + ":" + h + ":force_original_aspect_ratio=increase,crop=" + w + ":" + h +
         ",setsar=1";
}

}  // namespace

const char* TreatmentName(Treatment treatment) {
  switch (treatment) {
    case Treatment::Copy:
      return "copied";
    case Treatment::Repackage:
      return "repackaged";
    case Treatment::Convert:
      return "converted";
  }
  return "?";
}

Result<MediaInfo> Probe(const std::string& path) {
  auto run = RunProcess({"ffprobe", "-v", "error", "-print_format", "json", "-show_format",
                         "-show_streams", "--", path});
  if (!run.Ok()) {
    std::string line = run.LastErrorLine();
    // ffprobe names the file at the start of its line; the caller names it already.
    if (auto colon = line.find(": "); colon != std::string::npos && line.rfind(path, 0) == 0)
      line = line.substr(colon + 2);
    return Error{"ffmpeg cannot read it (" + (line.empty() ? "no message" : line) + ")"};
  }
  nlohmann::json doc = nlohmann::json::parse(run.out, nullptr, false);
  if (!doc.is_object()) return Error{"ffprobe gave an answer that is not JSON"};
  MediaInfo info;
  const nlohmann::json format = doc.value("format", nlohmann::json::object());
  info.container = Text(format, "format_name");
  info.seconds = Number(format, "duration");
  info.bitRate = static_cast<std::int64_t>(Number(format, "bit_rate"));
  bool video = false;
  for (const auto& stream : doc.value("streams", nlohmann::json::array())) {
    const std::string type = Text(stream, "codec_type");
    // Cover art is listed as a video stream too; skipping it keeps a song with a picture from
    // passing as a video.
    const bool cover = stream.value("disposition", nlohmann::json::object()).value("attached_pic", 0) == 1;
    if (type == "video" && !video && !cover) {
      video = true;
      info.videoCodec = Text(stream, "codec_name");
      info.pixelFormat = Text(stream, "pix_fmt");
      info.width = stream.value("width", 0);
      info.height = stream.value("height", 0);
      if (info.seconds <= 0) info.seconds = Number(stream, "duration");
    } else if (type == "audio" && info.audioCodec.empty()) {
      info.audioCodec = Text(stream, "codec_name");
    }
  }
  if (!video) return Error{"it holds no video stream"};
  if (info.width <= 0 || info.height <= 0) return Error{"its video has no picture size"};
  return info;
}

// Walks the top-level boxes by their headers alone, so large files cost little. Each box starts
// with a 32-bit big-endian size, which includes the header, and a four-letter type.
Mp4Layout ReadMp4Layout(const std::string& path) {
  Mp4Layout layout;
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!in || ec) return layout;
  std::uint64_t at = 0;
  bool sawMedia = false;
  while (at + 8 <= size) {
    unsigned char head[16];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(head), 8)) break;
    std::uint64_t box = (std::uint64_t{head[0]} << 24) | (head[1] << 16) | (head[2] << 8) | head[3];
    const std::string type(reinterpret_cast<char*>(head) + 4, 4);
    // Size 1 means the real size follows as 64 bits; size 0 means the box runs to the end of the
    // file.
    if (box == 1) {
      if (!in.read(reinterpret_cast<char*>(head) + 8, 8)) break;
      box = 0;
      for (int i = 8; i < 16; ++i)
        box = (box << 8) | head[i];
    } else if (box == 0) {
      box = size - at;
    }
    // A box cannot be smaller than its 8-byte header, and a step of 0 would loop for ever.
    if (box < 8) break;
    if (type == "moov" && !sawMedia) layout.indexFirst = true;
    if (type == "mdat") sawMedia = true;
    // A box that claims more than remains shows a cut-off file: size 5000 at offset 1000 in a file
    // of 4000 bytes.
    if (at + box > size) {
      layout.truncated = true;
      break;
    }
    at += box;
  }
  return layout;
}

// Reads the duration from the movie header, mvhd inside moov, without starting ffprobe; 0 means it
// was not found.
double Mp4Seconds(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!in || ec) return 0;
  auto read = [&](std::uint64_t at, size_t n) {
    std::string bytes(n, '\0');
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(bytes.data(), static_cast<std::streamsize>(n))) bytes.clear();
    return bytes;
  };
  auto number = [](const std::string& b, size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i)
      v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
  };
  // Walks the boxes of [from, to) and returns where the first of `type` starts and ends.
  auto find = [&](std::uint64_t from, std::uint64_t to, const char* type) {
    for (std::uint64_t at = from; at + 8 <= to;) {
      const std::string head = read(at, 8);
      if (head.size() < 8) break;
      const std::uint64_t box = number(head, 0, 4);
      if (box < 8 || at + box > to) break;
      if (head.compare(4, 4, type) == 0) return std::make_pair(at + 8, at + box);
      at += box;
    }
    return std::make_pair(std::uint64_t{0}, std::uint64_t{0});
  };
  const auto moov = find(0, size, "moov");
  if (moov.second == 0) return 0;
  const auto mvhd = find(moov.first, moov.second, "mvhd");
  if (mvhd.second == 0) return 0;
  const std::string header = read(mvhd.first, 32);
  if (header.size() < 32) return 0;
  // Version 1 holds 64-bit times, which moves the time scale from byte 12 to 20 and the duration
  // from 16 to 24, where it ends at byte 32. A scale of 1000 with a duration of 12500 gives 12.5
  // seconds.
  const bool wide = header[0] == 1;
  const std::uint64_t scale = number(header, wide ? 20 : 12, 4);
  const std::uint64_t duration = wide ? number(header, 24, 8) : number(header, 16, 4);
  return scale > 0 ? static_cast<double>(duration) / static_cast<double>(scale) : 0;
}

// Picks the cheapest treatment that meets the limits. Unfit codecs or sizes need a new encoding;
// fitting streams in another container, or in an MP4 with its index last, are only repackaged.
Treatment Choose(const MediaInfo& info, const Mp4Layout& layout) {
  const int longest = std::max(info.width, info.height);
  const int shortest = std::min(info.width, info.height);
  const bool codecs = info.videoCodec == "h264" && info.pixelFormat == "yuv420p" &&
                      (info.audioCodec.empty() || info.audioCodec == "aac");
  // Comparing the long and short sides holds portrait and landscape to the same limits. An unknown
  // bit rate, 0, does not force a conversion.
  const bool fits = longest <= kLongestSide && shortest <= kShortestSide &&
                    info.width % 2 == 0 && info.height % 2 == 0 &&
                    (info.bitRate == 0 || info.bitRate <= kHighestBitRate);
  if (!codecs || !fits) return Treatment::Convert;
  if (IsMp4Family(info.container) && layout.indexFirst && !layout.truncated) return Treatment::Copy;
  return Treatment::Repackage;
}

Status MakeVideo(const std::string& source, const MediaInfo& info, Treatment treatment,
                 const std::string& out) {
  switch (treatment) {
    case Treatment::Copy: {
      std::error_code ec;
      std::filesystem::copy_file(source, out, std::filesystem::copy_options::overwrite_existing,
                                 ec);
      if (ec) return Error{"cannot copy it: " + ec.message()};
      return lumora::Success();
    }
    case Treatment::Repackage:
      // The ? makes audio optional, so silent videos pass. +faststart moves the index to the
      // front, and -f mp4 sets the format whatever out is called.
      return Ran(RunProcess(Ffmpeg({"-i", source, "-map", "0:v:0", "-map", "0:a:0?", "-c", "copy",
                                    "-movflags", "+faststart", "-f", "mp4", out})),
                 "ffmpeg could not repackage it");
    case Treatment::Convert:
      break;
  }
  // The fit filter only shrinks: 3840x2160 becomes 1920x1080, 1080x1920 stays, and 853x480 becomes
  // 852x480 because sides are rounded down to even.
  std::vector<std::string> argv =
      Ffmpeg({"-i", source, "-map", "0:v:0", "-map", "0:a:0?", "-vf", kFitFilter, "-c:v",
              "libx264", "-preset", "veryfast", "-crf", "23", "-maxrate", "6M", "-bufsize", "12M",
              "-profile:v", "high", "-c:a", "aac", "-b:a", "128k", "-ac", "2", "-movflags",
              "+faststart", "-f", "mp4", out});
  (void)info;
  return Ran(RunProcess(argv), "ffmpeg could not convert it");
}

// Short videos give a third of their length, so the moment stays inside them: 6 seconds gives 2,
// while 9 and 60 both give 3.
double PictureSecond(double duration) {
  if (duration <= 0) return 0;
  return duration > 9 ? 3.0 : duration / 3;
}

Status MakeThumbnail(const std::string& video, double seconds, const std::string& out) {
  char at[32];
  std::snprintf(at, sizeof at, "%.3f", seconds);
  // -ss before -i seeks in the input instead of decoding up to the moment. The picture keeps its
  // shape and gets bars: 640x480 becomes 240x180 with 40 pixels on each side.
  return Ran(RunProcess(Ffmpeg({"-ss", at, "-i", video, "-frames:v", "1", "-vf",
                                "scale=320:180:force_original_aspect_ratio=decrease,"
                                "pad=320:180:(ow-iw)/2:(oh-ih)/2,setsar=1",
                                "-q:v", "4", "-f", "image2", out})),
             "ffmpeg could not take its thumbnail");
}

Status MakeGroupPictures(const std::string& source, double seconds, const std::string& headerOut,
                         const std::string& iconOut) {
  char at[32];
  std::snprintf(at, sizeof at, "%.3f", seconds);
  std::vector<std::string> argv = Ffmpeg({});
  // At 0 no seek is passed, so a still picture can serve as the source too.
  if (seconds > 0) {
    argv.push_back("-ss");
    argv.push_back(at);
  }
  // One run makes both pictures: split hands the same decoded frame to the header chain and the
  // icon chain.
  for (const std::string& a :
       {std::string("-i"), source, std::string("-filter_complex"),
        "[0:v:0]split=2[a][b];[a]" + CutToFill(460, 640) + "[header];[b]" + CutToFill(128, 128) +
            "[icon]",
        std::string("-map"), std::string("[header]"), std::string("-frames:v"), std::string("1"),
        std::string("-q:v"), std::string("3"), std::string("-f"), std::string("image2"), headerOut,
        std::string("-map"), std::string("[icon]"), std::string("-frames:v"), std::string("1"),
        std::string("-f"), std::string("image2"), iconOut})
    argv.push_back(a);
  return Ran(RunProcess(argv), "ffmpeg could not make the group's pictures");
}

Status Decodes(const std::string& path) {
  auto run = RunProcess({"ffmpeg", "-nostdin", "-hide_banner", "-v", "error", "-xerror", "-i", path,
                         "-f", "null", "-"});
  if (!run.Ok()) return Ran(run, "does not play");
  // ffmpeg can report damage and still exit with 0, so a line on stderr counts as a failure too.
  if (std::string line = run.LastErrorLine(); !line.empty()) return Error{"does not play cleanly: " + line};
  return lumora::Success();
}

}  // namespace library

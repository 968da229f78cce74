// What the library does with ffprobe and ffmpeg: read a file's streams, choose whether a
// video is copied, repackaged or converted, and make the videos and pictures the app plays.
//
// Thread: any; every call runs its own child processes. Errors: a Result whose message is
// one line fit for the user (ffmpeg's last error line where it gave one).
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Result.h"

namespace library {

struct MediaInfo {
  std::string container;  // ffprobe's format name ("mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm")
  std::string videoCodec;
  std::string pixelFormat;
  int width = 0;
  int height = 0;
  double seconds = 0;         // 0 when unknown
  std::int64_t bitRate = 0;   // bits per second of the whole file; 0 when unknown
  std::string audioCodec;     // empty without sound
};

// Every player here plays H.264 (8-bit 4:2:0) with AAC sound in MP4 with its index first.
inline constexpr int kLongestSide = 1920;
inline constexpr int kShortestSide = 1080;
inline constexpr std::int64_t kHighestBitRate = 8'000'000;

enum class Treatment { Copy, Repackage, Convert };
const char* TreatmentName(Treatment treatment);

lumora::Result<MediaInfo> Probe(const std::string& path);

// What an MP4 family file's top-level boxes say: whether the index comes before the media,
// and whether a box runs past the end of the file (a cut download or copy).
struct Mp4Layout {
  bool indexFirst = false;
  bool truncated = false;
};
Mp4Layout ReadMp4Layout(const std::string& path);
// The duration an MP4's movie header gives, in seconds; 0 when it has none.
double Mp4Seconds(const std::string& path);

Treatment Choose(const MediaInfo& info, const Mp4Layout& layout);

// Writes the playable video of `source` to `out` (an .mp4 path).
lumora::Status MakeVideo(const std::string& source, const MediaInfo& info, Treatment treatment,
                         const std::string& out);
// A frame a few seconds in (sooner in short clips), as a 320 x 180 JPEG, letterboxed.
lumora::Status MakeThumbnail(const std::string& video, double seconds, const std::string& out);
// A group's header (460 x 640 JPEG) and icon (128 x 128 PNG), cut to fill from a picture or
// from a frame of a video (`seconds` 0 for a picture).
lumora::Status MakeGroupPictures(const std::string& source, double seconds,
                                 const std::string& headerOut, const std::string& iconOut);
// Decodes the whole file; an error names the first fault ffmpeg met.
lumora::Status Decodes(const std::string& path);

// The second at which a video's picture is taken.
double PictureSecond(double duration);

}  // namespace library

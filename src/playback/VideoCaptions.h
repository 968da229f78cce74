// VideoCaptions: the sing-along words of the catalogue's videos. A video's captions (its
// CaptionsUrl, WebVTT) are kept in the save folder's "Captions" as "<video file>.vtt",
// fetched when the video is downloaded or first played: named after the video's cached
// file, never after the captions' own address, they show offline too and are erased with
// the downloads. The player shows them while a parent has "Sing-along words" on
// (GameConstants::SING_ALONG_WORDS). Main thread only; a failure only means a video plays
// without words (logged).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VideoData;

namespace VideoCaptions {

// A larger captions file is not kept: the words of a song are a few kilobytes.
inline constexpr std::uint64_t kMaxBytes = 512 * 1024;

bool WordsOn();

// The catalogue's video that plays from `source` (its address or its cached copy), or null.
const VideoData* VideoFor(const std::string& source);

// Where the words of `video` are kept on the device.
std::string CachedPath(const VideoData& video);

// Erases every kept caption (with the downloads).
void EraseAll();

// Keeps the captions of these videos (by address) beside their cached files, fetching
// those missing. Videos without captions are skipped.
void Keep(const std::vector<std::string>& videoUrls);

// What the player is to show with `source`: nothing while the words are off or the video
// has none; the kept words when they are on the device; else, online, their address
// (and they are fetched for next time).
std::string SourceFor(const std::string& source);

}  // namespace VideoCaptions

/*
 * Resolves a playing source to a catalogue video, and that video to a captions file on the device
 * or an address online. SourceFor drives the lookup: it checks the setting, finds the video,
 * prefers the kept file, and otherwise starts Keep and hands back the address. The catalogue owns
 * the VideoData, so pointers from VideoFor are used at once and not stored.
 */
#include "playback/VideoCaptions.h"

#include <filesystem>

#include "cache/FileManager.h"
#include "catalogue/VideoJsonManager.h"
#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "playback/FrameConnectivity.h"
#include "storage/GameConstants.h"
#include "storage/Utilities.h"

namespace VideoCaptions {

bool WordsOn() {
  return lumora::PreferenceStore::Shared().GetInt(GameConstants::SING_ALONG_WORDS, 0) == 1;
}

const VideoData* VideoFor(const std::string& source) {
  VideoJsonManager* catalogue = VideoJsonManager::Instance.Get();
  if (!catalogue || !catalogue->rootObject.Rhymes || source.empty()) return nullptr;
  for (const VideoGroup& group : *catalogue->rootObject.Rhymes) {
    for (const VideoData& video : group.VideosList) {
      if (video.VideoUrl.empty()) continue;
      // A stream is matched by its address and a cached play by its file path, so both lead to the
      // same entry.
      if (video.VideoUrl == source || FileManager::GetFilePath(video.VideoUrl) == source) return &video;
    }
  }
  return nullptr;
}

namespace {

std::string Folder() {
  return lumora::files::Join(Utilities::SavePath(), "Captions");
}

}  // namespace

std::string CachedPath(const VideoData& video) {
  const std::string file = FileManager::GetFilePath(video.VideoUrl);
  if (file.empty()) return {};
  // The suffix is added to the whole file name: "song.mp4" becomes "song.mp4.vtt".
  return lumora::files::Join(Folder(), std::filesystem::path(file).filename().string() + ".vtt");
}

void EraseAll() {
  if (!lumora::files::IsDirectory(Folder())) return;
  if (auto erased = lumora::files::DeleteDirectory(Folder()); !erased)
    lumora::Log::Error("the kept words could not be erased: " + erased.message());
}

void Keep(const std::vector<std::string>& videoUrls) {
  for (const std::string& url : videoUrls) {
    const VideoData* video = VideoFor(url);
    if (!video || video->CaptionsUrl.empty()) continue;
    const std::string path = CachedPath(*video);
    // A file already there is never fetched again, so repeated calls for the same video cost no
    // download.
    if (path.empty() || lumora::files::Exists(path)) continue;
    if (auto made = lumora::files::CreateDirectories(std::filesystem::path(path).parent_path().string()); !made) {
      lumora::Log::Warning("the words of a song cannot be kept: " + made.message());
      continue;
    }
    lumora::HttpOptions options;
    options.limits = lumora::HttpLimits::For(lumora::DownloadKind::Text);
    options.limits->maxBodyBytes = kMaxBytes;
    auto request = FileManager::Http().Download(video->CaptionsUrl, path, options);
    // The address is captured by value because the request may finish after the catalogue entry is
    // gone.
    request->OnDone([captions = video->CaptionsUrl](lumora::HttpRequest& done) {
      if (!done.Succeeded())
        lumora::Log::Warning("the words of a song could not be kept: " + captions + ": " + done.Error());
    });
  }
}

std::string SourceFor(const std::string& source) {
  if (!WordsOn()) return {};
  const VideoData* video = VideoFor(source);
  if (!video || video->CaptionsUrl.empty()) return {};
  const std::string path = CachedPath(*video);
  if (!path.empty() && lumora::files::Exists(path)) return path;
  if (!FrameConnectivity::Online()) return {};
  // Keep only starts the download, so this first play uses the address and a later one finds the
  // file.
  Keep({video->VideoUrl});
  return video->CaptionsUrl;
}

}  // namespace VideoCaptions

/*
 * Stores the video, then scans the group by the stored record's address, as the parameter has been
 * moved from.
 */
#include "playback/DownloadedVideos.h"

#include <utility>

DownloadedVideos::DownloadedVideos(VideoData video, const std::vector<VideoData>& group)
    : DownloadedVideo(std::move(video)) {
  for (size_t i = 0; i < group.size(); ++i) {
    if (group[i].VideoUrl == DownloadedVideo.VideoUrl) {
      GlobalIndex = static_cast<int>(i);
      return;
    }
  }
}

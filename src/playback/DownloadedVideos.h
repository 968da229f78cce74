// DownloadedVideos: one video of the current group that is on the device, with the
// position in the group's list of the first video of the same address (-1 when none),
// computed once when the record is made.
#pragma once

#include <vector>

#include "catalogue/VideoCollection.h"

class DownloadedVideos {
 public:
  DownloadedVideos(VideoData video, const std::vector<VideoData>& group);

  VideoData DownloadedVideo;
  int GlobalIndex = -1;
};

// The catalogue records: VideoCollection (the groups), VideoGroup, VideoData, read from
// the catalogue document. Plain data; the catalogue loader owns the parsed tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Result.h"

// Titles per language from the catalogue ("VideoNameByLanguage": {"es": "Estrellita"}):
// language code → title, in document order.
using NamesByLanguage = std::vector<std::pair<std::string, std::string>>;

struct VideoData {
  std::string VideoName = "$Name$";
  NamesByLanguage VideoNameByLanguage;
  bool isFree = true;
  // Whole seconds since the Unix epoch, as decimal text; the parse time when missing.
  std::string UploadDate;
  std::string ThumbnailUrl;
  // Also the video's identity, compared exactly.
  std::string VideoUrl;
  // The song's words (WebVTT), shown while "Sing-along words" is on; empty for none.
  std::string CaptionsUrl;
  bool isFav = false;

  // The title in the app's language when the catalogue has one, else VideoName (which
  // stays the video's name for keys and analytics).
  const std::string& ShownName() const;
};

struct VideoGroup {
  std::string GroupName = "$Group$";
  NamesByLanguage GroupNameByLanguage;
  std::optional<std::string> GroupIcon;
  std::string GroupThumbnail;
  std::vector<VideoData> VideosList;

  const std::string& ShownName() const;
};

struct VideoCollection {
  // Absent when the document has no list; a null list reads as empty.
  std::optional<std::vector<VideoGroup>> Rhymes;

  // Parses the catalogue text. Missing members take their defaults and unknown ones are
  // ignored; text that is not a JSON object, or a member of the wrong type, is an error.
  static lumora::Result<VideoCollection> Parse(std::string_view text);
};

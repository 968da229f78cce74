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

// The title of `names` in the app's language now, else `name`.
const std::string& ShownNameOf(const NamesByLanguage& names, const std::string& name);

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

struct ChildProfile;

struct VideoGroup {
  // The longest age band kept; a longer one is not an age band and is left out.
  static constexpr size_t kMaxAgesChars = 16;

  std::string GroupName = "$Group$";
  NamesByLanguage GroupNameByLanguage;
  std::optional<std::string> GroupIcon;
  std::string GroupThumbnail;
  std::vector<VideoData> VideosList;
  // The ages the group is made for ("2-4"), so that a parent can approve by age; empty
  // when the catalogue does not say.
  std::string Ages;

  const std::string& ShownName() const;
};

struct VideoCollection {
  // The longest name (of a video or a group) kept, in characters; a longer one is cut at a
  // character and ends in an ellipsis.
  static constexpr size_t kMaxTextChars = 300;

  // Absent when the document has no list; a null list reads as empty.
  std::optional<std::vector<VideoGroup>> Rhymes;

  // Parses the catalogue text. Missing members take their defaults and unknown ones are
  // ignored; text that is not a JSON object, or a member of the wrong type, is an error.
  static lumora::Result<VideoCollection> Parse(std::string_view text);

  // Makes every relative address (pictures and videos; "videos/a.mp4", "/x/b.jpg")
  // absolute against the address the catalogue was read from, so that one library folder
  // works from any web server, CDN or local folder. Absolute addresses, and everything
  // when `catalogueUrl` is not absolute, stay as they are.
  void ResolveAddresses(std::string_view catalogueUrl);

  // The groups that `profile` may see, in order: the catalogue a child is shown.
  VideoCollection SeenBy(const ChildProfile& profile) const;
  // Every GroupName, in order.
  std::vector<std::string> GroupNames() const;
  // The age bands the groups have, each once, in the order they first appear.
  std::vector<std::string> AgeBands() const;
  // The groups made for `ages` exactly (approving by age is one band's groups).
  std::vector<std::string> GroupsOfAges(std::string_view ages) const;
};

// `address` made absolute against `base`, as above.
std::string ResolveAddress(std::string_view address, std::string_view base);

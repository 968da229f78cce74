/*
 * Turns the catalogue's JSON text into plain records and answers questions about them. Parse walks
 * the document once, handing each group to ReadGroup and each of its videos to ReadVideo; a
 * required type that does not match throws BadMember, which Parse turns into an error result.
 * ResolveAddresses then rewrites the records in place, while the queries after it copy out what
 * they return. A missing list stays distinct from an empty one through Parse and SeenBy.
 */
#include "catalogue/VideoCollection.h"

#include <algorithm>
#include <cctype>

#include <simdjson.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "common/DateTimeExtensions.h"
#include "platform/core/Url.h"
#include "platform/core/Utf8.h"
#include "platform/services/text/Translations.h"
#include "storage/Profiles.h"

namespace {

// The catalogue grows to tens of thousands of videos: it is read from a validated tape
// straight into the records, never through a tree of JSON values.
namespace dom = simdjson::dom;

// Carries a type error from the nested readers up to Parse, which catches it, so it does not leave
// this file.
struct BadMember : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Does not return, so callers may use the value they checked right after the call. For isFree the
// text reads: "isFree" is not a boolean.
[[noreturn]] void Bad(std::string_view name, const char* what) {
  throw BadMember("\"" + std::string(name) + "\" is " + what);
}

// A null leaves `out` as it was, which is how the defaults survive: a null VideoName keeps
// "$Name$". The unchecked getters are valid only because the switch has already tested the type.
// Fractions, booleans, arrays and objects are errors.
void ReadString(dom::element value, std::string_view name, std::string& out) {
  switch (value.type()) {
    case dom::element_type::NULL_VALUE:
      return;
    case dom::element_type::STRING:
      out = std::string_view(value.get_string().value_unsafe());
      return;
    // A date written as a number still reads as its decimal text.
    case dom::element_type::INT64:
      out = std::to_string(value.get_int64().value_unsafe());
      return;
    // simdjson uses this type only for integers too large for a signed 64-bit value.
    case dom::element_type::UINT64:
      out = std::to_string(value.get_uint64().value_unsafe());
      return;
    default:
      Bad(name, "not a string");
  }
}

// A name the app shows: bounded, since text is laid out in time that grows faster than its
// length.
void ReadName(dom::element value, std::string_view name, std::string& out) {
  ReadString(value, name, out);
  // size() counts bytes, which are never fewer than the characters, so text within the limit here
  // needs no closer look.
  if (out.size() > VideoCollection::kMaxTextChars)
    out = lumora::utf8::Truncate(out, VideoCollection::kMaxTextChars);
}

// Null keeps the default; a number or the text "true" is an error, not converted.
void ReadBool(dom::element value, std::string_view name, bool& out) {
  if (value.is_null()) return;
  if (!value.is_bool()) Bad(name, "not a boolean");
  out = value.get_bool().value_unsafe();
}

// A title per language. Optional extras: a member of another type, or an entry that is
// not a string, is left out rather than failing the catalogue.
void ReadNames(dom::element value, NamesByLanguage& out) {
  // Cleared first, so that a repeated member replaces the earlier titles instead of adding to
  // them.
  out.clear();
  dom::object names;
  if (value.get_object().get(names) != simdjson::SUCCESS) return;
  for (dom::key_value_pair name : names) {
    std::string_view text;
    if (name.value.get_string().get(text) != simdjson::SUCCESS) continue;
    std::string title(text);
    if (title.size() > VideoCollection::kMaxTextChars)
      title = lumora::utf8::Truncate(title, VideoCollection::kMaxTextChars);
    out.emplace_back(std::string(name.key), std::move(title));
  }
}

// The array `value`: empty when null, else its elements.
std::optional<dom::array> ReadArray(dom::element value, std::string_view name) {
  if (value.is_null()) return std::nullopt;
  dom::array array;
  if (value.get_array().get(array) != simdjson::SUCCESS) Bad(name, "not an array");
  return array;
}

// For elements that have no member name of their own; `what` starts the message, as in "a video is
// not an object".
dom::object RequireObject(dom::element value, const char* what) {
  dom::object object;
  if (value.get_object().get(object) != simdjson::SUCCESS)
    throw BadMember(std::string(what) + " is not an object");
  return object;
}

// Members are read in document order; a repeated name takes its last value.
VideoData ReadVideo(dom::element element, const std::string& now) {
  VideoData video;
  // Set before the members are read, so that a missing or null date keeps the parse time.
  video.UploadDate = now;
  for (dom::key_value_pair member : RequireObject(element, "a video")) {
    const std::string_view key = member.key;
    if (key == "VideoName")
      ReadName(member.value, key, video.VideoName);
    else if (key == "VideoNameByLanguage")
      ReadNames(member.value, video.VideoNameByLanguage);
    else if (key == "isFree")
      ReadBool(member.value, key, video.isFree);
    else if (key == "UploadDate")
      ReadString(member.value, key, video.UploadDate);
    else if (key == "ThumbnailUrl")
      ReadString(member.value, key, video.ThumbnailUrl);
    else if (key == "VideoUrl")
      ReadString(member.value, key, video.VideoUrl);
    else if (key == "CaptionsUrl")
      ReadString(member.value, key, video.CaptionsUrl);
    else if (key == "isFav")
      ReadBool(member.value, key, video.isFav);
  }
  return video;
}

VideoGroup ReadGroup(dom::element element, const std::string& now) {
  VideoGroup group;
  for (dom::key_value_pair member : RequireObject(element, "a group")) {
    const std::string_view key = member.key;
    if (key == "GroupName") {
      ReadName(member.value, key, group.GroupName);
    } else if (key == "GroupIcon") {
      // Handled apart from ReadString, which would leave an earlier value in place on null; here
      // null means no icon.
      if (member.value.is_null()) {
        group.GroupIcon.reset();
      } else {
        std::string text;
        ReadString(member.value, key, text);
        group.GroupIcon = std::move(text);
      }
    } else if (key == "GroupNameByLanguage") {
      ReadNames(member.value, group.GroupNameByLanguage);
    } else if (key == "GroupThumbnail") {
      ReadString(member.value, key, group.GroupThumbnail);
    } else if (key == "Ages") {
      // An optional extra: a band of another type or length is left out, not an error.
      std::string_view ages;
      if (member.value.get_string().get(ages) == simdjson::SUCCESS &&
          ages.size() <= VideoGroup::kMaxAgesChars)
        group.Ages = std::string(ages);
    } else if (key == "VideosList") {
      // A repeated list replaces the earlier one, and a null list leaves the group empty, which
      // makes Parse drop it.
      group.VideosList.clear();
      if (auto videos = ReadArray(member.value, key)) {
        group.VideosList.reserve(videos->size());
        for (dom::element item : *videos)
          group.VideosList.push_back(ReadVideo(item, now));
      }
    }
  }
  return group;
}

}  // namespace

// Returns a reference, not a copy: it may be `name` itself, so neither argument may be a temporary
// whose result is kept.
const std::string& ShownNameOf(const NamesByLanguage& names, const std::string& name) {
  if (names.empty()) return name;
  const std::string* shown =
      lumora::text::PickForLanguage(names, lumora::text::Translations::Global().Current());
  return shown ? *shown : name;
}

const std::string& VideoData::ShownName() const {
  return ShownNameOf(VideoNameByLanguage, VideoName);
}

const std::string& VideoGroup::ShownName() const {
  return ShownNameOf(GroupNameByLanguage, GroupName);
}

lumora::Result<VideoCollection> VideoCollection::Parse(std::string_view text) {
  // Owns the memory that the elements, keys and string views below point into, so it must outlive
  // the reading; the records keep copies of their own.
  dom::parser parser;
  dom::element root;
  // The last argument lets simdjson copy the text into a padded buffer, since it may read past the
  // end and a string_view promises no spare bytes.
  if (parser.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS)
    return lumora::Error{"the catalogue is not valid JSON"};
  dom::object members;
  if (root.get_object().get(members) != simdjson::SUCCESS)
    return lumora::Error{"the catalogue is not a JSON object"};
  // Taken once, so that all undated videos of one parse share the same time.
  const std::string now = DateTimeExtensions::GetCurrentUnixTime();
  try {
    VideoCollection collection;
    for (dom::key_value_pair member : members) {
      if (member.key != "Rhymes") continue;
      // Makes the list present even when the member is null, and empties it when the member is
      // repeated.
      collection.Rhymes.emplace();
      if (auto groups = ReadArray(member.value, "Rhymes")) {
        for (dom::element item : *groups) {
          // A group without videos shows nothing and would still cost a block, an icon and
          // a picture fetch each.
          VideoGroup group = ReadGroup(item, now);
          // The group has been read in full by now, so a member of the wrong type fails the parse
          // even in a group that would be dropped.
          if (!group.VideosList.empty()) collection.Rhymes->push_back(std::move(group));
        }
      }
    }
    return collection;
  } catch (const BadMember& bad) {
    return lumora::Error{std::string("the catalogue has a bad member: ") + bad.what()};
  }
}

std::string ResolveAddress(std::string_view address, std::string_view base) {
  const size_t scheme = lumora::url::SchemeLength(base);
  // An empty address must stay empty: joined to the base it would turn "no picture" into the
  // address of the folder.
  if (address.empty() || lumora::url::SchemeLength(address) > 0 || scheme == 0 ||
      base.substr(scheme, 3) != "://")
    return std::string(address);
  // Tested before the single slash, which would match as well. Only the scheme and its colon come
  // from the base.
  if (address.substr(0, 2) == "//")
    return std::string(base.substr(0, scheme + 1)) + std::string(address);
  const size_t authority = scheme + 3;
  // The authority ends at the first of these marks, so a base with a query but no path is still
  // cut in the right place.
  size_t pathStart = base.find_first_of("/?#", authority);
  if (pathStart == std::string_view::npos) pathStart = base.size();
  if (address.front() == '/') return std::string(base.substr(0, pathStart)) + std::string(address);
  std::string_view path = base.substr(0, base.find_first_of("?#", pathStart));
  const size_t lastSlash = path.rfind('/');
  const std::string folder = lastSlash == std::string_view::npos || lastSlash < pathStart
                                 ? std::string(path) + "/"
                                 : std::string(path.substr(0, lastSlash + 1));
  return folder + std::string(address);
}

// Changes a relative VideoUrl, which is the video's identity, so call it before anything stores or
// compares those addresses. Addresses it has made absolute are left alone by a later call.
void VideoCollection::ResolveAddresses(std::string_view catalogueUrl) {
  if (!Rhymes) return;
  for (VideoGroup& group : *Rhymes) {
    if (group.GroupIcon) group.GroupIcon = ResolveAddress(*group.GroupIcon, catalogueUrl);
    group.GroupThumbnail = ResolveAddress(group.GroupThumbnail, catalogueUrl);
    for (VideoData& video : group.VideosList) {
      video.ThumbnailUrl = ResolveAddress(video.ThumbnailUrl, catalogueUrl);
      video.VideoUrl = ResolveAddress(video.VideoUrl, catalogueUrl);
    }
  }
}

VideoCollection VideoCollection::SeenBy(const ChildProfile& profile) const {
  VideoCollection seen;
  if (!Rhymes) return seen;
  seen.Rhymes.emplace();
  // Approval goes by GroupName, not by the translated title, so changing the app's language does
  // not change what a child sees. If nothing is approved, the list is present but empty.
  for (const VideoGroup& group : *Rhymes)
    if (profile.MaySee(group.GroupName)) seen.Rhymes->push_back(group);
  return seen;
}

std::vector<std::string> VideoCollection::GroupNames() const {
  std::vector<std::string> names;
  if (!Rhymes) return names;
  for (const VideoGroup& group : *Rhymes) names.push_back(group.GroupName);
  return names;
}

// Bands are compared as text and not sorted: groups of "5-7", "2-4" and "5-7" give "5-7", "2-4".
std::vector<std::string> VideoCollection::AgeBands() const {
  std::vector<std::string> bands;
  if (!Rhymes) return bands;
  for (const VideoGroup& group : *Rhymes)
    if (!group.Ages.empty() && std::find(bands.begin(), bands.end(), group.Ages) == bands.end())
      bands.push_back(group.Ages);
  return bands;
}

std::vector<std::string> VideoCollection::GroupsOfAges(std::string_view ages) const {
  std::vector<std::string> names;
  // Groups without a band have empty Ages, so an empty request would otherwise match all of them.
  if (!Rhymes || ages.empty()) return names;
  for (const VideoGroup& group : *Rhymes)
    if (group.Ages == ages) names.push_back(group.GroupName);
  return names;
}

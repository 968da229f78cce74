#include "catalogue/VideoCollection.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/DateTimeExtensions.h"

namespace {

using nlohmann::json;

struct BadMember : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const json* Member(const json& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

void ReadString(const json& object, const char* name, std::string& out) {
  const json* value = Member(object, name);
  if (!value || value->is_null()) return;
  if (value->is_string()) {
    out = value->get<std::string>();
  } else if (value->is_number_integer()) {
    // A date written as a number still reads as its decimal text.
    out = value->dump();
  } else {
    throw BadMember(std::string("\"") + name + "\" is not a string");
  }
}

void ReadBool(const json& object, const char* name, bool& out) {
  const json* value = Member(object, name);
  if (!value || value->is_null()) return;
  if (!value->is_boolean()) throw BadMember(std::string("\"") + name + "\" is not a boolean");
  out = value->get<bool>();
}

// The array member `name`: null when missing or null (read as empty), else the array.
const json* ReadArray(const json& object, const char* name) {
  const json* value = Member(object, name);
  if (!value || value->is_null()) return nullptr;
  if (!value->is_array()) throw BadMember(std::string("\"") + name + "\" is not an array");
  return value;
}

void RequireObject(const json& value, const char* what) {
  if (!value.is_object()) throw BadMember(std::string(what) + " is not an object");
}

VideoData ReadVideo(const json& object, const std::string& now) {
  RequireObject(object, "a video");
  VideoData video;
  video.UploadDate = now;
  ReadString(object, "VideoName", video.VideoName);
  ReadBool(object, "isFree", video.isFree);
  ReadString(object, "UploadDate", video.UploadDate);
  ReadString(object, "ThumbnailUrl", video.ThumbnailUrl);
  ReadString(object, "VideoUrl", video.VideoUrl);
  ReadBool(object, "isFav", video.isFav);
  return video;
}

VideoGroup ReadGroup(const json& object, const std::string& now) {
  RequireObject(object, "a group");
  VideoGroup group;
  ReadString(object, "GroupName", group.GroupName);
  if (const json* icon = Member(object, "GroupIcon"); icon && !icon->is_null()) {
    std::string text;
    ReadString(object, "GroupIcon", text);
    group.GroupIcon = std::move(text);
  }
  ReadString(object, "GroupThumbnail", group.GroupThumbnail);
  if (const json* videos = ReadArray(object, "VideosList")) {
    for (const auto& item : *videos)
      group.VideosList.push_back(ReadVideo(item, now));
  }
  return group;
}

}  // namespace

lumora::Result<VideoCollection> VideoCollection::Parse(std::string_view text) {
  json root = json::parse(text, nullptr, false);
  if (root.is_discarded()) return lumora::Error{"the catalogue is not valid JSON"};
  if (!root.is_object()) return lumora::Error{"the catalogue is not a JSON object"};
  const std::string now = DateTimeExtensions::GetCurrentUnixTime();
  try {
    VideoCollection collection;
    const json* rhymes = Member(root, "Rhymes");
    if (rhymes) {
      collection.Rhymes.emplace();
      if (const json* groups = ReadArray(root, "Rhymes")) {
        for (const auto& item : *groups)
          collection.Rhymes->push_back(ReadGroup(item, now));
      }
    }
    return collection;
  } catch (const BadMember& bad) {
    return lumora::Error{std::string("the catalogue has a bad member: ") + bad.what()};
  }
}

// The video catalogue, as the server or the cache file delivers it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalogue/VideoCollection.h"
#include "storage/Profiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = VideoCollection::Parse(text);
  if (!parsed || !parsed->Rhymes) return 0;
  std::size_t videos = 0;
  for (const auto& group : *parsed->Rhymes) {
    for (const auto& video : group.VideosList)
      videos += video.VideoUrl.size() + video.VideoName.size();
  }
  // Approving by the first age band: with new groups hidden the profile sees approved groups
  // only.
  const auto bands = parsed->AgeBands();
  if (!bands.empty()) {
    ChildProfile young;
    young.ApprovedGroups = parsed->GroupsOfAges(bands.front());
    young.KnownGroups = parsed->GroupNames();
    young.ShowNewGroups = false;
    const VideoCollection seen = parsed->SeenBy(young);
    for (const auto& group : *seen.Rhymes)
      if (std::find(young.ApprovedGroups.begin(), young.ApprovedGroups.end(), group.GroupName) ==
          young.ApprovedGroups.end())
        __builtin_trap();
  }
  return videos == static_cast<std::size_t>(-1) ? 1 : 0;
}

// The video scene's pictures, drawn in code and registered as built-in images: block
// patterns, the header placeholder, the item card's frame halves, the play badge (active
// and inactive), the download icon, the progress track and fill, the heart's disc, the
// "NEW" badge, numbered circles for groups without an icon, and the animated character packs.
#pragma once

#include <string>
#include <vector>

#include "platform/render/Image.h"

// The built-in picture of a group without an icon: its number (index + 1) in a circle.
inline std::string GroupNumberImageName(size_t index) {
  return "group_number_" + std::to_string(index + 1);
}

namespace scenes {

namespace art {
inline constexpr const char* kBlockPattern = "video_block_pattern";
inline constexpr const char* kHeaderPlaceholder = "video_header_placeholder";
inline constexpr const char* kCardFrameLeft = "video_card_frame_left";
inline constexpr const char* kCardFrameRight = "video_card_frame_right";
inline constexpr const char* kThumbPlaceholder = "video_thumb_placeholder";
inline constexpr const char* kPlayBadge = "video_play_badge";
inline constexpr const char* kPlayBadgeOff = "video_play_badge_off";
inline constexpr const char* kDownloadIcon = "video_download_icon";
inline constexpr const char* kProgressFill = "video_progress_fill";
inline constexpr const char* kProgressTrack = "video_progress_track";
inline constexpr const char* kFavDisc = "video_fav_disc";
inline constexpr const char* kNewBadge = "video_new_badge";
inline constexpr const char* kFilmstripOn = "video_filmstrip_on";
inline constexpr const char* kFilmstripOff = "video_filmstrip_off";
inline constexpr const char* kIconRing = "video_icon_ring";
}  // namespace art

struct CharacterPack {
  std::string name;                 // "sun", "star", ...
  std::vector<std::string> frames;  // built-in image names, in order
  float secondsPerFrame;
};

// The character packs, with their frame names (registered by RegisterVideoArt).
const std::vector<CharacterPack>& CharacterPacks();
// Registers every picture above (once), and numbered circles 1..groupCount.
void RegisterVideoArt(size_t groupCount);

lumora::render::Image MakeCharacterFrame(const std::string& pack, int frame, int size);
lumora::render::Image MakeNumberCircle(int number, int size);

}  // namespace scenes

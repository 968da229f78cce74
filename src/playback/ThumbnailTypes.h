// The records of a video item: its kind, the frame images by content kind, and the image
// pairs of the filmstrip mark and the play badge.
#pragma once

#include <memory>

#include "platform/ui/Graphic.h"
#include "playback/VideoContentTypes.h"

enum class ThumbnailTypes { Gallery = 0, Video = 1 };

struct ThumbnailFrameDetail {
  std::shared_ptr<lumora::ui::Sprite> FrameSprite;
  VideoContentTypes RelativeContentType = VideoContentTypes::Rhymes;
};

struct FilmstripThumbnailState {
  std::shared_ptr<lumora::ui::Sprite> ActiveSprite;
  std::shared_ptr<lumora::ui::Sprite> DeactiveSprite;
};

// The handler types of file-cache requests. A completion handler receives absent when the
// files were cached and no data was wanted, an empty list when a batch completed and no
// data was wanted, and otherwise one entry per URL (clips: one per URL, in loading order).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cache/EFileType.h"
#include "platform/services/audio/Audio.h"
#include "platform/services/image/Image.h"

// A picture from the cache, named after its URL's base name.
struct CachedImage {
  std::string name;
  lumora::Image pixels;
};

using ImageList = std::vector<std::shared_ptr<const CachedImage>>;  // null: undecodable
using ClipList = std::vector<std::shared_ptr<lumora::AudioClip>>;
using TextList = std::vector<std::optional<std::string>>;  // absent: unreadable
using PathList = std::vector<std::string>;

using OnVideoComplete = std::function<void(const std::optional<PathList>&)>;
using OnImageComplete = std::function<void(const std::optional<ImageList>&)>;
using OnDataComplete = std::function<void(const std::optional<TextList>&)>;
using OnAudioComplete = std::function<void(const std::optional<ClipList>&)>;
// Which one a batch holds depends on the request operation that made or joined it.
using CompletionHandler =
    std::variant<OnVideoComplete, OnImageComplete, OnDataComplete, OnAudioComplete>;

using FailureHandler = std::function<void(EFailureReason reason, const std::string& message)>;
using ProgressHandler = std::function<void(float percent)>;

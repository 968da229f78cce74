// The kinds of files the app caches, and the one table of their names and extensions. The
// file cache sorts its files by it and the data-file naming names cached data files by it,
// so the two always agree on which folder under "Save" a URL belongs to.
#pragma once

#include <array>
#include <string_view>

enum class EFileType { Video = 0, Audio = 1, Image = 2, Data = 3, Invalid = 4 };

struct FileKind {
  EFileType type;
  // "Video", "Audio", "Image" or "Data": also the kind's folder under "Save".
  std::string_view name;
  // Without the dot, matched exactly (case-sensitive); unused places are empty.
  std::array<std::string_view, 2> extensions;
};

inline constexpr std::array<FileKind, 4> kFileKinds{{
    {EFileType::Video, "Video", {"avi", "mp4"}},
    {EFileType::Audio, "Audio", {"mp3"}},
    {EFileType::Image, "Image", {"png", "jpg"}},
    {EFileType::Data, "Data", {"json"}},
}};

// The kind whose extensions hold `extension` (no dot); Invalid for any other.
EFileType FileTypeOfExtension(std::string_view extension);
// The kind's name ("Invalid" for Invalid).
std::string_view FileTypeName(EFileType type);
// The kind's extensions, each with its leading dot, separated by '|' (".avi|.mp4"); "."
// for Invalid.
std::string_view FileTypeExtensions(EFileType type);

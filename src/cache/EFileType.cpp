/*
 * Maps each file kind to its extensions, joined by '|', and to its name, which the cache uses as a
 * folder name; a value without a case of its own gives "." and "Invalid".
 */
#include "cache/EFileType.h"

std::string_view FileTypeExtensions(EFileType type) {
  switch (type) {
    case EFileType::Video:
      return ".avi|.mp4";
    case EFileType::Audio:
      return ".mp3";
    case EFileType::Image:
      return ".png|.jpg";
    case EFileType::Data:
      return ".json";
    case EFileType::Invalid:
      break;
  }
  return ".";
}

std::string_view FileTypeName(EFileType type) {
  switch (type) {
    case EFileType::Video:
      return "Video";
    case EFileType::Audio:
      return "Audio";
    case EFileType::Image:
      return "Image";
    case EFileType::Data:
      return "Data";
    case EFileType::Invalid:
      break;
  }
  return "Invalid";
}

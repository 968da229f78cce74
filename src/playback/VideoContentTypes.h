// VideoContentTypes: the content kinds the video scene browses. This app has one.
#pragma once

#include <string>

enum class VideoContentTypes { Rhymes = 0 };

// The member's name ("Rhymes").
inline std::string ContentTypeName(VideoContentTypes type) {
  switch (type) {
    case VideoContentTypes::Rhymes:
      return "Rhymes";
  }
  return "Rhymes";
}

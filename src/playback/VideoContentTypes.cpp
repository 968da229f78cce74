/*
 * Names a content kind, falling back to its number as text.
 */
#include "playback/VideoContentTypes.h"

std::string ToString(VideoContentTypes type) {
  switch (type) {
    case VideoContentTypes::Rhymes:
      return "Rhymes";
  }
  return std::to_string(static_cast<int>(type));
}

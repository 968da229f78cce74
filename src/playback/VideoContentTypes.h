// VideoContentTypes: the kind of content the gallery is browsing; the analytics event of a
// local play is named after it, in lower case.
#pragma once

#include <string>

enum class VideoContentTypes { Rhymes = 0 };

// The value's name as written ("Rhymes").
std::string ToString(VideoContentTypes type);

// VideoJsonManager: the catalogue loader. The start-up work fills this class in; until then
// it declares only what the UI framework calls.
#pragma once

#include "platform/runtime/Component.h"
#include "platform/runtime/Object.h"

class VideoJsonManager : public lumora::Component {
 public:
  // Set when the loader first becomes active.
  static inline lumora::Ref<VideoJsonManager> Instance;

  // Loads the catalogue: the cached copy, or a download when it is missing or outdated.
  virtual void FetchVideoData() {}
};

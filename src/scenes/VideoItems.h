// The video items of the running scene, told of what concerns them all: the gallery's,
// the grid's and the filmstrip's items come and go as those are filled, so each message
// finds the items alive when it comes instead of keeping a list of them. Main thread only.
#pragma once

#include <vector>

#include "platform/runtime/Engine.h"
#include "platform/runtime/Object.h"
#include "playback/ThumbnailHelper.h"

namespace scenes {

// A handler that calls `method` on every video item; an item destroyed by an earlier one's
// call is skipped.
template <typename... Args>
auto TellEveryItem(void (ThumbnailHelper::*method)(Args...)) {
  return [method](Args... args) {
    std::vector<lumora::Ref<ThumbnailHelper>> items;
    for (ThumbnailHelper* item : lumora::Engine::Get().FindComponents<ThumbnailHelper>())
      items.emplace_back(item);
    for (const lumora::Ref<ThumbnailHelper>& item : items) {
      if (ThumbnailHelper* alive = item.Get()) (alive->*method)(args...);
    }
  };
}

}  // namespace scenes

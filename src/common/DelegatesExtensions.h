// DelegatesExtensions::SafeInvoke: calls a callback that may be absent (an empty
// std::function, a null function pointer, or an Event with no handlers).
#pragma once

#include <functional>
#include <utility>

#include "platform/runtime/Event.h"

namespace DelegatesExtensions {

template <typename... Params, typename... Args>
void SafeInvoke(const std::function<void(Params...)>& callback, Args&&... args) {
  if (callback) callback(std::forward<Args>(args)...);
}

template <typename... Params, typename... Args>
void SafeInvoke(void (*callback)(Params...), Args&&... args) {
  if (callback) callback(std::forward<Args>(args)...);
}

template <typename... Params, typename... Args>
void SafeInvoke(lumora::Event<Params...>& event, Args&&... args) {
  event.Invoke(std::forward<Args>(args)...);
}

}  // namespace DelegatesExtensions

// Event<Args...>: a multicast callback.
//
// Thread: main thread only. Handlers are added as a callable (removed again by the token
// Add returns) or as an (object, member function) pair (removed by the same pair, or by
// token). Invoke() calls the handlers in the order they were added; with no handlers it
// does nothing. Adding or removing during an Invoke() is safe and takes effect from the
// next Invoke(): the running call sees the handler list as it was when it began.
// A member handler on a Node or Component is skipped once that object is destroyed.
// Handlers must not destroy the Event they are called from.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/runtime/Object.h"

namespace lumora {

using EventToken = std::uint64_t;

template <typename... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  EventToken Add(Handler handler) {
    if (!handler) return 0;
    auto entry = std::make_unique<Entry>();
    entry->token = ++lastToken_;
    entry->handler = std::move(handler);
    entries_.push_back(std::move(entry));
    return lastToken_;
  }

  // Adds `object->*method`; remove it with Remove(object, method).
  template <typename T, typename M>
  requires std::is_member_function_pointer_v<M> EventToken Add(T* object, M method) {
    static_assert(sizeof(M) <= kKeySize, "member function pointer too large");
    auto entry = std::make_unique<Entry>();
    entry->token = ++lastToken_;
    entry->object = object;
    std::memcpy(entry->key, &method, sizeof(M));
    entry->keySize = sizeof(M);
    if constexpr (std::is_base_of_v<Object, T>) {
      std::weak_ptr<detail::LifeFlag> life = static_cast<const Object*>(object)->LifeFlag();
      entry->handler = [object, method, life](Args... args) {
        auto flag = life.lock();
        if (flag && flag->alive) (object->*method)(args...);
      };
    } else {
      entry->handler = [object, method](Args... args) { (object->*method)(args...); };
    }
    entries_.push_back(std::move(entry));
    return lastToken_;
  }

  // Removes the handler added with this token; false when there is none.
  bool Remove(EventToken token) {
    for (auto& e : entries_) {
      if (e->token == token && !e->removed) return MarkRemoved(*e);
    }
    return false;
  }

  // Removes the first live handler added as (object, method).
  template <typename T, typename M>
  requires std::is_member_function_pointer_v<M>
  bool Remove(T* object, M method) {
    for (auto& e : entries_) {
      if (e->removed || e->object != static_cast<const void*>(object) || e->keySize != sizeof(M))
        continue;
      if (std::memcmp(e->key, &method, sizeof(M)) == 0) return MarkRemoved(*e);
    }
    return false;
  }

  void Clear() {
    for (auto& e : entries_) {
      if (e->removed) continue;
      e->removed = true;
      e->removedAt = ++generation_;
    }
    if (invoking_ == 0) Compact();
  }

  bool Empty() const {
    for (const auto& e : entries_) {
      if (!e->removed) return false;
    }
    return true;
  }

  void Invoke(Args... args) {
    const size_t count = entries_.size();
    const std::uint64_t generation = generation_;
    ++invoking_;
    for (size_t i = 0; i < count; ++i) {
      // A handler removed during this call still runs: the call keeps its snapshot.
      Entry* e = entries_[i].get();
      if (e->removed && e->removedAt <= generation) continue;
      e->handler(args...);
    }
    if (--invoking_ == 0) Compact();
  }
  void operator()(Args... args) { Invoke(std::forward<Args>(args)...); }

 private:
  static constexpr size_t kKeySize = 16;

  struct Entry {
    EventToken token = 0;
    Handler handler;
    const void* object = nullptr;
    unsigned char key[kKeySize] = {};
    size_t keySize = 0;
    bool removed = false;
    std::uint64_t removedAt = 0;
  };

  bool MarkRemoved(Entry& e) {
    e.removed = true;
    e.removedAt = ++generation_;
    if (invoking_ == 0) Compact();
    return true;
  }

  void Compact() {
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->removed; });
  }

  // Entries stay put while handlers add more, so a running call never sees one move.
  std::vector<std::unique_ptr<Entry>> entries_;
  EventToken lastToken_ = 0;
  std::uint64_t generation_ = 0;
  int invoking_ = 0;
};

}  // namespace lumora

// Object and Ref<T>: identity and weak handles for everything in the scene graph.
//
// Thread: main thread only. Every Node and Component is an Object with a unique instance
// id (positive, never reused in a run). Objects are owned by the tree (parents own
// children, nodes own components); code that keeps an object across frames, or reaches it
// from something asynchronous (a task, a timed call, a tween or HTTP callback), holds a
// Ref<T>. A Ref compares equal to nullptr once its object is destroyed. Destruction is
// deferred to the end of the frame, so a Ref to an object whose Destroy() was called stays
// non-null until then; IsDestroying() tells the two apart.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>

namespace lumora {

namespace detail {
// Shared between an object and the Refs to it; outlives the object.
struct LifeFlag {
  bool alive = true;
};
}  // namespace detail

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  int InstanceId() const { return instanceId_; }
  // True from Destroy() until the object is gone at the end of the frame.
  bool IsDestroying() const { return destroying_; }

  const std::shared_ptr<detail::LifeFlag>& LifeFlag() const { return life_; }

 protected:
  Object();
  virtual ~Object();

 private:
  friend class Engine;
  friend class Node;
  friend class Component;

  void MarkGone() { life_->alive = false; }

  int instanceId_;
  bool destroying_ = false;
  std::shared_ptr<detail::LifeFlag> life_;
};

// A weak handle to a Node, a Component or a subclass of either.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) : ptr_(object) {
    if (object) life_ = static_cast<const Object*>(object)->LifeFlag();
  }
  template <typename U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : Ref(other.Get()) {}

  // The object, or nullptr once it is destroyed.
  T* Get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return Get(); }
  T& operator*() const { return *Get(); }
  explicit operator bool() const { return Get() != nullptr; }

  // A Ref of another type to the same object, null when it is not one.
  template <typename U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(Get()));
  }

  void Reset() {
    ptr_ = nullptr;
    life_.reset();
  }

  friend bool operator==(const Ref& r, std::nullptr_t) { return r.Get() == nullptr; }
  template <typename U>
  friend bool operator==(const Ref& a, const Ref<U>& b) {
    return a.Get() == b.Get();
  }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<detail::LifeFlag> life_;
};

// A deferred call to `method` of the object `ref` names: it does nothing once the object
// is destroyed, and returns a default value then. The handle checked is the handle called
// through, so a guard cannot test one object and call another.
//   button->onClick.Add(lumora::BindWeak(Ref<Player>(player), &Player::Stop));
//   std::function<bool()> playing = lumora::BindWeak(player, &Player::IsVideoPlaying);
template <typename T, typename C, typename R, typename... Params, typename... Bound>
requires std::is_base_of_v<C, T>
auto BindWeak(Ref<T> ref, R (C::*method)(Params...), Bound&&... bound) {
  return [ref = std::move(ref), method, ... bound = std::forward<Bound>(bound)](auto&&... args) {
    if constexpr (std::is_void_v<R>) {
      if (T* object = ref.Get()) (object->*method)(bound..., std::forward<decltype(args)>(args)...);
    } else {
      T* object = ref.Get();
      return object ? R((object->*method)(bound..., std::forward<decltype(args)>(args)...)) : R{};
    }
  };
}
template <typename T, typename C, typename R, typename... Params, typename... Bound>
requires std::is_base_of_v<C, T>
auto BindWeak(Ref<T> ref, R (C::*method)(Params...) const, Bound&&... bound) {
  return [ref = std::move(ref), method, ... bound = std::forward<Bound>(bound)](auto&&... args) {
    if constexpr (std::is_void_v<R>) {
      if (T* object = ref.Get()) (object->*method)(bound..., std::forward<decltype(args)>(args)...);
    } else {
      T* object = ref.Get();
      return object ? R((object->*method)(bound..., std::forward<decltype(args)>(args)...)) : R{};
    }
  };
}
template <typename T, typename M, typename... Bound>
auto BindWeak(T* object, M method, Bound&&... bound) {
  return BindWeak(Ref<T>(object), method, std::forward<Bound>(bound)...);
}

}  // namespace lumora

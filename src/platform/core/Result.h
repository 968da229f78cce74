// Result<T>: the one error convention of the platform layer. A call that can fail returns
// either a value or an Error carrying a human-readable message; nothing throws across the
// frame loop. Results are plain values, safe to move between threads.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace lumora {

struct Error {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<T>(state_); }
  const T& value() const& { return std::get<T>(state_); }
  // By value, so that `for (auto& x : Call().value())` does not dangle.
  T value() && { return std::get<T>(std::move(state_)); }
  T value_or(T fallback) const { return ok() ? std::get<T>(state_) : std::move(fallback); }

  const Error& error() const { return std::get<Error>(state_); }
  const std::string& message() const { return error().message; }

  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, Error> state_;
};

// For calls that succeed with nothing to return.
struct Ok {};
using Status = Result<Ok>;
inline Status Success() {
  return Ok{};
}

}  // namespace lumora

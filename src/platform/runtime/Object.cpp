/*
 * Numbers objects as they are built and turns their Refs null on destruction.
 */
#include "platform/runtime/Object.h"

#include "platform/runtime/MainThread.h"

namespace lumora {
namespace {
// Incremented before use, so the first id is 1.
int gLastInstanceId = 0;
}

Object::Object() : instanceId_(++gLastInstanceId), life_(std::make_shared<detail::LifeFlag>()) {
  LUMORA_MAIN_THREAD_ONLY();
}

Object::~Object() {
  LUMORA_MAIN_THREAD_ONLY();
  life_->alive = false;
}

}  // namespace lumora

/*
 * Numbers objects from 1; destruction clears the shared flag, so Refs read null.
 */
#include "platform/runtime/Object.h"

namespace lumora {
namespace {
int gLastInstanceId = 0;
}

Object::Object() : instanceId_(++gLastInstanceId), life_(std::make_shared<detail::LifeFlag>()) {}

Object::~Object() {
  life_->alive = false;
}

}  // namespace lumora

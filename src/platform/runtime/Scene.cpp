/*
 * Defines Scene's destructor where Node is complete, as deleting roots requires.
 */
#include "platform/runtime/Scene.h"

#include "platform/runtime/Node.h"

namespace lumora {

Scene::~Scene() = default;

}  // namespace lumora

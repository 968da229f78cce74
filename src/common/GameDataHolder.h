// GameDataHolder: holder of the learning-activity data, reached through Instance(). It
// lives on the object "_GameData_Deserialize" under the persistent container
// "SingletonObjects". The video app itself never reads it.
#pragma once

#include "platform/runtime/Component.h"

class GameDataHolder : public lumora::Component {
 public:
  // Finds or creates the container and the holder; null (with an error logged) when that
  // fails.
  static GameDataHolder* Instance();
};

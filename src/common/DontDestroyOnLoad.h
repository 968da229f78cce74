// DontDestroyOnLoad: marks the object that carries it persistent (kept across scene loads).
#pragma once

#include "platform/runtime/Component.h"

class DontDestroyOnLoad : public lumora::Component {
 protected:
  void OnCreated() override;
};

// ConfigManager: the owner of the content configuration. Its one use today is the event
// raised when a new localization table has been loaded, on which every enabled
// LocalizedText shows its text again.
#pragma once

#include "common/GenericSingleton.h"
#include "platform/runtime/Event.h"

class ConfigManager : public GenericManager<ConfigManager> {
 public:
  static lumora::Event<>& OnLocalizationTextLoaded() {
    static lumora::Event<> event;
    return event;
  }
};

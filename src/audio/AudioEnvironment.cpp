#include "audio/AudioEnvironment.h"

#include "common/SingletonSupport.h"
#include "platform/runtime/Engine.h"

AudioEnvironment& AudioEnvironment::Current() {
  return singleton_support::PerRun<AudioEnvironment>();
}

bool AudioEnvironment::IsLayerOn(EAudioLayer layer) {
  const auto& isOn = Current().isLayerOn;
  return !isOn || isOn(layer);
}

bool AudioEnvironment::ActiveSceneIs(const std::string& name) {
  lumora::Engine* engine = lumora::Engine::Current();
  return !name.empty() && engine && engine->ActiveScene().Name() == name;
}

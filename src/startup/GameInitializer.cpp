/*
 * Publishes the initializer enabled last through a static pointer, keeps its node across scene
 * loads, and passes tagged ad lines to the platform log.
 */
#include "startup/GameInitializer.h"

#include "common/DontDestroyOnLoad.h"
#include "platform/core/Log.h"
#include "platform/runtime/Node.h"

namespace Corvane::Common {

void AdLogger::Log(std::string_view tag, std::string_view text) const {
  lumora::Log::Write(lumora::LogLevel::Info, tag, text);
}
void AdLogger::LogWarning(std::string_view tag, std::string_view text) const {
  lumora::Log::Write(lumora::LogLevel::Warning, tag, text);
}
void AdLogger::LogError(std::string_view tag, std::string_view text) const {
  lumora::Log::Write(lumora::LogLevel::Error, tag, text);
}

void GameInitializer::OnEnabled() {
  Instance = this;
  // Enabling can happen more than once, so the component is added only when absent.
  if (!GetNode()->GetComponent<DontDestroyOnLoad>()) GetNode()->AddComponent<DontDestroyOnLoad>();
}

void GameInitializer::OnDestroyed() {
  // Another initializer may have taken over the pointer, which must then stay.
  if (Instance == this) Instance = nullptr;
}

}  // namespace Corvane::Common

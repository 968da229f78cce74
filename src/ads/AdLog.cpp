/*
 * Sends ad log lines through the initializer's logger and tag, or through a temporary logger with
 * the fixed tag while no initializer exists, so ad code can log at any point of start-up.
 */
#include "ads/AdLog.h"

#include "services/KestoInternet.h"
#include "startup/GameInitializer.h"

namespace Assets::KestoAds {

using Corvane::Common::AdLogger;
using Corvane::Common::GameInitializer;

void AdLog(const std::string& text) {
  if (GameInitializer* init = GameInitializer::Instance) {
    init->Adlogger.Log(init->ADSTAG, text);
  } else {
    AdLogger().Log(GameInitializer::kAdsTag, text);
  }
}

void AdLogError(const std::string& text) {
  if (GameInitializer* init = GameInitializer::Instance) {
    init->Adlogger.LogError(init->ADSTAG, text);
  } else {
    AdLogger().LogError(GameInitializer::kAdsTag, text);
  }
}

bool IsOnline() {
  KestoInternet* internet = KestoInternet::Instance();
  // No internet service counts as offline.
  return internet && internet->Status();
}

}  // namespace Assets::KestoAds

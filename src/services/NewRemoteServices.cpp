#include "services/NewRemoteServices.h"

#include <sstream>

#include "platform/core/Log.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/remoteconfig/PlatformServices.h"
#include "platform/services/settings/Settings.h"
#include "services/KestoInternet.h"

namespace {

using lumora::Log;
using lumora::Settings;

constexpr const char* kJsonVersion = "JsonVersion";
constexpr float kRemoteVersion = 0.1f;
constexpr float kAdBufferPeriod = 60;
constexpr float kRateUsBufferTime = 780;
constexpr float kPromoPopupBufferTime = 600;

std::string Setting(std::string_view name) {
  return Settings::Global().GetString(name);
}

}  // namespace

NewRemoteServices::NewRemoteServices()
    : RemoteConfigId(Setting(lumora::setting::kRemoteConfigEnvironmentId)) {
  ResetToBuiltInDefaults();
}

void NewRemoteServices::ResetToBuiltInDefaults() {
  REMOTE_VERSION = kRemoteVersion;
  AD_BUFFER_PERIOD = kAdBufferPeriod;
  RATEUS_BUFFER_TIME = kRateUsBufferTime;
  PROMO_POPUP_BUFFER_TIME = kPromoPopupBufferTime;
  INTERSTITIAL_AD_UNITS = Setting("INTERSTITIAL_AD_UNITS");
  BANNER_AD_UNITS = Setting("BANNER_AD_UNITS");
  INTERNET_CHECK_URL = Setting(lumora::setting::kInternetCheckUrl);
  RATE_US_URL = Setting("RATE_US_URL");
  PRIVACY_URL = Setting("PRIVACY_URL");
  MORE_APPS_URL = Setting("MORE_APPS_URL");
  VIDEO_JSON_URL = Setting("VIDEO_JSON_URL");
  PROMO_URL = Setting("PROMO_URL");
}

void NewRemoteServices::OnFirstActive() {
  StartTask(StartFlow());
}

void NewRemoteServices::OnDestroyed() {
  lumora::RemoteConfig::Shared().FetchCompleted().Remove(this,
                                                         &NewRemoteServices::ApplyRemoteSettings);
}

lumora::Task NewRemoteServices::StartFlow() {
  if (KestoInternet::Instance()->Status()) {
    auto init = lumora::PlatformServices::Shared().Initialize({.environmentName = "production"});
    co_await init;
    if (init->Failed()) {
      Log::Error(init->Message());
    } else if (!lumora::Authentication::Shared().IsSignedIn()) {
      auto signIn = lumora::Authentication::Shared().SignInAnonymously();
      co_await signIn;
      if (signIn->Failed()) Log::Error(signIn->Message());
    }
  }
  auto& config = lumora::RemoteConfig::Shared();
  config.FetchCompleted().Add(this, &NewRemoteServices::ApplyRemoteSettings);
  config.SetEnvironmentId(RemoteConfigId);
  config.FetchConfigs(lumora::ConfigUserAttributes{}, lumora::ConfigAppAttributes{});
}

void NewRemoteServices::ApplyRemoteSettings(const lumora::ConfigResponse& configResponse) {
  auto& config = lumora::RemoteConfig::Shared();
  switch (configResponse.origin) {
    case lumora::ConfigOrigin::Remote: {
      Log::Info("New settings loaded this session; update values accordingly.");
      // Every key in table order; a missing key falls back to the built-in value.
      REMOTE_VERSION = config.GetFloat("REMOTE_VERSION", kRemoteVersion);
      AD_BUFFER_PERIOD = config.GetFloat("AD_BUFFER_PERIOD", kAdBufferPeriod);
      RATEUS_BUFFER_TIME = config.GetFloat("RATEUS_BUFFER_TIME", kRateUsBufferTime);
      PROMO_POPUP_BUFFER_TIME = config.GetFloat("PROMO_POPUP_BUFFER_TIME", kPromoPopupBufferTime);
      INTERSTITIAL_AD_UNITS =
          config.GetString("INTERSTITIAL_AD_UNITS", Setting("INTERSTITIAL_AD_UNITS"));
      BANNER_AD_UNITS = config.GetString("BANNER_AD_UNITS", Setting("BANNER_AD_UNITS"));
      INTERNET_CHECK_URL =
          config.GetString("INTERNET_CHECK_URL", Setting(lumora::setting::kInternetCheckUrl));
      RATE_US_URL = config.GetString("RATE_US_URL", Setting("RATE_US_URL"));
      PRIVACY_URL = config.GetString("PRIVACY_URL", Setting("PRIVACY_URL"));
      MORE_APPS_URL = config.GetString("MORE_APPS_URL", Setting("MORE_APPS_URL"));
      VIDEO_JSON_URL = config.GetString("VIDEO_JSON_URL", Setting("VIDEO_JSON_URL"));
      break;
    }
    case lumora::ConfigOrigin::Cached:
      Log::Info("No settings loaded this session; using cached values from a previous session.");
      break;
    case lumora::ConfigOrigin::Default:
      Log::Info("No settings loaded this session; using default values.");
      break;
  }

  std::ostringstream values;
  values << "REMOTE_VERSION: " << REMOTE_VERSION << ", AD_BUFFER_PERIOD: " << AD_BUFFER_PERIOD
         << ", RATEUS_BUFFER_TIME: " << RATEUS_BUFFER_TIME
         << ", PROMO_POPUP_BUFFER_TIME: " << PROMO_POPUP_BUFFER_TIME;
  Log::Info(values.str());
  Log::Info("INTERSTITIAL_AD_UNITS: " + INTERSTITIAL_AD_UNITS);
  Log::Info("BANNER_AD_UNITS: " + BANNER_AD_UNITS);
  Log::Info("VIDEO_JSON_URL: " + VIDEO_JSON_URL);
  Log::Info(std::string("Logger enabled: ") + (Log::Enabled() ? "True" : "False") +
            ", app version: " + LUMORA_VERSION);

  auto& prefs = lumora::PreferenceStore::Shared();
  // A stored version that is not a finite float counts as missing.
  if (!prefs.FindFloat(kJsonVersion)) {
    if (auto stored = prefs.SetFloat(kJsonVersion, REMOTE_VERSION); !stored)
      Log::Error("JsonVersion could not be stored: " + stored.message());
  }

  if (OnSettingsApplied.Empty())
    Log::Error("No catalogue loader to start");
  else
    OnSettingsApplied.Invoke();

  std::ostringstream version;
  version << "JSON_VERSION: " << prefs.GetFloat(kJsonVersion, 0);
  Log::Info(version.str());
}

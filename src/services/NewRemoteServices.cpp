/*
 * Fills the static settings from built-in values, then from the remote configuration. The
 * constructor resets every field, and the first activation starts a flow that signs in when online
 * and then fetches in either case. The completion handler updates the fields, stores a first
 * catalogue version and raises OnSettingsApplied. The two key tables drive both the reset and the
 * update, so a new remote key needs only its field and a table row.
 */
#include "services/NewRemoteServices.h"

#include <sstream>

#include "platform/core/Log.h"
#include "platform/services/prefs/PreferenceStore.h"
#include "platform/services/remoteconfig/PlatformServices.h"
#include "platform/services/settings/Settings.h"
#include "services/KestoInternet.h"
#include "storage/GameConstants.h"

namespace {

using lumora::Log;
using lumora::Settings;

std::string Setting(std::string_view name) {
  return Settings::Global().GetString(name);
}

// The remote keys, in the order they are read. Each key names its field, and the setting
// of the same name holds a string key's built-in value (so --set and settings files count).
struct FloatKey {
  std::string_view name;
  float* field;
  float builtIn;
};
struct StringKey {
  std::string_view name;
  std::string* field;
};

using R = NewRemoteServices;
const FloatKey kFloatKeys[] = {
    {"REMOTE_VERSION", &R::REMOTE_VERSION, 0.1f},
    {"AD_BUFFER_PERIOD", &R::AD_BUFFER_PERIOD, 60},
    {"RATEUS_BUFFER_TIME", &R::RATEUS_BUFFER_TIME, 780},
    {"PROMO_POPUP_BUFFER_TIME", &R::PROMO_POPUP_BUFFER_TIME, 600},
};
const StringKey kStringKeys[] = {
    {lumora::setting::kInterstitialAdUnits, &R::INTERSTITIAL_AD_UNITS},
    {lumora::setting::kBannerAdUnits, &R::BANNER_AD_UNITS},
    {lumora::setting::kInternetCheckUrl, &R::INTERNET_CHECK_URL},
    {lumora::setting::kRateUsUrl, &R::RATE_US_URL},
    {lumora::setting::kPrivacyUrl, &R::PRIVACY_URL},
    {lumora::setting::kMoreAppsUrl, &R::MORE_APPS_URL},
    {lumora::setting::kVideoJsonUrl, &R::VIDEO_JSON_URL},
};

}  // namespace

// The reset must come before the start flow, whose connectivity check reads INTERNET_CHECK_URL.
NewRemoteServices::NewRemoteServices()
    : RemoteConfigId(Setting(lumora::setting::kRemoteConfigEnvironmentId)) {
  ResetToBuiltInDefaults();
}

void NewRemoteServices::ResetToBuiltInDefaults() {
  for (const FloatKey& key : kFloatKeys)
    *key.field = key.builtIn;
  for (const StringKey& key : kStringKeys)
    *key.field = Setting(key.name);
  // No remote key: it keeps its built-in value.
  PROMO_URL = Setting(lumora::setting::kPromoUrl);
}

void NewRemoteServices::OnFirstActive() {
  StartTask(StartFlow());
}

// The remote configuration is shared and outlives this component, so the handler has to be taken
// off it here.
void NewRemoteServices::OnDestroyed() {
  lumora::RemoteConfig::Shared().FetchCompleted().Remove(this,
                                                         &NewRemoteServices::ApplyRemoteSettings);
}

// Being offline, a failed initialisation or a failed sign-in does not end the flow. Failures are
// logged and the fetch is still requested, because its completion is what raises
// OnSettingsApplied.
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
  // The handler and the environment id are set before the fetch, so the completion finds its
  // subscriber and the request uses the right environment.
  config.FetchCompleted().Add(this, &NewRemoteServices::ApplyRemoteSettings);
  config.SetEnvironmentId(RemoteConfigId);
  config.FetchConfigs(lumora::ConfigUserAttributes{}, lumora::ConfigAppAttributes{});
}

void NewRemoteServices::ApplyRemoteSettings(const lumora::ConfigResponse& configResponse) {
  auto& config = lumora::RemoteConfig::Shared();
  // Only the Remote case writes the fields; with the other two origins they keep the values they
  // already hold.
  switch (configResponse.origin) {
    case lumora::ConfigOrigin::Remote: {
      Log::Info("New settings loaded this session; update values accordingly.");
      // Every key in table order; a missing key falls back to the built-in value.
      for (const FloatKey& key : kFloatKeys)
        *key.field = config.GetFloat(key.name, key.builtIn);
      // The fallback is read from the registry again, not from the field, so a key missing from
      // this answer does not keep a value from an earlier fetch.
      for (const StringKey& key : kStringKeys)
        *key.field = config.GetString(key.name, Setting(key.name));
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
  if (!prefs.FindFloat(GameConstants::JSON_VERSION)) {
    // Written only when nothing is stored: with 1.5 stored and 2.0 fetched, 1.5 stays. A failed
    // write is logged and the flow goes on.
    if (auto stored = prefs.SetFloat(GameConstants::JSON_VERSION, REMOTE_VERSION); !stored)
      Log::Error("JsonVersion could not be stored: " + stored.message());
  }

  // Raised last, after the fields and the stored version are in place, so handlers can read both.
  if (OnSettingsApplied.Empty())
    Log::Error("No catalogue loader to start");
  else
    OnSettingsApplied.Invoke();

  std::ostringstream version;
  // Read back after the handlers ran, so a version they stored shows here; 0 means none is stored.
  version << "JSON_VERSION: " << prefs.GetFloat(GameConstants::JSON_VERSION, 0);
  Log::Info(version.str());
}

// NewRemoteServices: the settings the maker can change without a release. Each is a static
// field holding its built-in value (addresses, ad-unit lists and the environment id come
// from the settings registry) until a fetch with the remote origin replaces it. When first
// active, the component runs the start flow: connectivity, platform services and
// anonymous sign-in when online, then the remote configuration fetch, whose completion
// (whatever its origin) applies the values and raises OnSettingsApplied; the scene hangs
// the catalogue load there.
// Main thread only: the fields are written and read there.
#pragma once

#include <string>

#include "platform/runtime/Component.h"
#include "platform/runtime/Event.h"
#include "platform/services/remoteconfig/RemoteConfig.h"

class NewRemoteServices : public lumora::Component {
 public:
  // The environment id of the remote configuration service (a lower-case GUID).
  std::string RemoteConfigId;
  // Raised once the fetched (or kept) values are in place, whatever the fetch's origin.
  lumora::Event<> OnSettingsApplied;

  static inline float REMOTE_VERSION = 0.1f;
  static inline float AD_BUFFER_PERIOD = 60;
  static inline float RATEUS_BUFFER_TIME = 780;
  static inline float PROMO_POPUP_BUFFER_TIME = 600;
  static inline std::string INTERSTITIAL_AD_UNITS;
  static inline std::string BANNER_AD_UNITS;
  static inline std::string INTERNET_CHECK_URL;
  static inline std::string RATE_US_URL;
  static inline std::string PRIVACY_URL;
  static inline std::string MORE_APPS_URL;
  static inline std::string VIDEO_JSON_URL;
  static inline std::string PROMO_URL;

  NewRemoteServices();

  // Puts every field back to its built-in value (read from the settings registry, so
  // --set and settings files count). Runs when the component is made, once per launch.
  static void ResetToBuiltInDefaults();

  // The fetch-completed handler: applies the values by origin, stores "JsonVersion" when
  // it is missing and raises OnSettingsApplied.
  void ApplyRemoteSettings(const lumora::ConfigResponse& configResponse);

 protected:
  void OnFirstActive() override;
  void OnDestroyed() override;

 private:
  lumora::Task StartFlow();
};

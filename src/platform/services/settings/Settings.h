// Settings: the one registry of named deployment settings (addresses, ids, time-outs,
// forced statuses for tests). Every setting has a type and a built-in default; a settings
// file (a JSON object of name to value) and then `--set NAME=VALUE` override them, the
// command line winning. An unknown name or a value of the wrong type is an error.
//
// Thread: configured once on the main thread at start-up, before anything reads it; after
// that reads are safe from any thread. Lifecycle: a process-wide registry,
// `Settings::Global()`, holding the built-in table from Settings.cpp (adding a setting is
// one line there). Tests that override values restore them with `ScopedSettingOverride`
// or `ResetToDefaults()`.
//
// Reading a name that is not registered, or as the wrong type, is a programming fault: it
// logs an error and returns the type's zero value, so a typo never crashes a run.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Result.h"

namespace lumora {

enum class SettingType { String, Int, Float, Bool };

using SettingValue = std::variant<std::string, std::int64_t, double, bool>;

struct SettingSpec {
  std::string name;
  SettingType type;
  SettingValue defaultValue;
  std::string help;
  // For string settings that take one of a few words; empty means any string.
  std::vector<std::string> choices = {};
};

class Settings {
 public:
  // The registry filled with the built-in table.
  static Settings& Global();

  Settings();  // the built-in table
  explicit Settings(std::vector<SettingSpec> specs);

  // Adds a setting at run time (tests, or code that owns a setting of its own). Fails when
  // the name exists already or the default does not match the type.
  Status Register(SettingSpec spec);

  bool Has(std::string_view name) const;
  std::optional<SettingType> TypeOf(std::string_view name) const;

  std::string GetString(std::string_view name) const;
  std::int64_t GetInt(std::string_view name) const;
  double GetFloat(std::string_view name) const;  // an Int setting reads as its value too
  bool GetBool(std::string_view name) const;

  // A typed value; the variant's alternative must match the setting's type (an integer
  // is accepted for a Float setting).
  Status Set(std::string_view name, SettingValue value);
  // Parses `text` by the setting's type: strings as given, numbers in C notation, bools
  // as true/false/1/0/yes/no/on/off.
  Status SetFromText(std::string_view name, std::string_view text);
  // Applies every member of a JSON object; stops at the first bad member.
  Status ApplyJson(std::string_view jsonText, std::string_view origin = "settings");
  Status ApplyFile(const std::string& path);

  // The start-up order: the file (when given), then each NAME=VALUE in order.
  Status Configure(const std::string& settingsFile,
                   const std::vector<std::pair<std::string, std::string>>& overrides);

  void ResetToDefaults();

  // One line per setting, sorted by name: name, type, default and help.
  std::string HelpText() const;
  std::vector<SettingSpec> Specs() const;

 private:
  struct Entry {
    SettingSpec spec;
    SettingValue value;
  };
  const Entry* Find(std::string_view name, SettingType wanted) const;

  std::map<std::string, Entry, std::less<>> entries_;
};

// Sets one setting for the lifetime of the object and puts the old value back after.
class ScopedSettingOverride {
 public:
  ScopedSettingOverride(std::string name, SettingValue value,
                        Settings& settings = Settings::Global());
  ~ScopedSettingOverride();
  ScopedSettingOverride(const ScopedSettingOverride&) = delete;
  ScopedSettingOverride& operator=(const ScopedSettingOverride&) = delete;

 private:
  Settings& settings_;
  std::string name_;
  std::optional<SettingValue> old_;
};

// Names of the settings that code reads by name, so a typo is a compile error.
namespace setting {
inline constexpr std::string_view kHttpConnectTimeout = "HTTP_CONNECT_TIMEOUT";
inline constexpr std::string_view kHttpStallTimeout = "HTTP_STALL_TIMEOUT";
inline constexpr std::string_view kHttpMaxTextBytes = "HTTP_MAX_TEXT_BYTES";
inline constexpr std::string_view kHttpMaxImageBytes = "HTTP_MAX_IMAGE_BYTES";
inline constexpr std::string_view kHttpMaxFileBytes = "HTTP_MAX_FILE_BYTES";
inline constexpr std::string_view kHttpRequestDeadline = "HTTP_REQUEST_DEADLINE";
inline constexpr std::string_view kHttpDownloadDeadline = "HTTP_DOWNLOAD_DEADLINE";
inline constexpr std::string_view kImageMaxDimension = "IMAGE_MAX_DIMENSION";
inline constexpr std::string_view kImageTextureBudgetMb = "IMAGE_TEXTURE_BUDGET_MB";
inline constexpr std::string_view kConnectivityTimeout = "CONNECTIVITY_TIMEOUT";
inline constexpr std::string_view kInternetCheckUrl = "INTERNET_CHECK_URL";
inline constexpr std::string_view kOpenUrlCommand = "OPEN_URL_COMMAND";
inline constexpr std::string_view kNetworkReachability = "NETWORK_REACHABILITY";
inline constexpr std::string_view kDownloadRetryCount = "DOWNLOAD_RETRY_COUNT";
inline constexpr std::string_view kDownloadRetryBackoff = "DOWNLOAD_RETRY_BACKOFF";
inline constexpr std::string_view kDownloadRetryBackoffMax = "DOWNLOAD_RETRY_BACKOFF_MAX";
inline constexpr std::string_view kRemoteConfigUrl = "REMOTE_CONFIG_URL";
inline constexpr std::string_view kRemoteConfigEnvironmentId = "REMOTE_CONFIG_ENVIRONMENT_ID";
inline constexpr std::string_view kPushUrl = "PUSH_URL";
inline constexpr std::string_view kPushPollInterval = "PUSH_POLL_INTERVAL";
inline constexpr std::string_view kPushSubscribeAttempts = "PUSH_SUBSCRIBE_ATTEMPTS";
inline constexpr std::string_view kPushLinkInterval = "PUSH_LINK_INTERVAL";
inline constexpr std::string_view kAnalyticsUrl = "ANALYTICS_URL";
inline constexpr std::string_view kAnalyticsBatchSize = "ANALYTICS_BATCH_SIZE";
inline constexpr std::string_view kAnalyticsFlushInterval = "ANALYTICS_FLUSH_INTERVAL";
inline constexpr std::string_view kAdServerUrl = "AD_SERVER_URL";
inline constexpr std::string_view kAdBannerRefreshInterval = "AD_BANNER_REFRESH_INTERVAL";
inline constexpr std::string_view kAdApplicationId = "AD_APPLICATION_ID";
inline constexpr std::string_view kCloudDependencyStatus = "CLOUD_DEPENDENCY_STATUS";
inline constexpr std::string_view kPlatformServicesStatus = "PLATFORM_SERVICES_STATUS";
inline constexpr std::string_view kSignInStatus = "SIGN_IN_STATUS";
inline constexpr std::string_view kParentGate = "PARENT_GATE";
inline constexpr std::string_view kParentGateSeed = "PARENT_GATE_SEED";
inline constexpr std::string_view kMediaNetworkTimeout = "MEDIA_NETWORK_TIMEOUT";
inline constexpr std::string_view kMediaVideoOutput = "MEDIA_VIDEO_OUTPUT";
inline constexpr std::string_view kMediaAudioOutput = "MEDIA_AUDIO_OUTPUT";
inline constexpr std::string_view kAudioMasterVolume = "AUDIO_MASTER_VOLUME";
inline constexpr std::string_view kWindowWidth = "WINDOW_WIDTH";
inline constexpr std::string_view kWindowHeight = "WINDOW_HEIGHT";
inline constexpr std::string_view kDemoLibrary = "DEMO_LIBRARY";
inline constexpr std::string_view kDemoPort = "DEMO_PORT";
// The built-in values of the app's remote settings (and the catalogue and promotion
// addresses); the remote keys carry the same names.
inline constexpr std::string_view kInterstitialAdUnits = "INTERSTITIAL_AD_UNITS";
inline constexpr std::string_view kBannerAdUnits = "BANNER_AD_UNITS";
inline constexpr std::string_view kRateUsUrl = "RATE_US_URL";
inline constexpr std::string_view kPrivacyUrl = "PRIVACY_URL";
inline constexpr std::string_view kMoreAppsUrl = "MORE_APPS_URL";
inline constexpr std::string_view kVideoJsonUrl = "VIDEO_JSON_URL";
inline constexpr std::string_view kPromoUrl = "PROMO_URL";
}  // namespace setting

}  // namespace lumora

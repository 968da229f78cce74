// RemoteConfig: the remote configuration service. A fetch asks
//   GET <REMOTE_CONFIG_URL>?environmentId=<id>&expansionFlag=<bool>&level=<n>&score=<n>
//       &appVersion=<text>
// for a JSON object of keys to values. A good answer becomes the values in force and is
// kept as <config dir>/remote-config.json (outside the app data directory, which the
// catalogue's version wipe empties). A failed fetch (transport error, HTTP error, a body
// that is not a JSON object) falls back to that file when it holds a JSON object (origin
// cached) and to no values at all otherwise (origin default).
//
// Thread: main thread only. Every fetch ends with exactly one FetchCompleted() call,
// delivered through the main-thread queue: on the main thread, in a later frame than the
// request, also when the address is unusable or the device is offline.
//
// Getters read the values now in force and return the given default when the key is
// missing or its value does not convert: numbers (and text that is entirely a number) read
// as floats, unless a float cannot hold them (1e39 is missing, not an infinity); strings,
// numbers and booleans read as strings.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/Event.h"
#include "platform/services/http/HttpClient.h"
#include "platform/services/json/JsonRecord.h"

namespace lumora {

enum class ConfigOrigin { Remote, Cached, Default };
std::string_view ConfigOriginName(ConfigOrigin origin);

struct ConfigResponse {
  ConfigOrigin origin = ConfigOrigin::Default;
  // Why the fetch failed; empty for the remote origin.
  std::string error;
};

struct ConfigUserAttributes {
  bool expansionFlag = false;
};

struct ConfigAppAttributes {
  int level = 0;
  int score = 0;
  std::string appVersion;
};

class RemoteConfig {
 public:
  static constexpr std::string_view kCacheFileName = "remote-config.json";

  // The app's service, using the shared HTTP client.
  static RemoteConfig& Shared();
  explicit RemoteConfig(HttpClient& client);
  ~RemoteConfig();
  RemoteConfig(const RemoteConfig&) = delete;
  RemoteConfig& operator=(const RemoteConfig&) = delete;

  Event<const ConfigResponse&>& FetchCompleted() { return fetchCompleted_; }

  void SetEnvironmentId(std::string id) { environmentId_ = std::move(id); }
  const std::string& EnvironmentId() const { return environmentId_; }

  void FetchConfigs(const ConfigUserAttributes& user, const ConfigAppAttributes& app);
  // Fetches started and not yet delivered.
  int PendingFetches() const { return pending_; }

  float GetFloat(std::string_view key, float defaultValue) const;
  std::string GetString(std::string_view key, const std::string& defaultValue) const;
  bool Has(std::string_view key) const;

  // The origin of the last delivered fetch (default before the first).
  ConfigOrigin LastOrigin() const { return lastOrigin_; }

 private:
  void Finish(HttpRequest& request);
  void Deliver(ConfigResponse response, json::Json values);
  const json::Json* Find(std::string_view key) const;

  HttpClient& client_;
  std::string environmentId_;
  json::Json values_ = json::Json::object();
  ConfigOrigin lastOrigin_ = ConfigOrigin::Default;
  Event<const ConfigResponse&> fetchCompleted_;
  int pending_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace lumora

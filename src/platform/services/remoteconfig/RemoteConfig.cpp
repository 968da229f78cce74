/*
 * Fetches a JSON object of settings over HTTP and answers lookups from the set delivered last.
 * FetchConfigs starts the request, Finish picks the answer, the cache file or an empty object, and
 * Deliver posts that choice to the main-thread queue. The values, their origin and the pending
 * count change only in that posted callback, so the getters keep reading the earlier set until it
 * runs.
 */
#include "platform/services/remoteconfig/RemoteConfig.h"

#include <optional>

#include "platform/core/Log.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/http/UrlEncoding.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/services/remoteconfig/ConfigValues.h"
#include "platform/services/settings/Settings.h"

namespace lumora {
namespace {

constexpr std::string_view kTag = "RemoteConfig";

std::string CachePath() {
  return files::Join(files::ConfigDir(), RemoteConfig::kCacheFileName);
}

// The cached document, when the file holds a JSON object.
std::optional<json::Json> ReadCache() {
  auto text = files::ReadFile(CachePath());
  // A file that cannot be read adds no warning here, since none exists before the first good
  // fetch.
  if (!text) return std::nullopt;
  auto doc = json::Parse(*text);
  if (!doc || !doc->is_object()) {
    Log::Write(LogLevel::Warning, kTag, "ignoring " + CachePath() + ": not a JSON object");
    return std::nullopt;
  }
  return std::move(*doc);
}

// Finish takes an empty result as success. A status other than 200 fails even when the request
// does not count it as an error.
std::string FailureText(const HttpRequest& request) {
  if (request.IsNetworkError() || request.IsHttpError()) return request.Error();
  if (request.StatusCode() != 200)
    return "unexpected status " + std::to_string(request.StatusCode());
  return {};
}

}  // namespace

std::string_view ConfigOriginName(ConfigOrigin origin) {
  switch (origin) {
    case ConfigOrigin::Remote:
      return "remote";
    case ConfigOrigin::Cached:
      return "cached";
    case ConfigOrigin::Default:
      return "default";
  }
  return "default";
}

RemoteConfig& RemoteConfig::Shared() {
  // Never deleted, so the destructor does not run at exit while other statics are being torn down.
  static auto* config = new RemoteConfig(HttpClient::Shared());
  return *config;
}

RemoteConfig::RemoteConfig(HttpClient& client)
    : client_(client),
      environmentId_(Settings::Global().GetString(setting::kRemoteConfigEnvironmentId)) {}

RemoteConfig::~RemoteConfig() {
  *alive_ = false;
}

void RemoteConfig::FetchConfigs(const ConfigUserAttributes& user, const ConfigAppAttributes& app) {
  // No address is remote configuration switched off: the built-in values, and no copy kept
  // from a server of another run.
  if (Settings::Global().GetString(setting::kRemoteConfigUrl).empty()) {
    // The callback in Deliver lowers the count, so this path must raise it too, or 0 would become
    // -1.
    ++pending_;
    Deliver({ConfigOrigin::Default, "no REMOTE_CONFIG_URL set"}, json::Json::object());
    return;
  }
  const std::string url =
      http::WithQuery(Settings::Global().GetString(setting::kRemoteConfigUrl),
                      http::QueryString({{"environmentId", environmentId_},
                                         {"expansionFlag", user.expansionFlag ? "true" : "false"},
                                         {"level", std::to_string(app.level)},
                                         {"score", std::to_string(app.score)},
                                         {"appVersion", app.appVersion}}));
  ++pending_;
  std::weak_ptr<bool> alive = alive_;
  client_.Get(url)->OnDone([this, alive](HttpRequest& request) {
    if (auto a = alive.lock(); a && *a) Finish(request);
  });
}

void RemoteConfig::Finish(HttpRequest& request) {
  std::string failure = FailureText(request);
  if (failure.empty()) {
    auto doc = json::Parse(request.Text());
    if (doc && doc->is_object()) {
      // The raw text is kept, so ReadCache later parses what was accepted here. A failed write
      // costs only the copy: the new values are still delivered as remote.
      if (Status saved = files::WriteFileAtomic(CachePath(), request.Text()); !saved)
        Log::Write(LogLevel::Warning, kTag, "cannot keep the configuration: " + saved.message());
      Deliver({ConfigOrigin::Remote, {}}, std::move(*doc));
      return;
    }
    failure = "the answer is not a JSON object";
  }
  Log::Write(LogLevel::Warning, kTag, "fetch failed: " + failure);
  if (auto cached = ReadCache()) {
    Deliver({ConfigOrigin::Cached, failure}, std::move(*cached));
  } else {
    Deliver({ConfigOrigin::Default, failure}, json::Json::object());
  }
}

void RemoteConfig::Deliver(ConfigResponse response, json::Json values) {
  std::weak_ptr<bool> alive = alive_;
  // Through the queue even when the request ended inside Get(): the caller must never see
  // the completion before FetchConfigs() has returned.
  MainThreadQueue::Shared().Post(
      [this, alive, response = std::move(response), values = std::move(values)]() mutable {
        auto a = alive.lock();
        if (!a || !*a) return;
        // State changes before the listeners run, so one that calls a getter sees the new values,
        // and one that starts another fetch counts from the lowered number. The set is replaced
        // whole, not merged: a key absent from the new document is gone.
        --pending_;
        values_ = std::move(values);
        lastOrigin_ = response.origin;
        fetchCompleted_.Invoke(response);
      });
}

// The pointer leads into values_ and is good only until the next delivery replaces it.
const json::Json* RemoteConfig::Find(std::string_view key) const {
  auto it = values_.find(std::string(key));
  return it == values_.end() ? nullptr : &*it;
}

// True also for a key holding null or an array, for which the getters still give the default.
bool RemoteConfig::Has(std::string_view key) const {
  return Find(key) != nullptr;
}

float RemoteConfig::GetFloat(std::string_view key, float defaultValue) const {
  return ConfigFloat(Find(key), defaultValue);
}

std::string RemoteConfig::GetString(std::string_view key, const std::string& defaultValue) const {
  return ConfigString(Find(key), defaultValue);
}

}  // namespace lumora

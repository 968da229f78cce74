// AdSdk: the ad layer's global state and its creative fetches.
//
// Creatives come from
//   GET <AD_SERVER_URL>/units/<percent-encoded unit id>?format=interstitial|banner
//       &app_id=<AD_APPLICATION_ID>[&child_directed=1|0][&max_rating=G|PG|T|MA]
//       [&<extra>=<value>...]
// answering {"image": "<url>", "click": "<url>"} (200), or 204/404 for no fill. The unit
// id is always percent-encoded ('/' included), so it can never add a path segment.
// Extras whose names clash with the parameters above are left out (and logged). The
// picture is then fetched and decoded; only then does a load succeed.
//
// Thread: main thread only. Events of ads and banners are raised through the main-thread
// queue (a later frame, never inside the call that caused them) when
// SetRaiseAdEventsOnMainThread(true); otherwise right where they occur, which on this
// platform is also the main thread, inside the HTTP client's poll. Initialize's
// completion always comes through the queue.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Result.h"
#include "platform/render/Image.h"
#include "platform/services/ads/AdTypes.h"
#include "platform/services/http/HttpClient.h"

namespace lumora::ads {

struct InitializationStatus {
  bool ready = false;
  std::string description;
};

// A loaded creative: the decoded picture and where a tap leads.
struct Creative {
  render::Image image;
  std::string clickUrl;
};

class AdSdk {
 public:
  static void Initialize(std::function<void(const InitializationStatus&)> onComplete);
  static bool IsInitialized();
  static void SetRaiseAdEventsOnMainThread(bool onMainThread);
  static bool RaiseAdEventsOnMainThread();
  static void SetRequestConfiguration(const RequestConfiguration& configuration);
  static RequestConfiguration GetRequestConfiguration();

  // Forgets initialisation, configuration and the client (tests; a new run).
  static void Reset();
  // The client that fetches creatives (default: the shared one).
  static void UseHttpClient(HttpClient& client);
  // Where a tap on an ad leads: the app puts its parent gate here, so that an ad never
  // takes a child out of the app. Unset (or Reset()), the address goes to
  // system::OpenUrl at once.
  static void SetClickThrough(std::function<void(const std::string& url)> clickThrough);

  // --- For the ad objects ---
  static std::string CreativeUrl(const std::string& unitId, const char* format,
                                 const AdRequest& request);
  // Fetches a creative; `done` runs once, on the main thread inside the client's poll
  // (or in a later frame when the request cannot start), with the creative or an error.
  // Aborting the returned fetch drops `done` uncalled.
  class Fetch {
   public:
    void Abort();
    bool Active() const { return !finished_; }

   private:
    friend class AdSdk;
    // Lets go of the request and of itself from the main-thread queue, never inside the
    // request's own callback.
    void Release();
    std::shared_ptr<HttpRequest> current_;
    std::shared_ptr<Fetch> self_;  // a fetch runs to its end even when nobody holds it
    bool finished_ = false;
  };
  using FetchDone = std::function<void(std::optional<Creative>, AdError)>;
  static std::shared_ptr<Fetch> FetchCreative(const std::string& unitId, const char* format,
                                              const AdRequest& request, FetchDone done);
  // Raises an ad event as the main-thread switch says.
  static void Raise(std::function<void()> event);
  // Hands a tapped ad's address to the click-through (see SetClickThrough).
  static void ClickThrough(const std::string& url);
};

}  // namespace lumora::ads

/*
 * Keeps the ad layer's settings in one process-wide state and turns a unit id into a decoded
 * picture in two HTTP steps. FetchCreative requests the JSON answer, then the picture it names;
 * success and errors alike pass through one `finish` closure, which lets only the first result
 * reach the caller. A running fetch owns itself until Release() hands its references to the
 * main-thread queue. Failures that could arise before FetchCreative returns are posted, so the
 * caller can store the fetch first.
 */
#include "platform/services/ads/AdSdk.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/services/http/UrlEncoding.h"
#include "platform/services/json/JsonRecord.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/system/SystemActions.h"

namespace lumora::ads {
namespace {

constexpr std::string_view kTag = "Ads";
// Must list each name CreativeUrl() writes itself, or an extra could repeat that parameter in the
// query.
constexpr const char* kReserved[] = {"format", "app_id", "child_directed", "max_rating"};

struct SdkState {
  bool initializeCalled = false;
  bool raiseOnMainThread = false;
  RequestConfiguration configuration;
  HttpClient* client = nullptr;
  std::function<void(const std::string&)> clickThrough;
};

SdkState& State() {
  static SdkState state;
  return state;
}

HttpClient& Client() {
  return State().client ? *State().client : HttpClient::Shared();
}

}  // namespace

const char* MaxAdContentRatingName(MaxAdContentRating rating) {
  switch (rating) {
    case MaxAdContentRating::G:
      return "G";
    case MaxAdContentRating::PG:
      return "PG";
    case MaxAdContentRating::T:
      return "T";
    case MaxAdContentRating::MA:
      return "MA";
    case MaxAdContentRating::Unspecified:
      break;
  }
  return "";
}

AdRequest& AdRequest::AddExtra(std::string name, std::string value) {
  // A replaced extra keeps its place in the order; new names go to the end.
  for (auto& [n, v] : extras_) {
    if (n == name) {
      v = std::move(value);
      return *this;
    }
  }
  extras_.emplace_back(std::move(name), std::move(value));
  return *this;
}

AdSize AdSize::CurrentOrientationAnchoredAdaptive(int width) {
  const auto screen = system::GetScreenSize();
  const int w = width == kFullWidth ? screen.width : std::max(1, width);
  const double scaled = w * 50.0 / 320.0;
  const double cap = screen.height * 0.15;
  // The floor is applied last, so it wins over the cap. At full width a 1080x1920 screen gives
  // 168.75 under a cap of 288, so 169; turned to 1920x1080 it gives 300 against 162, so 162. A
  // screen 200 high caps at 30, so the result is 32.
  const int height = static_cast<int>(std::lround(std::max(32.0, std::min(scaled, cap))));
  // Returns the width as passed, so kFullWidth stays symbolic and BannerView resolves it at each
  // draw, while the height is fixed for the screen as it is now.
  return {width, height};
}

void AdSdk::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
  // Records the call, not its outcome: with an empty application id the status is not ready, yet
  // IsInitialized() is true and FetchCreative() sends requests.
  State().initializeCalled = true;
  const std::string appId = Settings::Global().GetString(setting::kAdApplicationId);
  InitializationStatus status{!appId.empty(),
                              appId.empty() ? "no application id (AD_APPLICATION_ID)" : "ready"};
  if (!status.ready) Log::Write(LogLevel::Warning, kTag, status.description);
  MainThreadQueue::Shared().Post([status, onComplete = std::move(onComplete)] {
    if (onComplete) onComplete(status);
  });
}

bool AdSdk::IsInitialized() {
  return State().initializeCalled;
}

void AdSdk::SetRaiseAdEventsOnMainThread(bool onMainThread) {
  State().raiseOnMainThread = onMainThread;
}

bool AdSdk::RaiseAdEventsOnMainThread() {
  return State().raiseOnMainThread;
}

void AdSdk::SetRequestConfiguration(const RequestConfiguration& configuration) {
  State().configuration = configuration;
}

RequestConfiguration AdSdk::GetRequestConfiguration() {
  return State().configuration;
}

void AdSdk::Reset() {
  // Also clears the click-through and the main-thread switch, since all of them live in this one
  // object.
  State() = SdkState{};
}

void AdSdk::UseHttpClient(HttpClient& client) {
  State().client = &client;
}

void AdSdk::SetClickThrough(std::function<void(const std::string& url)> clickThrough) {
  State().clickThrough = std::move(clickThrough);
}

void AdSdk::ClickThrough(const std::string& url) {
  if (const auto& handler = State().clickThrough) {
    handler(url);
    return;
  }
  if (Status opened = system::OpenUrl(url); !opened)
    Log::Write(LogLevel::Warning, kTag, "cannot open the ad's address: " + opened.message());
}

void AdSdk::Raise(std::function<void()> event) {
  if (!event) return;
  // With the switch on, the event runs after this call has returned, so it must check for itself
  // that its target still exists.
  if (State().raiseOnMainThread) {
    MainThreadQueue::Shared().Post(std::move(event));
  } else {
    event();
  }
}

std::string AdSdk::CreativeUrl(const std::string& unitId, const char* format,
                               const AdRequest& request) {
  std::vector<std::pair<std::string, std::string>> query{
      {"format", format}, {"app_id", Settings::Global().GetString(setting::kAdApplicationId)}};
  const auto& config = State().configuration;
  if (config.childDirectedTreatment != ChildDirectedTreatment::Unspecified)
    query.emplace_back("child_directed",
                       config.childDirectedTreatment == ChildDirectedTreatment::Yes ? "1" : "0");
  if (config.maxAdContentRating != MaxAdContentRating::Unspecified)
    query.emplace_back("max_rating", MaxAdContentRatingName(config.maxAdContentRating));
  for (const auto& [name, value] : request.Extras()) {
    if (std::find(std::begin(kReserved), std::end(kReserved), name) != std::end(kReserved)) {
      Log::Write(LogLevel::Warning, kTag,
                 "extra '" + name + "' clashes with a parameter; left out");
      continue;
    }
    query.emplace_back(name, value);
  }
  return http::WithQuery(
      Settings::Global().GetString(setting::kAdServerUrl) + "/units/" + http::PercentEncode(unitId),
      http::QueryString(query));
}

void AdSdk::Fetch::Abort() {
  if (finished_) return;
  // Set before the request is aborted, so a callback that comes out of that abort finds the fetch
  // finished and `done` stays uncalled.
  finished_ = true;
  if (current_) current_->Abort();
  Release();
}

void AdSdk::Fetch::Release() {
  MainThreadQueue::Shared().Post(
      [request = std::move(current_), self = std::move(self_)]() mutable {
        request.reset();
        self.reset();
      });
}

std::shared_ptr<AdSdk::Fetch> AdSdk::FetchCreative(const std::string& unitId, const char* format,
                                                   const AdRequest& request, FetchDone done) {
  auto fetch = std::make_shared<Fetch>();
  // A deliberate cycle: it holds the fetch until Release() breaks it, so each way of ending must
  // go through Release().
  fetch->self_ = fetch;
  // The callbacks are stored in a request that the fetch owns; a strong pointer in them would be a
  // second cycle.
  std::weak_ptr<Fetch> weak = fetch;
  auto finish = [weak, done](std::optional<Creative> creative, AdError error) {
    auto f = weak.lock();
    if (!f || f->finished_) return;
    // Marked before `done` runs, so Active() is already false inside it and any later result is
    // dropped.
    f->finished_ = true;
    f->Release();
    done(std::move(creative), std::move(error));
  };
  if (!IsInitialized()) {
    // Posted because BannerView clears its fetch pointer in `done`; run at once, that would come
    // before the pointer is assigned and leave a finished fetch stored.
    MainThreadQueue::Shared().Post([finish] {
      finish(std::nullopt, {AdErrorCode::NotInitialized, "the ad SDK is not initialised"});
    });
    return fetch;
  }
  fetch->current_ = Client().Get(CreativeUrl(unitId, format, request));
  // The first answer says which picture to show; the second brings it.
  fetch->current_->OnDone([weak, finish](HttpRequest& answer) {
    const long status = answer.StatusCode();
    if (answer.IsNetworkError()) {
      // Posted: a request that could not even start ends inside Get().
      MainThreadQueue::Shared().Post([finish, text = answer.Error()] {
        finish(std::nullopt, {AdErrorCode::NetworkError, text});
      });
      return;
    }
    if (status == 204 || status == 404)
      return finish(std::nullopt, {AdErrorCode::NoFill, "No fill"});
    if (status != 200)
      return finish(std::nullopt, {AdErrorCode::NetworkError,
                                   "the ad server answered " + std::to_string(status)});
    auto doc = json::Parse(answer.Text());
    // Each test guards the next: the value is read as a string only once the answer is known to be
    // an object with a string under "image".
    const bool hasImage = doc && doc->is_object() && doc->contains("image") &&
                          (*doc)["image"].is_string() &&
                          !(*doc)["image"].get<std::string>().empty();
    if (!hasImage)
      return finish(std::nullopt,
                    {AdErrorCode::InvalidRequest, "the ad server's answer has no image"});
    // A missing or non-string "click" leaves this empty and the ad still loads; BannerView then
    // ignores the tap.
    std::string click;
    if (auto c = doc->find("click"); c != doc->end() && c->is_string())
      click = c->get<std::string>();
    auto f = weak.lock();
    if (!f || f->finished_) return;
    // Replacing current_ makes Abort() act on the picture download from here on.
    f->current_ = Client().Get((*doc)["image"].get<std::string>(), DownloadKind::Image);
    f->current_->OnDone([finish, click](HttpRequest& picture) {
      auto image = picture.TakeImage();
      if (!picture.Succeeded() || !image) {
        std::string text = "creative image: " + picture.Error();
        MainThreadQueue::Shared().Post([finish, text] {
          finish(std::nullopt, {AdErrorCode::NetworkError, text});
        });
        return;
      }
      // The error is a default AdError whose code reads Internal, so `done` must judge success by
      // the creative, not by the code.
      finish(Creative{std::move(*image), click}, {});
    });
  });
  return fetch;
}

}  // namespace lumora::ads

/*
 * Connects the app to push messaging once the cloud services are ready. OnFirstActive either runs
 * Init at once or leaves it to OnInitDone; Init then adds the message and token handlers, starts
 * the token request and asks for the topic subscription. The subscription's outcome comes back
 * through a continuation that shares only the initialised flag with the component. Received
 * messages are logged, and their "promo" values go out through OnPromoLink.
 */
#include "startup/MyPushService.h"

#include "platform/core/Log.h"
#include "services/KestoInternet.h"
#include "startup/TheAllMotherOfInit.h"

using lumora::Log;
using lumora::cloud::PushMessaging;
using lumora::cloud::ServiceTask;

namespace {

// The line of one error of a faulted task: the messaging service's own errors carry the
// name of their code.
std::string ErrorLine(const lumora::cloud::ServiceError& error) {
  if (!error.code) return error.message;
  return "Error." + std::string(lumora::cloud::MessagingErrorCodeName(*error.code)) + ": " +
         error.message;
}

// The same checks as the member, for the continuation that may outlive the component.
bool LogCompletion(const ServiceTask& task, std::string_view operation,
                   std::atomic<bool>& initialized) {
  const std::string name(operation);
  // Cancelled and faulted are ruled out before completed is tested, so the flag below can be set
  // by a successful task alone.
  if (task.IsCancelled()) {
    Log::Info(name + " canceled.");
    return false;
  }
  if (task.IsFaulted()) {
    Log::Error(name + " encounted an error.");
    for (const auto& error : task.Errors())
      Log::Error(ErrorLine(error));
    return false;
  }
  if (task.IsCompleted()) {
    Log::Info(name + " completed");
    initialized = true;
    return true;
  }
  return false;
}

}  // namespace

void MyPushService::OnCreated() {
  instance = this;
}

void MyPushService::OnDestroyed() {
  // Cleared only while it still points here, so destroying an older component does not unregister
  // a newer one.
  if (instance == this) instance = nullptr;
  auto& push = PushMessaging::Shared();
  // Zero is the tokens' starting value: a component destroyed before Init ran has no handlers to
  // remove.
  if (messageToken_) push.MessageReceived().Remove(messageToken_);
  if (tokenToken_) push.TokenReceived().Remove(tokenToken_);
}

void MyPushService::OnFirstActive() {
  Log::Info("Start Checkpost 1");
  // The check may have answered before this component first ran; then there is no
  // notification left to wait for.
  if (Corvane::Analytics::AnalyticsManager::isCloudServicesInitialized) {
    Init();
    return;
  }
  if (TheAllMotherOfInit* init = TheAllMotherOfInit::Instance())
    init->OnInitDone.Add(this, &MyPushService::Init);
}

void MyPushService::Init() {
  Log::Info("Start Checkpost 2");
  auto& push = PushMessaging::Shared();
  lumora::Ref<MyPushService> self = this;
  messageToken_ = push.MessageReceived().Add([self](const lumora::cloud::PushMessage& message) {
    if (self) self->OnMessageReceived(PushMessaging::Shared(), message);
  });
  tokenToken_ = push.TokenReceived().Add([self](const std::string& token) {
    if (self) self->OnTokenReceived(PushMessaging::Shared(), token);
  });
  Log::Info("Push messaging initialized");

  // The token task and the subscription are independent: offline, the task ends without a token,
  // yet the subscription is still requested.
  StartTask(GetTokenAsync());

  auto subscription = push.SubscribeAsync(topic);
  // Captures the shared flag instead of `this`, so the flag stays alive if the component is
  // destroyed before the answer comes.
  subscription->ContinueWith([initialized = initialized_](const ServiceTask& task) {
    LogCompletion(task, "SubscribeAsync", *initialized);
  });
}

bool MyPushService::LogTaskCompletion(const ServiceTask& task, std::string_view operation) {
  return LogCompletion(task, operation, *initialized_);
}

lumora::Task MyPushService::GetTokenAsync() {
  // Status() blocks for one request and may run onStatusChanged handlers before it returns.
  if (!KestoInternet::Instance()->Status()) co_return;
  auto request = PushMessaging::Shared().GetTokenAsync();
  co_await request;
  if (request->IsCompleted()) Log::Info("Received Registration Token");
}

void MyPushService::OnMessageReceived(PushMessaging& /*sender*/,
                                      const lumora::cloud::PushMessage& message) {
  Log::Info("Received a new message");
  if (message.notification) {
    Log::Info("title: " + message.notification->title);
    Log::Info("body: " + message.notification->body);
  }
  if (!message.from.empty()) Log::Info("from: " + message.from);
  if (message.link) Log::Info("link: " + *message.link);
  if (message.data.empty()) return;
  Log::Info("data:");
  for (const auto& [key, value] : message.data) {
    Log::Info("  " + key + ": " + value);
    // The key must match exactly. Subscribers run inside this loop, once for each "promo" pair,
    // before the next pair is logged.
    if (key == "promo") OnPromoLink.Invoke(value);
  }
}

void MyPushService::OnTokenReceived(PushMessaging& /*sender*/, const std::string& /*token*/) {
  Log::Info("Received Registration Token");
}

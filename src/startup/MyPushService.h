// MyPushService: registers with push messaging once the cloud services are ready,
// subscribes the install to the broadcast topic, and logs incoming messages. The link of a
// "promo" data pair is raised as OnPromoLink and opened by nothing here: a message comes
// from outside and no adult has seen it, so the scene keeps it for the parent gate. Main thread,
// except the subscription's continuation, which runs on the service's worker thread and touches
// only the log and the initialised flag.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/Component.h"
#include "platform/runtime/Event.h"
#include "platform/services/cloud/PushMessaging.h"

class MyPushService : public lumora::Component {
 public:
  static inline MyPushService* instance = nullptr;

  std::string topic = "lm_all";
  // The value of each "promo" data pair of a received message, in the message's order.
  lumora::Event<const std::string&> OnPromoLink;
  // Set when the topic subscription has completed.
  bool isInitialized() const { return initialized_->load(); }

  // Runs once when the services are ready: handlers, token, topic subscription.
  void Init();
  // True only when `task` completed without being cancelled or faulted.
  bool LogTaskCompletion(const lumora::cloud::ServiceTask& task, std::string_view operation);
  // Asks for the registration token when online; a main-loop task.
  lumora::Task GetTokenAsync();

  virtual void OnMessageReceived(lumora::cloud::PushMessaging& sender,
                                 const lumora::cloud::PushMessage& message);
  virtual void OnTokenReceived(lumora::cloud::PushMessaging& sender, const std::string& token);

 protected:
  void OnCreated() override;
  void OnFirstActive() override;
  void OnDestroyed() override;

 private:
  std::shared_ptr<std::atomic<bool>> initialized_ = std::make_shared<std::atomic<bool>>(false);
  lumora::EventToken messageToken_ = 0;
  lumora::EventToken tokenToken_ = 0;
};

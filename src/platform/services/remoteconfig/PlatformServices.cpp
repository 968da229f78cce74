/*
 * Runs two main-thread singletons, one holding the initialised flag and environment name, the
 * other the player identity. Requests are checked at once, but the outcome is applied and the
 * Operation completed by a task posted to the main-thread queue. An initialisation must have
 * completed before a sign-in is requested, because the sign-in tests the flag when it is called.
 * Resetting the services also clears the identity in memory.
 */
#include "platform/services/remoteconfig/PlatformServices.h"

#include <algorithm>
#include <cctype>

#include "platform/core/Log.h"
#include "platform/services/crypto/Crypto.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/mainthread/MainThreadQueue.h"
#include "platform/services/settings/Settings.h"

namespace lumora {
namespace {

constexpr std::string_view kTag = "PlatformServices";

// Completes `operation` in a later frame.
void CompleteLater(const std::shared_ptr<Operation>& operation, bool succeeded,
                   std::string message) {
  MainThreadQueue::Shared().Post([operation, succeeded, message = std::move(message)]() mutable {
    operation->Complete(succeeded, std::move(message));
  });
}

// The match is exact: any value other than "fail" lets the normal path run.
bool Forced(std::string_view settingName) {
  return Settings::Global().GetString(settingName) == "fail";
}

bool IsEnvironmentName(std::string_view name) {
  // The parameter is unsigned char because std::isalnum is undefined for the negative values a
  // plain char can give for non-ASCII bytes.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_' || c == '.';
  });
}

std::string PlayerIdPath() {
  return files::Join(files::ConfigDir(), Authentication::kPlayerIdFileName);
}

}  // namespace

PlatformServices& PlatformServices::Shared() {
  static PlatformServices services;
  return services;
}

std::shared_ptr<Operation> PlatformServices::Initialize(const InitializationOptions& options) {
  auto operation = std::make_shared<Operation>();
  std::string failure;
  if (Forced(setting::kPlatformServicesStatus)) {
    failure = "platform services initialisation failed (forced by PLATFORM_SERVICES_STATUS)";
  } else if (!IsEnvironmentName(options.environmentName)) {
    failure = "platform services initialisation failed: invalid environment name '" +
              options.environmentName + "'";
  }
  if (!failure.empty()) {
    Log::Write(LogLevel::Warning, kTag, failure);
    CompleteLater(operation, false, std::move(failure));
    return operation;
  }
  std::string environment = options.environmentName;
  // The state changes inside the task, so IsInitialized() does not turn true before the completion
  // is due. The identity is restored before Complete, so code reacting to the completion already
  // finds it loaded.
  MainThreadQueue::Shared().Post([this, operation, environment = std::move(environment)] {
    initialized_ = true;
    environmentName_ = environment;
    Authentication::Shared().Restore();
    operation->Complete(true);
  });
  return operation;
}

void PlatformServices::Reset() {
  initialized_ = false;
  environmentName_.clear();
  Authentication::Shared().Reset();
}

Authentication& Authentication::Shared() {
  static Authentication authentication;
  return authentication;
}

void Authentication::Restore() {
  auto text = files::ReadFile(PlayerIdPath());
  if (!text) return;
  std::string id = *text;
  // The file is written with a newline after the id, which has to go before the GUID check.
  while (!id.empty() && std::isspace(static_cast<unsigned char>(id.back())))
    id.pop_back();
  if (crypto::IsGuidText(id)) {
    playerId_ = id;
  } else {
    Log::Write(LogLevel::Warning, kTag, "ignoring " + PlayerIdPath() + ": not an identity");
  }
}

std::shared_ptr<Operation> Authentication::SignInAnonymously() {
  auto operation = std::make_shared<Operation>();
  auto fail = [&](std::string message) {
    Log::Write(LogLevel::Warning, kTag, message);
    CompleteLater(operation, false, std::move(message));
    return operation;
  };
  if (Forced(setting::kSignInStatus))
    return fail("anonymous sign-in failed (forced by SIGN_IN_STATUS)");
  if (!PlatformServices::Shared().IsInitialized())
    return fail("anonymous sign-in failed: the platform services are not initialised");
  if (!IsSignedIn()) {
    std::string id = crypto::NewGuid();
    // The file is written before the identity is adopted, so one that could not be kept never
    // becomes the signed-in identity.
    if (Status kept = files::WriteFileAtomic(PlayerIdPath(), id + "\n"); !kept)
      return fail("anonymous sign-in failed: " + kept.message());
    // Signed in only from the completion on, like any other asynchronous sign-in.
    MainThreadQueue::Shared().Post([this, operation, id] {
      playerId_ = id;
      operation->Complete(true);
    });
    return operation;
  }
  CompleteLater(operation, true, {});
  return operation;
}

}  // namespace lumora

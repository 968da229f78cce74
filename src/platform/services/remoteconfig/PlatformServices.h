// PlatformServices and Authentication: initialisation of the platform services with an
// environment name, and an anonymous identity for the install.
//
// The identity is a random GUID kept as <config dir>/player-id. Initialisation restores
// it, so a user who signed in once is signed in at every later launch; SignInAnonymously
// makes and keeps a new one when there is none.
//
// Thread: main thread only. Both calls return an Operation that completes through the
// main-thread queue, in a later frame, with success or a failure message; nothing is
// thrown. The settings PLATFORM_SERVICES_STATUS and SIGN_IN_STATUS set to "fail" force a
// failure, so the failure path can be exercised.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/services/mainthread/Operation.h"

namespace lumora {

struct InitializationOptions {
  std::string environmentName;
};

class PlatformServices {
 public:
  static PlatformServices& Shared();

  // Fails for an empty environment name or one with characters other than letters,
  // digits, '-', '_' and '.'.
  std::shared_ptr<Operation> Initialize(const InitializationOptions& options);
  bool IsInitialized() const { return initialized_; }
  const std::string& EnvironmentName() const { return environmentName_; }
  // Forgets the initialisation (tests; a new run).
  void Reset();

 private:
  bool initialized_ = false;
  std::string environmentName_;
};

class Authentication {
 public:
  static constexpr std::string_view kPlayerIdFileName = "player-id";

  static Authentication& Shared();

  bool IsSignedIn() const { return !playerId_.empty(); }
  // The signed-in identity; empty when nobody is signed in.
  const std::string& PlayerId() const { return playerId_; }

  // Fails when the platform services are not initialised or the identity cannot be kept.
  // When someone is signed in already it succeeds with the same identity.
  std::shared_ptr<Operation> SignInAnonymously();
  // Forgets the identity in memory; the file stays, and the next initialisation restores it.
  void Reset() { playerId_.clear(); }

 private:
  friend class PlatformServices;
  // Restores a kept identity (run by a successful initialisation).
  void Restore();

  std::string playerId_;
};

}  // namespace lumora

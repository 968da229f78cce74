/*
 * Checks the asynchronous start-up of PlatformServices and the anonymous sign-in of
 * Authentication, which needs that start-up to have succeeded. Both are shared objects, so the
 * fixture resets them around each test, and Reset() also serves to play a new run. The identity
 * outlives a reset through the player-id file in the config directory.
 */
#include <gtest/gtest.h>

#include "platform/services/crypto/Crypto.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/remoteconfig/PlatformServices.h"
#include "platform/services/settings/Settings.h"
#include "support/ServiceHarness.h"

namespace lumora {
namespace {

class PlatformServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { PlatformServices::Shared().Reset(); }
  void TearDown() override { PlatformServices::Shared().Reset(); }

  // Waits for `operation`, checking that it did not end in the frame of the call.
  void Await(const std::shared_ptr<Operation>& operation) {
    EXPECT_FALSE(operation->IsDone());
    EXPECT_TRUE(harness_.RunUntil([&] { return operation->IsDone(); }));
  }

  test::ServiceHarness harness_;
};

TEST_F(PlatformServicesTest, AnonymousIdentityIsKeptAndRestoredByTheNextInitialisation) {
  auto init = PlatformServices::Shared().Initialize({"production"});
  Await(init);
  ASSERT_TRUE(init->Succeeded());
  EXPECT_EQ(PlatformServices::Shared().EnvironmentName(), "production");
  // With no identity kept from before, initialising alone signs nobody in.
  EXPECT_FALSE(Authentication::Shared().IsSignedIn());

  auto signIn = Authentication::Shared().SignInAnonymously();
  Await(signIn);
  ASSERT_TRUE(signIn->Succeeded()) << signIn->Message();
  const std::string id = Authentication::Shared().PlayerId();
  EXPECT_TRUE(crypto::IsGuidText(id)) << id;
  auto kept = files::ReadFile(files::Join(harness_.ConfigDir(), "player-id"));
  ASSERT_TRUE(kept);
  // The file holds the identifier followed by one newline.
  EXPECT_EQ(*kept, id + "\n");

  // A new run: nobody is signed in until the initialisation restores the identity.
  PlatformServices::Shared().Reset();
  EXPECT_FALSE(Authentication::Shared().IsSignedIn());
  Await(PlatformServices::Shared().Initialize({"production"}));
  // No sign-in is requested in this run, so the state can only come from the kept file.
  EXPECT_TRUE(Authentication::Shared().IsSignedIn());
  EXPECT_EQ(Authentication::Shared().PlayerId(), id);
}

TEST_F(PlatformServicesTest, FailuresCarryAMessage) {
  // The flag initOk tells which step is meant to fail: false for the initialisation, true for the
  // sign-in after it.
  struct Case {
    const char* name;
    const char* initStatus;
    const char* signInStatus;
    const char* environment;
    bool initOk;
    const char* fragment;  // of the failing step's message
  };
  const Case cases[] = {
      {"forced initialisation failure", "fail", "auto", "production", false,
       "PLATFORM_SERVICES_STATUS"},
      {"bad environment name", "auto", "auto", "prod/../x", false, "invalid environment name"},
      {"empty environment name", "auto", "auto", "", false, "invalid environment name"},
      {"forced sign-in failure", "auto", "fail", "production", true, "SIGN_IN_STATUS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears a successful initialisation left by the case before, which would otherwise hide a
    // failure here.
    PlatformServices::Shared().Reset();
    // Both overrides end with the loop body, so no forced status reaches the next case.
    ScopedSettingOverride init(std::string(setting::kPlatformServicesStatus),
                               std::string(c.initStatus));
    ScopedSettingOverride signIn(std::string(setting::kSignInStatus), std::string(c.signInStatus));
    auto initialised = PlatformServices::Shared().Initialize({c.environment});
    Await(initialised);
    EXPECT_EQ(initialised->Succeeded(), c.initOk);
    EXPECT_EQ(PlatformServices::Shared().IsInitialized(), c.initOk);
    // Tried even when initialisation failed, as it must then fail with its own message.
    auto signedIn = Authentication::Shared().SignInAnonymously();
    Await(signedIn);
    EXPECT_TRUE(signedIn->Failed());
    EXPECT_FALSE(Authentication::Shared().IsSignedIn());
    const std::string& message = c.initOk ? signedIn->Message() : initialised->Message();
    EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
    if (!c.initOk) {
      EXPECT_NE(signedIn->Message().find("not initialised"), std::string::npos);
    }
  }
  // None of the failed attempts may leave an identity behind for a later run to restore.
  EXPECT_FALSE(files::Exists(files::Join(harness_.ConfigDir(), "player-id")));
}

}  // namespace
}  // namespace lumora

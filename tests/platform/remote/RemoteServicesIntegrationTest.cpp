/*
 * Checks that RemoteServices runs work from the shared main-thread queue during engine frames, and
 * that Shutdown ends this and uninstalls the crash reporter.
 */
#include <gtest/gtest.h>

#include "platform/services/RemoteServices.h"
#include "platform/services/cloud/CrashReporter.h"
#include "platform/services/files/FileSystem.h"
#include "support/TempDir.h"

namespace lumora {
namespace {

TEST(RemoteServices, DeliversWhileTheEngineRunsAndLetsGoAtQuit) {
  test::TempDir dir;
  ASSERT_TRUE(files::SetAppDirectories({dir.File("data"), dir.File("config")}));
  // The queue is shared by the process, so work left by another test would otherwise run in this
  // engine's frame.
  MainThreadQueue::Shared().Clear();
  Engine engine(ClockKind::Virtual);
  RemoteServices remote(engine);
  EXPECT_TRUE(cloud::CrashReporter::Shared().Installed());

  int ran = 0;
  MainThreadQueue::Shared().Post([&] { ++ran; });
  EXPECT_EQ(ran, 0);
  engine.RunFrame();
  EXPECT_EQ(ran, 1);

  engine.Shutdown();
  EXPECT_FALSE(cloud::CrashReporter::Shared().Installed());
  MainThreadQueue::Shared().Post([&] { ++ran; });
  engine.RunFrame();
  EXPECT_EQ(ran, 1) << "nothing is delivered into a run that has quit";
  // The closure posted after the shutdown is still queued and refers to the local variable ran, so
  // it must go before the test returns.
  MainThreadQueue::Shared().Clear();
}

}  // namespace
}  // namespace lumora

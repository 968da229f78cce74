/*
 * Covers the calls that reach outside the app: opening links, quitting, device facts and network
 * reachability. Link tests start a real script or print in headless mode, and the reachability
 * test asks the kernel from a forked child. Headless mode, the quit handler and request, and the
 * screen size outlive a single test, so the tests that change them put them back.
 */
#include "platform/services/system/SystemActions.h"

#include <sched.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/services/files/FileSystem.h"
#include "platform/services/settings/Settings.h"
#include "platform/services/system/NetworkReachability.h"
#include "support/TempDir.h"

namespace lumora::system {
namespace {

TEST(OpenUrl, OnlyHttpHttpsAndStoreSchemesAreOpenable) {
  for (const char* ok :
       {"http://example.com/", "HTTPS://example.com/a?b=c", "market://details?id=com.example",
        "itms-apps://apps.apple.com/app/id1", "amzn://apps/android?p=x"}) {
    EXPECT_TRUE(IsOpenableUrl(ok)) << ok;
  }
  // These include a web scheme with no host, text that a command could read as an option, and
  // addresses with a space or line break. The accepted list has HTTPS in capitals because the case
  // of a scheme does not matter.
  for (const char* bad :
       {"", "file:///etc/passwd", "javascript:alert(1)", "http:", "http://", "example.com",
        "-n http://x/", "http://x/ --help", "http://x/\n", "mailto:a@b", "sms:123", ":http://x"}) {
    EXPECT_FALSE(IsOpenableUrl(bad)) << bad;
    EXPECT_FALSE(OpenUrl(bad)) << bad;
  }
}

TEST(OpenUrl, StartsTheConfiguredCommandWithTheUrlAsOneArgument) {
  test::TempDir dir;
  const std::string out = dir.File("args");
  const std::string script = dir.File("opener.sh");
  // The opener records its arguments one per line; a shell would have split or run them.
  ASSERT_TRUE(files::WriteFileAtomic(script,
                                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                                     "\"$OUT.tmp\"\nmv \"$OUT.tmp\" \"$OUT\"\n"));
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  setenv("OUT", out.c_str(), 1);
  // The setting is split at the space into the program and a first argument, and the URL follows
  // as one more. Its $( ), & and ; would take effect if a shell handled the line.
  ScopedSettingOverride command("OPEN_URL_COMMAND", script + " --new-window");
  SetHeadless(false);
  const std::string url = "https://example.com/a?b=$(touch%20x)&c=;d";
  ASSERT_TRUE(OpenUrl(url));
  // The opener may still be running when OpenUrl returns, so the test polls for up to ten seconds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!files::Exists(out) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(files::ReadFile(out).value_or("<not run>"), "--new-window\n" + url + "\n");

  // This override lies on top of the earlier one; they are undone in reverse order, which brings
  // back the original command.
  ScopedSettingOverride missing("OPEN_URL_COMMAND", dir.File("no-such-opener"));
  Status s = OpenUrl(url);
  EXPECT_FALSE(s);
  unsetenv("OUT");
}

TEST(OpenUrl, HeadlessPrintsOneLineAndStartsNothing) {
  // Starting this command would fail, so a good status shows that headless mode did not try it.
  ScopedSettingOverride command("OPEN_URL_COMMAND", "/nonexistent/opener");
  SetHeadless(true);
  testing::internal::CaptureStdout();
  Status s = OpenUrl("https://example.com/privacy");
  const std::string printed = testing::internal::GetCapturedStdout();
  SetHeadless(false);
  EXPECT_TRUE(s) << s.message();
  EXPECT_EQ(printed, "open-url https://example.com/privacy\n");
}

TEST(Quit, GoesThroughTheInstalledHandler) {
  ResetQuitRequest();
  int calls = 0;
  SetQuitHandler([&calls] { ++calls; });
  Quit();
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(calls, 1);
  // The handler holds a reference to a local counter and must be removed before that counter goes
  // out of scope.
  SetQuitHandler(nullptr);
  ResetQuitRequest();
}

TEST(Device, ModelAndScreenSizeAreAlwaysUsable) {
  EXPECT_FALSE(DeviceModel().empty());
  ScreenSize size = GetScreenSize();
  EXPECT_GT(size.width, 0);
  EXPECT_GT(size.height, 0);
  SetScreenSize({800, 600});
  EXPECT_EQ(GetScreenSize().width, 800);
  SetScreenSize({});
  SetKeepScreenAwake(true);
  EXPECT_TRUE(KeepScreenAwake());
  SetKeepScreenAwake(false);
  EXPECT_FALSE(KeepScreenAwake());
}

TEST(Reachability, SettingForcesTheAnswer) {
  {
    ScopedSettingOverride forced("NETWORK_REACHABILITY", std::string("unreachable"));
    EXPECT_EQ(NetworkReachability(), Reachability::NotReachable);
  }
  {
    ScopedSettingOverride forced("NETWORK_REACHABILITY", std::string("reachable"));
    EXPECT_EQ(NetworkReachability(), Reachability::Reachable);
  }
}

TEST(Reachability, NetworkNamespaceWithOnlyLoopbackIsNotReachable) {
  // A child in a fresh network namespace has nothing but a loopback interface.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Leaving the network namespace happens only in the child, so the test process keeps its
    // network. Exit code 77 tells the parent that the system refused. _exit skips the exit
    // handlers and buffered output inherited from the parent.
    if (unshare(CLONE_NEWNET) != 0) _exit(77);
    _exit(SystemReachability() == Reachability::NotReachable ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot make a network namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace lumora::system

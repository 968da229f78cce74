/*
 * Checks the breadcrumbs and custom keys CrashReporter holds in memory, and the JSON report it
 * writes when a fatal signal arrives. The reporter is one shared object for the whole process, so
 * the fixture clears it before and after each test and points the app directories at a temporary
 * one. The signal test crashes a child process and reads the report back from disk in the parent.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

#include "platform/services/cloud/CrashReporter.h"
#include "platform/services/files/FileSystem.h"
#include "platform/services/json/JsonRecord.h"
#include "support/TempDir.h"

namespace lumora::cloud {
namespace {

class CrashReporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(files::SetAppDirectories({dir_.File("data"), dir_.File("config")}));
    CrashReporter::Shared().Clear();
  }
  void TearDown() override {
    // The handlers go before the data they report is cleared.
    CrashReporter::Shared().UninstallSignalHandlers();
    CrashReporter::Shared().Clear();
  }
  std::string ReportPath() const { return dir_.File("config/crash-report.json"); }

  test::TempDir dir_;
};

TEST_F(CrashReporterTest, RingKeepsTheNewestBreadcrumbsInOrder) {
  auto& reporter = CrashReporter::Shared();
  // Five more than fit, so crumbs 0 to 4 are pushed out and "crumb 5" becomes the oldest.
  const size_t total = CrashReporter::kBreadcrumbCapacity + 5;
  for (size_t i = 0; i < total; ++i)
    reporter.Log("crumb " + std::to_string(i));
  auto crumbs = reporter.Breadcrumbs();
  ASSERT_EQ(crumbs.size(), CrashReporter::kBreadcrumbCapacity);
  EXPECT_EQ(crumbs.front(), "crumb 5");
  EXPECT_EQ(crumbs.back(), "crumb " + std::to_string(total - 1));
}

TEST_F(CrashReporterTest, KeysAreUpdatedInPlaceAndLongTextIsCutAtACharacter) {
  auto& reporter = CrashReporter::Shared();
  reporter.SetCustomKey("screen_view", "splash");
  reporter.SetCustomKey("screen_view", "video");
  // 'é' is two bytes: after one leading byte they straddle the end of the slot, and the
  // cut must not leave half a character behind.
  std::string accents;
  while (accents.size() < CrashReporter::kBreadcrumbBytes)
    accents += "\xC3\xA9";
  reporter.SetCustomKey("screen_view", "video");
  reporter.Log("x" + accents);
  auto keys = reporter.CustomKeys();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].second, "video");
  const std::string crumb = reporter.Breadcrumbs().at(0);
  // With a slot of 8 bytes, "x" and three accents fill 7, and a fourth would need bytes 8 and 9.
  // Whole characters after one leading byte always give an odd length, so this holds only while
  // kBreadcrumbBytes is even.
  EXPECT_EQ(crumb.size(), CrashReporter::kBreadcrumbBytes - 1);
  // The second byte of 'é', so the last character is complete.
  EXPECT_EQ(crumb.back(), '\xA9');
}

TEST_F(CrashReporterTest, FatalSignalWritesTheReportAndTheProcessStillDies) {
  auto& reporter = CrashReporter::Shared();
  reporter.SetCustomKey("screen_view", "video");
  // Quotes, a backslash and a newline: the report parses and compares equal below only if they are
  // escaped.
  reporter.SetCustomKey("quote\"back\\slash", "line\nbreak");
  for (size_t i = 0; i < CrashReporter::kBreadcrumbCapacity + 3; ++i)
    reporter.Log("step " + std::to_string(i));

  // The signal is raised in a child process. Its exit status 0 means failure: it is used when the
  // handlers can't be installed and when the process survives the raise, and the predicate rejects
  // it.
  for (int signalNumber : {SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(signalNumber);
    // Removes the previous round's report, so the one read below must come from this round's
    // child.
    ASSERT_TRUE(files::DeleteFile(ReportPath()));
    // Killed by the signal, or (under a sanitizer's own handler) exiting with an error.
    EXPECT_EXIT(
        {
          if (!CrashReporter::Shared().InstallSignalHandlers()) std::_Exit(0);
          std::raise(signalNumber);
          std::_Exit(0);
        },
        [](int status) { return WIFSIGNALED(status) || WEXITSTATUS(status) != 0; }, "");

    auto text = files::ReadFile(ReportPath());
    ASSERT_TRUE(text) << "no report written";
    auto report = json::Parse(*text);
    ASSERT_TRUE(report) << *text;
    EXPECT_EQ((*report)["signal"], signalNumber);
    EXPECT_EQ((*report)["signalName"], signalNumber == SIGSEGV ? "SIGSEGV" : "SIGABRT");
    EXPECT_EQ((*report)["customKeys"],
              json::Json({{"screen_view", "video"}, {"quote\"back\\slash", "line\nbreak"}}));
    const auto& crumbs = (*report)["breadcrumbs"];
    ASSERT_EQ(crumbs.size(), CrashReporter::kBreadcrumbCapacity);
    // Capacity + 3 steps were logged, so steps 0 to 2 have dropped out.
    EXPECT_EQ(crumbs.front()["message"], "step 3");
    EXPECT_EQ(crumbs.back()["message"],
              "step " + std::to_string(CrashReporter::kBreadcrumbCapacity + 2));
    EXPECT_TRUE(crumbs.front()["time"].is_number_integer());
    EXPECT_FALSE(files::Exists(ReportPath() + ".tmp"));
  }
}

}  // namespace
}  // namespace lumora::cloud

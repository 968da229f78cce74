/*
 * Runs the logger against an in-memory capture and a real file, and checks what reaches each. A
 * file test adds its sink to the global Log, writes, removes the sink, drops its own reference and
 * only then reads the file back. Log's switches are shared by the whole process, so a test that
 * turns one off turns it on again.
 */
#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

namespace lumora {
namespace {

TEST(Log, DisabledWritesNothingAndEnabledWritesLevelAndTag) {
  ScopedLogCapture capture;
  Log::SetEnabled(false);
  Log::Error("hidden");
  Log::SetEnabled(true);
  Log::Write(LogLevel::Warning, "AdsTag", "shown");

  auto lines = capture->Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, LogLevel::Warning);
  EXPECT_EQ(lines[0].tag, "AdsTag");
  EXPECT_EQ(lines[0].text, "shown");
}

TEST(Log, ControlCharactersFromOutsideAreEscapedSoOneCallIsOneLine) {
  test::TempDir dir;
  const std::string path = dir.File("log.txt");
  auto sink = std::make_shared<FileLogSink>(path);
  ScopedLogCapture capture;
  Log::AddSink(sink);
  // A video title that tries to forge a line, a NUL that would cut the line short, a
  // terminal escape.
  const char raw[] = "Twinkle\n2026-01-01T00:00:00.000Z E forged\r\0tail\x1b[2J\tok";
  // The explicit length keeps the NUL inside the text; sizeof less one leaves out only the
  // terminator the compiler adds.
  const std::string name(raw, sizeof raw - 1);
  Log::Info("VideoName: " + name);
  Log::RemoveSink(sink);
  sink.reset();
  const std::string expected =
      "VideoName: Twinkle\\n2026-01-01T00:00:00.000Z E forged\\r\\0tail\\x1b[2J\tok";
  ASSERT_EQ(capture->Lines().size(), 1u);
  EXPECT_EQ(capture->Lines()[0].text, expected);
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(text.empty());
  // The raw title holds a newline of its own, so a count of one shows that only the line ending
  // was written as such.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find(expected), std::string::npos) << text;
  EXPECT_EQ(Log::Escape("plain text, tab\tand all"), "plain text, tab\tand all");
}

TEST(Log, FileSinkWritesFormattedLinesAndConcurrentLinesStayWhole) {
  test::TempDir dir;
  const std::string path = dir.File("log.txt");
  auto sink = std::make_shared<FileLogSink>(path);
  ASSERT_TRUE(sink->IsOpen());
  Log::AddSink(sink);
  Log::SetStderrEnabled(false);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i)
        Log::Write(LogLevel::Info, "T", "line-" + std::to_string(t));
    });
  }
  for (auto& th : threads)
    th.join();
  Log::SetStderrEnabled(true);
  Log::RemoveSink(sink);
  sink.reset();

  std::ifstream in(path);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    ++count;
    // "2026-12-23T05:49:10.123Z I [T] line-N"
    ASSERT_GE(line.size(), 32u) << line;
    EXPECT_EQ(line[10], 'T');
    EXPECT_EQ(line.substr(23, 9), "Z I [T] l") << line;
  }
  // Four threads write 100 lines each; a torn or merged line would change the count or fail the
  // checks above.
  EXPECT_EQ(count, 400);
}

}  // namespace
}  // namespace lumora

/*
 * Runs the built content server as a real process and checks what a user of the command sees: its
 * output, its answers, and its exit codes. ServerProcess starts the child with its output on a
 * pipe. A test reads the first line to learn the port, talks HTTP to it, stops it with a signal,
 * and only then reads the rest of the output.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "support/Process.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

std::string ServerBinary() {
  return std::string(LUMORA_BUILD_DIR) + "/tools/lumora-content-server";
}

// The server as a child process whose standard output is read line by line.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args) {
    args.insert(args.begin(), ServerBinary());
    int out[2];
    // Close-on-exec keeps both pipe ends out of programs started later; a stray copy of the write
    // end would hold back end of file.
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The copy made by dup2 does not inherit close-on-exec, so standard output survives execv
      // while the original descriptors close.
      dup2(out[1], 1);
      std::vector<char*> argv;
      for (auto& a : args)
        argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      // Reached only when execv fails. _exit skips the exit handlers and stream flushing inherited
      // from the test process, and 127 is the shell's code for a command that cannot be run.
      _exit(127);
    }
    // The parent must drop its write end, or reads would never see end of file after the child
    // exits.
    close(out[1]);
    out_ = out[0];
  }

  ~ServerProcess() {
    // A child that Stop has already reaped must not be signalled again, because its process id may
    // belong to another process by then.
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }

  // Everything written to standard output until a newline, end of file or the time-out.
  std::string ReadLine(double seconds = 10) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{out_, POLLIN, 0};
      // Waiting in slices of 50 ms lets the loop recheck its deadline even when the child writes
      // nothing.
      if (poll(&p, 1, 50) <= 0) continue;
      char c;
      // One byte at a time, so nothing beyond the newline is consumed and ReadRest can still find
      // it.
      if (read(out_, &c, 1) != 1) break;
      line += c;
      if (c == '\n') break;
    }
    return line;
  }

  // Blocks until end of file, so call it after Stop has seen the child exit.
  std::string ReadRest() {
    std::string rest;
    char buffer[256];
    ssize_t n;
    while ((n = read(out_, buffer, sizeof buffer)) > 0)
      rest.append(buffer, static_cast<size_t>(n));
    return rest;
  }

  // The exit code after `signal`, or -1 when it did not exit normally within the time.
  int Stop(int signal, double seconds = 10) {
    kill(pid_, signal);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      // WNOHANG returns at once while the child is still running, which makes this a poll every 20
      // ms until the deadline.
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool exited_ = false;
};

class ContentServerCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    root_ = fs::temp_directory_path() / ("content-server-e2e-" + std::to_string(getpid()));
    fs::create_directories(root_);
    std::ofstream(root_ / "hello.txt") << "hello";
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(ContentServerCommand, PrintsOneLineServesAndStopsCleanlyOnSignals) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    // No port is passed, so the one to connect to has to be taken from the printed line.
    ServerProcess server({"--root", root_.string(), "--fail", "/broken/*=418"});
    const std::string line = server.ReadLine();
    std::smatch match;
    ASSERT_TRUE(
        std::regex_match(line, match, std::regex(R"(listening on http://127\.0\.0\.1:(\d+)\n)")))
        << line;
    const int port = std::stoi(match[1]);

    httplib::Client client("127.0.0.1", port);
    auto hello = client.Get("/hello.txt");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->status, 200);
    EXPECT_EQ(hello->body, "hello");
    auto broken = client.Get("/broken/x");
    ASSERT_TRUE(broken);
    EXPECT_EQ(broken->status, 418);

    // Exit code 0 means the server handled the signal: a process killed by it would not have
    // exited normally, and Stop would return -1.
    EXPECT_EQ(server.Stop(signal), 0);
    EXPECT_EQ(server.ReadRest(), "");  // nothing after the one line
  }
}

TEST_F(ContentServerCommand, BadUsageExitsTwoAndUnusablePlacesExitOne) {
  // In order: no arguments, an option without its value, a port above 65535, a failure rule
  // without a path, a rate that is not a number, and an unknown option.
  const std::vector<std::vector<std::string>> usage = {
      {},
      {"--root"},
      {"--root", root_.string(), "--port", "70000"},
      {"--root", root_.string(), "--fail", "503"},
      {"--root", root_.string(), "--throttle-bps", "fast"},
      {"--root", root_.string(), "--nope", "1"},
  };
  for (auto args : usage) {
    args.insert(args.begin(), ServerBinary());
    auto result = test::RunProcess(args, 10);
    EXPECT_EQ(result.exitCode, 2) << args.size();
    EXPECT_TRUE(result.out.empty());
    ASSERT_FALSE(result.err.empty());
    // The first newline is also the last character, so the message is exactly one line.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  }

  auto missingRoot = test::RunProcess({ServerBinary(), "--root", (root_ / "missing").string()}, 10);
  EXPECT_EQ(missingRoot.exitCode, 1);
  EXPECT_NE(missingRoot.err.find("missing"), std::string::npos);

  // This server holds a port for as long as it runs, so a second one asked to use the same port
  // must fail with 1, the code for an unusable place, not 2.
  ServerProcess first({"--root", root_.string()});
  std::smatch match;
  const std::string line = first.ReadLine();
  ASSERT_TRUE(std::regex_search(line, match, std::regex(R"(:(\d+)\n)"))) << line;
  auto busy = test::RunProcess({ServerBinary(), "--root", root_.string(), "--port", match[1]}, 10);
  EXPECT_EQ(busy.exitCode, 1);
  EXPECT_TRUE(busy.out.empty());
  EXPECT_EQ(first.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace lumora

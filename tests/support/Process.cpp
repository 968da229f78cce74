/*
 * Starts a program with fork and execv and gathers its two output streams through pipes until both
 * close or the deadline passes. It also supplies the binary path and the offline arguments that
 * tests pass to it.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace lumora::test {

std::string LumoraBinary() {
  return LUMORA_BINARY;
}

std::vector<std::string> IsolatedAppArgs(const std::string& root) {
  std::vector<std::string> args = {"--data-dir", root + "/data", "--config-dir", root + "/config"};
  for (const char* name : {"INTERNET_CHECK_URL", "REMOTE_CONFIG_URL", "PUSH_URL", "AD_SERVER_URL",
                           "CONTENT_CONFIG_URL", "VIDEO_JSON_URL", "PROMO_URL"}) {
    args.push_back("--set");
    args.push_back(std::string(name) + "=http://127.0.0.1:9/");
  }
  return args;
}

ProcessResult RunProcess(const std::vector<std::string>& args, double timeoutSeconds) {
  ProcessResult result;
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps the pipe's own descriptors out of the new program; the dup2 copies on 1
  // and 2 do not inherit the flag.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  pid_t pid = fork();
  if (pid == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    std::vector<char*> argv;
    for (const auto& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the parent's exit handlers and buffered output,
    // and the caller sees exit code 127.
    _exit(127);
  }
  // While the parent held a write end, read would never report end of file.
  close(outPipe[1]);
  close(errPipe[1]);

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  bool timedOut = false;
  // Both pipes are drained together, since a child blocked on a full one would never finish.
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        // poll skips entries with a negative descriptor.
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
    }
  }
  if (timedOut) kill(pid, SIGKILL);
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace lumora::test

#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

extern char** environ;

namespace library {
namespace {

constexpr size_t kErrorTail = 4096;

std::mutex& ChildrenLock() {
  static std::mutex lock;
  return lock;
}
std::set<pid_t>& Children() {
  static std::set<pid_t> children;
  return children;
}

}  // namespace

std::string ProcessResult::LastErrorLine() const {
  size_t end = error.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return {};
  size_t start = error.rfind('\n', end);
  start = start == std::string::npos ? 0 : start + 1;
  return error.substr(start, end - start + 1);
}

ProcessResult RunProcess(const std::vector<std::string>& argv) {
  ProcessResult result;
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return {127, {}, std::strerror(errno)};
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return {127, {}, std::strerror(errno)};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = 0;
  int spawned;
  {
    // Registered under the lock, so a stop request never misses a child just started.
    std::lock_guard hold(ChildrenLock());
    spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    if (spawned == 0) Children().insert(pid);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned != 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    result.exitCode = 127;
    result.error = "cannot run " + argv[0] + ": " + std::strerror(spawned);
    return result;
  }

  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buffer[16384];
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      if (i == 0) {
        result.out.append(buffer, static_cast<size_t>(n));
      } else {
        result.error.append(buffer, static_cast<size_t>(n));
        if (result.error.size() > 2 * kErrorTail)
          result.error.erase(0, result.error.size() - kErrorTail);
      }
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard hold(ChildrenLock());
    Children().erase(pid);
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

void StopAllChildren() {
  std::lock_guard hold(ChildrenLock());
  for (pid_t pid : Children())
    kill(pid, SIGTERM);
}

}  // namespace library

/*
 * Runs one helper program to its end and hands back its output and exit code. RunProcess finds the
 * program, forks, reads both output pipes until they close, then reaps the child. Running children
 * are kept in one process-wide set behind a lock, so that StopAllChildren can signal them while
 * other threads still wait in RunProcess. A signalled child that ends is collected on the same
 * path as one that finished by itself.
 */
#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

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

// The program's path along $PATH, looked up before forking.
std::string FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // `<=` lets a trailing colon count as an empty entry, which means the current directory:
  // "/usr/bin:" has size 9, so after the colon at 8 the loop runs once more with start 9 and tries
  // "./name".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string candidate = (end > start ? dirs.substr(start, end - start) : ".") + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return {};
}

}  // namespace

// Trailing blank space is skipped first, then the line is cut at the newline before it: "a\nbad
// file\n\n" gives "bad file".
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
  // Close-on-exec keeps children started by other threads from inheriting these pipes and holding
  // them open after this child ends. The copies dup2 makes on 1 and 2 do not carry the flag.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return {127, {}, std::strerror(errno)};
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return {127, {}, std::strerror(errno)};
  }
  // These pointers reach into `argv`, which must stay unchanged until the fork and must hold at
  // least the program's name.
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string program = FindProgram(argv[0]);
  if (program.empty()) {
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
      close(fd);
    return {127, {}, "cannot run " + argv[0] + ": not found (is it installed?)"};
  }

  pid_t pid = -1;
  {
    // Registered under the lock, so a stop request never misses a child just started.
    std::lock_guard hold(ChildrenLock());
    pid = fork();
    if (pid == 0) {
      // Only calls that are safe after a fork in a threaded program, up to exec. A killed
      // run takes its converters with it instead of leaving them writing.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      dup2(outPipe[1], 1);
      dup2(errPipe[1], 2);
      execv(program.c_str(), args.data());
      _exit(127);
    }
    if (pid > 0) Children().insert(pid);
  }
  // The parent must drop its own write ends, or the reads below would never see the end of the
  // output.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    result.exitCode = 127;
    result.error = "cannot run " + argv[0] + ": " + std::strerror(errno);
    return result;
  }

  // Both pipes are read together: a child blocked on a full error pipe would never finish its
  // standard output.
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
        // poll ignores an entry with a negative descriptor.
        fds[i].fd = -1;
        --open;
        continue;
      }
      if (i == 0) {
        result.out.append(buffer, static_cast<size_t>(n));
      } else {
        result.error.append(buffer, static_cast<size_t>(n));
        // Trimmed only past 8192 bytes, down to the last 4096, so that a chatty child does not
        // cause a move on each read.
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
  // A child ended by SIGTERM (15) gives 143.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

void StopAllChildren() {
  std::lock_guard hold(ChildrenLock());
  for (pid_t pid : Children())
    kill(pid, SIGTERM);
}

}  // namespace library

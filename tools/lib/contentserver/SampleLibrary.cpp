/*
 * Builds the paths of the sample library from build-time macros and runs the maker script as a
 * child process. EnsureSampleLibrary blocks until the child ends and succeeds only on a normal
 * exit with status 0.
 */
#include "contentserver/SampleLibrary.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

extern char** environ;

namespace lumora {

std::string BuildTreeDir() {
  return LUMORA_SAMPLE_BUILD_DIR;
}

std::string DefaultSampleLibraryDir() {
  return BuildTreeDir() + "/data/sample-library";
}

// lexically_normal folds ".." by text alone, so the directory need not exist and symlinks are not
// followed.
std::string InstalledSampleLibraryDir(const std::string& programDir) {
  return (std::filesystem::path(programDir) / LUMORA_INSTALLED_SAMPLE_LIBRARY).lexically_normal();
}

std::string SampleLibraryMaker() {
  return std::string(LUMORA_SAMPLE_SOURCE_DIR) + "/scripts/make-sample-library";
}

Status EnsureSampleLibrary(const std::string& dir) {
  const std::string maker = SampleLibraryMaker();
  std::vector<std::string> args{maker, dir};
  // argv points into the strings of args, so args must not change until the spawn returns.
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns its error number directly rather than through errno.
  if (int error = posix_spawn(&pid, maker.c_str(), nullptr, nullptr, argv.data(), environ);
      error != 0) {
    return Error{"cannot run " + maker + ": " + std::strerror(error)};
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return Error{"lost the sample library maker: " + std::string(std::strerror(errno))};
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return Error{"making the sample library in " + dir + " failed (status " +
                 std::to_string(status) + ")"};
  }
  return Success();
}

}  // namespace lumora

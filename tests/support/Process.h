// Runs a child process with an argument vector (never a shell) and collects its exit code,
// standard output and standard error. For end-to-end tests of the built executables.
#pragma once

#include <string>
#include <vector>

namespace lumora::test {

struct ProcessResult {
  int exitCode = -1;  // -1 when the child did not exit normally (killed, timed out)
  std::string out;
  std::string err;
};

// Runs `args` (args[0] is the program path) with standard input closed, killing it after
// `timeoutSeconds`.
ProcessResult RunProcess(const std::vector<std::string>& args, double timeoutSeconds = 60);

// The path of the built lumora executable.
std::string LumoraBinary();

// Arguments that keep a run of the app inside `root` (its data and config directories) and
// on loopback: every address setting points at a closed loopback port, so the app starts
// as it would offline and no request leaves the machine.
std::vector<std::string> IsolatedAppArgs(const std::string& root);

}  // namespace lumora::test

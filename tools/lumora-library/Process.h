// Running a helper program (ffmpeg, ffprobe) from an argument vector, never through a shell.
//
// Thread: any; each call is independent. The child's standard input is /dev/null; its
// standard output is collected, and the tail of its standard error kept for messages.
// Errors: a program that cannot be started gives exitCode 127 and says so in `error`.
#pragma once

#include <string>
#include <vector>

namespace library {

struct ProcessResult {
  int exitCode = -1;  // the exit status; 128 + N after signal N
  std::string out;    // all of standard output
  std::string error;  // the last lines of standard error (at most about 4 KB)
  bool Ok() const { return exitCode == 0; }
  // The last non-empty line of `error`, for one-line messages.
  std::string LastErrorLine() const;
};

ProcessResult RunProcess(const std::vector<std::string>& argv);

// Kills every child still running (SIGTERM) so that an interrupted run leaves none behind.
void StopAllChildren();

}  // namespace library

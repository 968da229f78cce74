// Runs tasks on up to `jobs` threads and returns when all have run, or, after a stop
// request (SIGINT, SIGTERM), when the running ones have ended; later ones never start.
#pragma once

#include <functional>
#include <vector>

namespace library {

void RunJobs(const std::vector<std::function<void()>>& tasks, int jobs);

// Set by the signal handler; the watcher stops the children of the running tasks.
void InstallStopHandlers();
bool StopRequested();

}  // namespace library

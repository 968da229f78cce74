// The lumora program: turns parsed options into a running app and an exit code.
#pragma once

#include "app/CommandLine.h"

namespace lumora {

// Runs the app until it quits; returns the process exit code.
int RunApp(const Options& options);

}  // namespace lumora

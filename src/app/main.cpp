#include <cstdio>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/CommandLine.h"
#include "app/Services.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto parsed = lumora::ParseCommandLine(args);
  if (!parsed) {
    std::fprintf(stderr, "lumora: %s\n", parsed.message().c_str());
    return 2;
  }
  const lumora::Options& options = *parsed;
  if (options.help) {
    std::fputs(lumora::CommandLineHelp().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("lumora %s\n", LUMORA_VERSION);
    return 0;
  }
  if (auto exitCode = lumora::StartServices(options)) return *exitCode;
  return lumora::RunApp(options);
}

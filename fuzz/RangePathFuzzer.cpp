// The content server's Range header and request-path handling. The first byte picks which;
// the property checked is the server's promise: a satisfiable range lies inside the file,
// and a resolved path lies inside the root.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "contentserver/StaticFiles.h"

namespace {

// A root with a file, a folder and links pointing in and out.
const std::string& Root() {
  static const std::string root = [] {
    namespace fs = std::filesystem;
    const fs::path base =
        fs::temp_directory_path() / ("lumora-fuzz-root-" + std::to_string(getpid()));
    fs::create_directories(base / "root" / "media");
    fs::create_directories(base / "outside");
    std::ofstream(base / "root" / "media" / "clip.mp4") << "clip";
    std::ofstream(base / "outside" / "secret.txt") << "secret";
    std::error_code ec;
    fs::create_symlink(base / "outside" / "secret.txt", base / "root" / "escape.txt", ec);
    fs::create_directory_symlink(base / "outside", base / "root" / "escape-dir", ec);
    return fs::canonical(base / "root").string();
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    const std::int64_t fileSize = (data[0] >> 1) * 997;
    const lumora::RangeRequest range = lumora::ParseRangeHeader(text, fileSize);
    if (range.kind == lumora::RangeKind::Satisfiable &&
        (range.range.first < 0 || range.range.length <= 0 ||
         range.range.first + range.range.length > fileSize))
      std::abort();
    (void)lumora::ParseHttpDate(text);
    return 0;
  }
  const std::string& root = Root();
  auto resolved = lumora::ResolveInsideRoot(root, text);
  if (resolved && *resolved != root && resolved->rfind(root + "/", 0) != 0) std::abort();
  return 0;
}

// A tiny tmpfs mounted on a fresh temporary directory, for full-disk tests. Mounting needs
// root (CAP_SYS_ADMIN); when it fails, Mounted() is false and Why() says why, so the test
// can skip with that message.
#pragma once

#include <cstddef>
#include <string>

#include "support/TempDir.h"

namespace lumora::test {

class SmallTmpfs {
 public:
  explicit SmallTmpfs(std::size_t bytes);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool Mounted() const { return mounted_; }
  // Makes the file system read-only (or writable again); false when the remount fails.
  bool SetReadOnly(bool readOnly);
  const std::string& Why() const { return why_; }
  const std::string& Path() const { return dir_.Path(); }

 private:
  TempDir dir_;
  bool mounted_ = false;
  std::string why_;
  std::size_t bytes_ = 0;
};

}  // namespace lumora::test

/*
 * Mounts a size-limited tmpfs over a temporary directory and detaches it in the destructor body,
 * which runs before the directory member removes the folder itself.
 */
#include "support/SmallTmpfs.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lumora::test {

SmallTmpfs::SmallTmpfs(std::size_t bytes) : bytes_(bytes) {
  if (geteuid() != 0) {
    why_ = "full-disk test needs root to mount a small tmpfs";
    return;
  }
  const std::string options = "size=" + std::to_string(bytes);
  if (::mount("tmpfs", dir_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
    why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return;
  }
  mounted_ = true;
}

bool SmallTmpfs::SetReadOnly(bool readOnly) {
  if (!mounted_) return false;
  const std::string options = "size=" + std::to_string(bytes_);
  // A remount replaces the options instead of adding to them, so nosuid, nodev and the size are
  // passed again on each switch.
  const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
  return ::mount("tmpfs", dir_.Path().c_str(), "tmpfs", flags, options.c_str()) == 0;
}

SmallTmpfs::~SmallTmpfs() {
  if (mounted_) ::umount2(dir_.Path().c_str(), MNT_DETACH);
}

}  // namespace lumora::test

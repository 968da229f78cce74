/*
 * Computes a length and an XXH3 checksum, either in one go or over pieces fed to a DigestStream,
 * which DigestOfFile uses to read a file of any size through one 256 KiB buffer.
 */
#include "platform/services/files/FileDigest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

// The whole library inline: one call site, no link-time dependency.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace lumora::files {

// Owns the xxHash state and keeps its header out of FileDigest.h. A moved-from stream has no
// State, so it must be assigned to before Update or Final.
struct DigestStream::State {
  XXH3_state_t* xxh = nullptr;
  State() : xxh(XXH3_createState()) { XXH3_64bits_reset(xxh); }
  ~State() { XXH3_freeState(xxh); }
};

DigestStream::DigestStream() : state_(std::make_unique<State>()) {}
DigestStream::~DigestStream() = default;
DigestStream::DigestStream(DigestStream&& other) noexcept = default;
DigestStream& DigestStream::operator=(DigestStream&& other) noexcept = default;

void DigestStream::Update(const void* data, size_t size) {
  XXH3_64bits_update(state_->xxh, data, size);
  length_ += size;
}

// Leaves the state unchanged, so more bytes may follow.
FileDigest DigestStream::Final() const {
  return {length_, XXH3_64bits_digest(state_->xxh)};
}

FileDigest DigestOf(std::string_view bytes) {
  return {bytes.size(), XXH3_64bits(bytes.data(), bytes.size())};
}

Result<FileDigest> DigestOfFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{"cannot read " + path + ": " + std::strerror(errno)};
  DigestStream stream;
  std::vector<char> buffer(256 * 1024);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, as close() may overwrite errno.
      const int error = errno;
      ::close(fd);
      return Error{"cannot read " + path + ": " + std::strerror(error)};
    }
    stream.Update(buffer.data(), static_cast<size_t>(n));
  }
  ::close(fd);
  return stream.Final();
}

}  // namespace lumora::files

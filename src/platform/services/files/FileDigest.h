// FileDigest: a file's length and a fast checksum of its bytes (64-bit xxHash, XXH3), what
// a store that does not sync each file records so that it can tell, on the file's next
// use, whether the bytes on the device are still the ones it wrote. Not a cryptographic
// hash: it finds damage, not tampering.
//
// Thread: any; a DigestStream belongs to one thread at a time. Errors: DigestOfFile fails
// with the path and the cause when the file cannot be read.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Result.h"

namespace lumora::files {

struct FileDigest {
  std::uint64_t length = 0;
  std::uint64_t checksum = 0;

  bool operator==(const FileDigest&) const = default;
};

// The digest of bytes fed in pieces, the same as of the bytes in one piece.
class DigestStream {
 public:
  DigestStream();
  ~DigestStream();
  DigestStream(DigestStream&& other) noexcept;
  DigestStream& operator=(DigestStream&& other) noexcept;

  void Update(const void* data, size_t size);
  FileDigest Final() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::uint64_t length_ = 0;
};

FileDigest DigestOf(std::string_view bytes);
// Reads the whole file.
Result<FileDigest> DigestOfFile(const std::string& path);

}  // namespace lumora::files

/*
 * Checks that a file digest, a length with a checksum, depends only on the bytes: a 1 MiB buffer
 * hashed whole, in pieces or from disk gives one value.
 */
#include "platform/services/files/FileDigest.h"

#include <gtest/gtest.h>

#include "platform/services/files/FileSystem.h"
#include "support/TempDir.h"

namespace lumora::files {
namespace {

TEST(FileDigest, PiecesFileAndWholeAgreeAndOneChangedByteDiffers) {
  std::string bytes(1 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>((i * 7919) >> 3);
  const FileDigest whole = DigestOf(bytes);
  EXPECT_EQ(whole.length, bytes.size());
  // Since 4095 does not divide 1 MiB, that run ends with a shorter Update: 256 full pieces cover
  // 1048320 bytes and std::min leaves 256.
  for (size_t piece : {1u, 4095u, 65536u, 1u << 20}) {
    SCOPED_TRACE(piece);
    DigestStream stream;
    for (size_t at = 0; at < bytes.size(); at += piece)
      stream.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
    EXPECT_EQ(stream.Final(), whole);
  }
  test::TempDir dir;
  ASSERT_TRUE(WriteFileAtomic(dir.File("f"), bytes));
  EXPECT_EQ(DigestOfFile(dir.File("f")).value(), whole);

  std::string flipped = bytes;
  flipped[bytes.size() / 2] ^= 1;
  EXPECT_NE(DigestOf(flipped).checksum, whole.checksum);
  EXPECT_FALSE(DigestOfFile(dir.File("missing")));
  EXPECT_EQ(DigestOf("").length, 0u);
}

}  // namespace
}  // namespace lumora::files

/*
 * Checks digests against published values, Base64 in both directions, and the form of generated
 * GUIDs. Where a NUL byte matters the input is a string view with an explicit length, and a
 * decoding failure comes back as a result with a message.
 */
#include "platform/services/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <set>

namespace lumora::crypto {
namespace {

TEST(Digests, MatchPublishedTestVectors) {
  EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(Md5Hex("The quick brown fox jumps over the lazy dog"),
            "9e107d9d372bb6826bd81d3542a419d6");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256("abc").size(), 32u);
  // Bytes after a NUL count.
  EXPECT_NE(Md5Hex(std::string_view("a\0b", 3)), Md5Hex("a"));
}

TEST(Base64, EncodesRfc4648VectorsAndRoundTripsBinary) {
  const std::pair<const char*, const char*> vectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (auto [plain, encoded] : vectors) {
    EXPECT_EQ(Base64Encode(std::string_view(plain)), encoded);
    auto decoded = Base64Decode(encoded);
    ASSERT_TRUE(decoded) << encoded << ": " << decoded.message();
    EXPECT_EQ(*decoded, plain);
  }
  // The 256 byte values, three times over, make 768 bytes and 1024 Base64 characters. The text
  // must contain + and /, which shows the standard alphabet and not the URL-safe one.
  std::string binary;
  for (int i = 0; i < 256; ++i)
    binary += static_cast<char>(i);
  binary = binary + binary + binary;  // long enough that a line-wrapping encoder would break it
  const std::string encoded = Base64Encode(binary);
  EXPECT_EQ(encoded.find('\n'), std::string::npos);
  EXPECT_NE(encoded.find('+'), std::string::npos);
  EXPECT_NE(encoded.find('/'), std::string::npos);
  EXPECT_EQ(Base64Decode(encoded).value(), binary);
}

TEST(Base64, RejectsMalformedTextWithAClearError) {
  // These cover a foreign character, a wrong length, white space, misplaced padding, data after
  // padding, the URL-safe alphabet, and bytes above 127.
  for (const char* bad : {"Zm9v!", "Zm9", "Zm 9v", "Zm9v\n", "Z===", "Zg=a",
                          "=Zg=", "Zg==Zg==", "Zm-v", "Zm_v", "\xc3\xa9\xc3\xa9"}) {
    auto decoded = Base64Decode(bad);
    EXPECT_FALSE(decoded) << bad;
    if (!decoded) {
      EXPECT_NE(decoded.message().find("invalid Base64"), std::string::npos);
    }
  }
}

TEST(Guid, IsVersionFourLowerCaseAndUnique) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string guid = NewGuid();
    ASSERT_TRUE(IsGuidText(guid)) << guid;
    // In the 8-4-4-4-12 layout, index 14 is the version digit and index 19 the variant digit,
    // whose top bits 10 leave 8, 9, a or b.
    EXPECT_EQ(guid[14], '4') << guid;
    EXPECT_NE(std::string("89ab").find(guid[19]), std::string::npos) << guid;
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 200u);
  for (const char* notGuid :
       {"", "0123456789abcdef0123456789abcdef0123", "0123456A-89ab-4def-8123-456789abcdef",
        "01234567-89ab-4def-8123-456789abcde"}) {
    EXPECT_FALSE(IsGuidText(notGuid)) << notGuid;
  }
}

}  // namespace
}  // namespace lumora::crypto

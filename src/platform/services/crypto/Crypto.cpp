/*
 * Computes digests and random bytes through OpenSSL, and does Base64 by hand in both directions.
 * The digest functions take raw bytes from Digest and, for text, pass them to Hex. Both
 * Base64Encode overloads share Encode, while Base64Decode relies on DecodeChar. NewGuid formats
 * its bytes with the same Hex, so its text passes IsGuidText, which accepts lower-case digits
 * only.
 */
#include "platform/services/crypto/Crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <random>

namespace lumora::crypto {
namespace {

std::string Hex(const unsigned char* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (size_t i = 0; i < n; ++i) {
    // The high half comes first: 0x3c gives "3", then "c".
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0xf];
  }
  return out;
}

std::vector<std::uint8_t> Digest(const EVP_MD* md, std::string_view data) {
  std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &size, md, nullptr);
  // The buffer has room for the longest digest; this trims it to the real size, 16 bytes for MD5
  // and 32 for SHA-256.
  out.resize(size);
  return out;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet: the offsets 26, 52, 62 and 63 are positions in that string, so the two
// must change together.
int DecodeChar(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string Encode(const unsigned char* data, size_t n) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((n + 2) / 3 * 4);
  for (size_t i = 0; i < n; i += 3) {
    const std::uint32_t b0 = data[i];
    const std::uint32_t b1 = i + 1 < n ? data[i + 1] : 0;
    const std::uint32_t b2 = i + 2 < n ? data[i + 2] : 0;
    // Three bytes become four 6-bit indexes: "Man" is 0x4d616e, which splits into 19, 22, 5, 46
    // and gives "TWFu".
    const std::uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
    out += kAlphabet[(triple >> 18) & 63];
    out += kAlphabet[(triple >> 12) & 63];
    // Absent bytes count as zero in the triple but are written as padding: "M" gives "TQ==" and
    // "Ma" gives "TWE=".
    out += i + 1 < n ? kAlphabet[(triple >> 6) & 63] : '=';
    out += i + 2 < n ? kAlphabet[triple & 63] : '=';
  }
  return out;
}

}  // namespace

std::string Md5Hex(std::string_view data) {
  auto d = Digest(EVP_md5(), data);
  return Hex(d.data(), d.size());
}

std::string Sha256Hex(std::string_view data) {
  auto d = Digest(EVP_sha256(), data);
  return Hex(d.data(), d.size());
}

std::vector<std::uint8_t> Sha256(std::string_view data) {
  return Digest(EVP_sha256(), data);
}

std::string Base64Encode(std::string_view data) {
  return Encode(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

std::string Base64Encode(const std::vector<std::uint8_t>& data) {
  return Encode(data.data(), data.size());
}

// NOTE: decoded by hand rather than with EVP_DecodeBlock, which skips whitespace, accepts
// some malformed input and cannot tell padding bytes from zero bytes.
Result<std::string> Base64Decode(std::string_view text) {
  // Whole groups also keep the text[i + j] reads below in bounds. An empty text passes and decodes
  // to an empty string.
  if (text.size() % 4 != 0)
    return Error{"invalid Base64: length " + std::to_string(text.size()) +
                 " is not a multiple of 4"};
  size_t padding = 0;
  if (!text.empty() && text.back() == '=')
    padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    std::uint32_t triple = 0;
    const bool last = i + 4 == text.size();
    for (size_t j = 0; j < 4; ++j) {
      const char c = text[i + j];
      int v = 0;
      // Padding is accepted only in the final places counted above; elsewhere '=' reaches
      // DecodeChar and fails. "A=B=" counts one padding character, so it is rejected at position
      // 1.
      if (c == '=' && last && j >= 4 - padding) {
        v = 0;
      } else {
        v = DecodeChar(c);
        if (v < 0) {
          return Error{"invalid Base64: character " +
                       std::to_string(static_cast<unsigned char>(c)) + " at position " +
                       std::to_string(i + j)};
        }
      }
      triple = (triple << 6) | static_cast<std::uint32_t>(v);
    }
    out += static_cast<char>((triple >> 16) & 0xff);
    // Padding removes the bytes it stood for: "TQ==" yields the triple 0x4d0000, of which only
    // 0x4d is kept.
    if (!last || padding < 2) out += static_cast<char>((triple >> 8) & 0xff);
    if (!last || padding < 1) out += static_cast<char>(triple & 0xff);
  }
  return out;
}

std::string NewGuid() {
  std::array<unsigned char, 16> b{};
  if (RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    // OpenSSL's generator failing is near impossible; fall back to the OS source.
    std::random_device rd;
    for (auto& byte : b)
      byte = static_cast<unsigned char>(rd());
  }
  // Only the high bits are replaced: 0xff becomes 0x4f here and 0xbf in the next line, which
  // leaves 122 random bits.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC 4122 variant
  std::string hex = Hex(b.data(), b.size());
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

// Checks the form alone, not the version or variant digits.
bool IsGuidText(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

}  // namespace lumora::crypto

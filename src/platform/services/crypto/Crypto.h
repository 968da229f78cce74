// Digests, Base64 and random ids over OpenSSL.
//
// Thread: any; every function is pure except the GUID, which draws from OpenSSL's
// thread-safe random generator. Digests are returned as lower-case hexadecimal text.
// Base64 uses the standard alphabet with padding and no line breaks; decoding rejects
// anything else with an error Result (never a partial value).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"

namespace lumora::crypto {

std::string Md5Hex(std::string_view data);
std::string Sha256Hex(std::string_view data);
// The raw 32-byte digest.
std::vector<std::uint8_t> Sha256(std::string_view data);

std::string Base64Encode(std::string_view data);
std::string Base64Encode(const std::vector<std::uint8_t>& data);
// Fails on characters outside the alphabet, a length that is not a multiple of four, or
// padding anywhere but at the end.
Result<std::string> Base64Decode(std::string_view text);

// A random version-4 GUID as lower-case 8-4-4-4-12 text.
std::string NewGuid();
// True for 36-character lower-case 8-4-4-4-12 hexadecimal text.
bool IsGuidText(std::string_view text);

}  // namespace lumora::crypto

/*
 * Provides the shared random generator, the name ordering and the web form encoding. Random draws
 * advance one common state, so reseeding affects every later draw made through it.
 */
#include "common/EnumeratorExtensions.h"

#include "platform/core/Ascii.h"

#include <cstdio>

namespace EnumeratorExtensions {

std::mt19937_64& RandomGenerator() {
  static std::mt19937_64 generator{std::random_device{}()};
  return generator;
}

void SeedRandom(std::uint64_t seed) {
  RandomGenerator().seed(seed);
}

size_t RandomIndex(size_t count) {
  // Returns early because count - 1 would wrap around to the largest size_t.
  if (count == 0) return 0;
  std::uniform_int_distribution<size_t> pick(0, count - 1);
  return pick(RandomGenerator());
}

bool TextLess(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int fa = static_cast<unsigned char>(lumora::ascii::ToLower(a[i]));
    const int fb = static_cast<unsigned char>(lumora::ascii::ToLower(b[i]));
    if (fa != fb) return fa < fb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Reached only when the texts match apart from case: "apple" sorts before "Apple", and both
  // before "banana". Identical texts return false, as sorting requires.
  for (size_t i = 0; i < n; ++i) {
    bool la = std::islower(static_cast<unsigned char>(a[i]));
    bool lb = std::islower(static_cast<unsigned char>(b[i]));
    if (la != lb) return la;
  }
  return false;
}

}  // namespace EnumeratorExtensions

std::string WebForm::Encode() const {
  auto escape = [](const std::string& text) {
    std::string out;
    // Unsigned bytes keep isalnum within its valid range and the hex at two digits: "a b&c"
    // becomes "a+b%26c".
    for (unsigned char c : text) {
      if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
        out += static_cast<char>(c);
      } else if (c == ' ') {
        out += '+';
      } else {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", c);
        out += hex;
      }
    }
    return out;
  };
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += escape(name) + "=" + escape(value);
  }
  return out;
}

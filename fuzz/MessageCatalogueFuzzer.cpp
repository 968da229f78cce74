// A translation catalogue read from any bytes (a damaged or hostile .mo file), and a
// Plural-Forms header from the same bytes: either is refused or answers every lookup.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/services/text/MessageCatalogue.h"
#include "platform/services/text/PluralRule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto catalogue = lumora::text::MessageCatalogue::FromBytes(bytes)) {
    (void)catalogue->Find("For grown-ups");
    for (std::uint64_t n : {0ULL, 1ULL, 2ULL, 5ULL, 21ULL, 1000000ULL})
      (void)catalogue->FindPlural("{n} video", n);
  }
  if (auto rule = lumora::text::PluralRule::Parse(bytes)) {
    for (std::uint64_t n : {0ULL, 1ULL, 2ULL, 3ULL, 11ULL, 101ULL, ~0ULL}) {
      const int form = rule->FormFor(n);
      if (form < 0 || form >= rule->Forms()) __builtin_trap();
    }
  }
  return 0;
}

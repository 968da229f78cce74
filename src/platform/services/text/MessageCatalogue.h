// MessageCatalogue: one language's compiled gettext catalogue (a .mo file), read by us so
// that the language never depends on the C library's locale being installed. Holds every
// translated message of the file and its plural rule (from the Plural-Forms header).
//
// Load() checks the whole file before it trusts an offset: a damaged or truncated file is an
// error and nothing of it is kept. Messages marked fuzzy are never written into a .mo by
// msgfmt, so every entry found is a finished translation. Plain value, any thread once built.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/Result.h"
#include "platform/services/text/PluralRule.h"

namespace lumora::text {

class MessageCatalogue {
 public:
  // Larger files are refused: ours are a few kilobytes.
  static constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;

  static Result<MessageCatalogue> Load(const std::string& path);
  static Result<MessageCatalogue> FromBytes(std::string_view bytes);

  // The translation of `msgid`, or absent when the catalogue has none.
  const std::string* Find(std::string_view msgid) const;
  // The form of the plural message (keyed by its singular) for `n`, or absent.
  const std::string* FindPlural(std::string_view singular, std::uint64_t n) const;

  const PluralRule& Plural() const { return plural_; }
  std::size_t Size() const { return messages_.size(); }

 private:
  struct Entry {
    std::vector<std::string> forms;  // one for a plain message
  };
  std::unordered_map<std::string, Entry> messages_;
  PluralRule plural_;
};

}  // namespace lumora::text

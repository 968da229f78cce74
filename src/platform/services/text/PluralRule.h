// PluralRule: the "plural=" expression of a message catalogue's Plural-Forms header (a C
// expression in n: ?:, ||, &&, comparisons, + - * / %, !, parentheses), parsed once and
// evaluated per count. An expression that does not parse, or a division by zero at
// evaluation, gives form 0; a form at or past `forms` gives form 0 too, so a damaged header
// shows the singular rather than nothing. Plain value, any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/core/Result.h"

namespace lumora::text {

class PluralRule {
 public:
  // English's rule: n != 1, two forms.
  PluralRule();
  ~PluralRule();
  PluralRule(const PluralRule&);
  PluralRule& operator=(const PluralRule&);
  PluralRule(PluralRule&&) noexcept;
  PluralRule& operator=(PluralRule&&) noexcept;

  // From a header value such as "nplurals=2; plural=(n > 1);".
  static Result<PluralRule> Parse(std::string_view header);

  int Forms() const { return forms_; }
  int FormFor(std::uint64_t n) const;

  struct Node;

 private:
  int forms_ = 2;
  std::shared_ptr<const Node> root_;
};

}  // namespace lumora::text

// SubstringExtensions: text slicing around markers; each gives "" when its marker is
// missing.
#pragma once

#include <string>
#include <string_view>

namespace SubstringExtensions {

// The text between the end of the first `a` and the start of the last `b`.
std::string Between(std::string_view text, std::string_view a, std::string_view b);
// The text before the first `a`.
std::string Before(std::string_view text, std::string_view a);
// The text after the end of the last `a`.
std::string After(std::string_view text, std::string_view a);

}  // namespace SubstringExtensions

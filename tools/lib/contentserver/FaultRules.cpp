/*
 * Turns the text of fault flags into rules and folds the rules matching a request path into one
 * set of effects. Parse settles the glob and checks the number up front, so For copies stored
 * values without checking them again. For walks the rules in the order Add stored them, which is
 * what makes the order of flags matter.
 */
#include "contentserver/FaultRules.h"

#include <fnmatch.h>

#include <charconv>

namespace lumora {
namespace {

const char* FlagName(FaultKind kind) {
  switch (kind) {
    case FaultKind::Latency:
      return "--latency-ms";
    case FaultKind::Throttle:
      return "--throttle-bps";
    case FaultKind::Fail:
      return "--fail";
    case FaultKind::DropAfterBytes:
      return "--drop-after-bytes";
    case FaultKind::StallAfterBytes:
      return "--stall-after-bytes";
    case FaultKind::ChangeEtag:
      return "--change-etag";
    case FaultKind::IgnoreRange:
      return "--ignore-range";
  }
  return "fault";
}

// from_chars stops at the first character it cannot use, so the comparison with the end is what
// refuses "250ms". It also reads a minus sign, hence the test for negatives; empty text and values
// beyond 64 bits come back through ec.
std::optional<std::int64_t> ParseNumber(std::string_view text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
  return value;
}

}  // namespace

Result<FaultRule> FaultRules::Parse(FaultKind kind, std::string_view text) {
  const std::string flag = FlagName(kind);
  // These two kinds carry no number, so the whole text is the glob, '=' included, and the stored 1
  // is a filler that For does not read.
  if (kind == FaultKind::ChangeEtag || kind == FaultKind::IgnoreRange) {
    if (text.empty()) return Error{flag + ": expected a path glob"};
    return FaultRule{kind, std::string(text), 1};
  }
  FaultRule rule{kind, "*", 0};
  std::string_view valueText = text;
  // The value follows the last '=', so a glob may itself contain '='.
  if (auto eq = text.rfind('='); eq != std::string_view::npos) {
    rule.pathGlob = std::string(text.substr(0, eq));
    valueText = text.substr(eq + 1);
    if (rule.pathGlob.empty())
      return Error{flag + ": empty path glob in '" + std::string(text) + "'"};
  } else if (kind == FaultKind::Fail) {
    return Error{flag + ": expected PATH_GLOB=STATUS, got '" + std::string(text) + "'"};
  }
  auto value = ParseNumber(valueText);
  if (!value) return Error{flag + ": not a non-negative number: '" + std::string(valueText) + "'"};
  if (kind == FaultKind::Fail && (*value < 100 || *value > 599)) {
    return Error{flag + ": not an HTTP status: '" + std::string(valueText) + "'"};
  }
  if (kind == FaultKind::Throttle && *value == 0) {
    return Error{flag + ": a throttle of 0 bytes per second never finishes"};
  }
  rule.value = *value;
  return rule;
}

AppliedFaults FaultRules::For(const std::string& path) const {
  AppliedFaults applied;
  for (const auto& rule : rules_) {
    if (fnmatch(rule.pathGlob.c_str(), path.c_str(), 0) != 0) continue;
    switch (rule.kind) {
      case FaultKind::Latency:
        applied.latencyMs = static_cast<int>(rule.value);
        break;
      case FaultKind::Throttle:
        applied.throttleBytesPerSecond = rule.value;
        break;
      case FaultKind::Fail:
        applied.failStatus = static_cast<int>(rule.value);
        break;
      case FaultKind::DropAfterBytes:
        // The field is optional so that a limit of 0 stays distinct from no rule.
        applied.dropAfterBytes = rule.value;
        break;
      case FaultKind::StallAfterBytes:
        applied.stallAfterBytes = rule.value;
        break;
      case FaultKind::ChangeEtag:
        applied.changeEtag = true;
        break;
      case FaultKind::IgnoreRange:
        applied.ignoreRange = true;
        break;
    }
  }
  return applied;
}

}  // namespace lumora

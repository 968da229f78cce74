// Fault injection for the content server: rules that slow, throttle, fail or cut responses
// whose request path matches a glob.
//
// Thread: a FaultRules value is immutable once built and is read by every server thread;
// the server swaps whole values under a lock. Errors: parsing returns a Result whose
// message names the bad rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"

namespace lumora {

// What applies to one request. Zero or absent means "no fault of this kind".
struct AppliedFaults {
  int latencyMs = 0;
  std::int64_t throttleBytesPerSecond = 0;
  int failStatus = 0;
  std::optional<std::int64_t> dropAfterBytes;
  // Send this many body bytes, then nothing more while the connection stays open.
  std::optional<std::int64_t> stallAfterBytes;
  // Every response describes a new copy of the file: a new ETag, so If-Range never holds.
  bool changeEtag = false;
  // Ranges are ignored: every answer is the whole file with 200.
  bool ignoreRange = false;
};

enum class FaultKind {
  Latency,
  Throttle,
  Fail,
  DropAfterBytes,
  StallAfterBytes,
  ChangeEtag,
  IgnoreRange
};

struct FaultRule {
  FaultKind kind;
  std::string pathGlob;  // shell glob over the decoded request path; "*" matches all
  std::int64_t value;
};

class FaultRules {
 public:
  // Parses "GLOB=VALUE" or, for every kind but Fail, a bare "VALUE" that applies to all
  // paths. Fail takes an HTTP status from 100 to 599. ChangeEtag and IgnoreRange take a
  // bare GLOB and no value.
  static Result<FaultRule> Parse(FaultKind kind, std::string_view text);

  void Add(FaultRule rule) { rules_.push_back(std::move(rule)); }
  bool Empty() const { return rules_.empty(); }

  // For each kind, the last rule whose glob matches `path` wins.
  AppliedFaults For(const std::string& path) const;

 private:
  std::vector<FaultRule> rules_;
};

}  // namespace lumora

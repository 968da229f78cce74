#include "promotion/ParentGate.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/services/text/Translations.h"

ParentGate::ParentGate(std::uint32_t seed) : random_(seed) {}

// NOTE: the standard distributions differ between libraries; the generator's own output
// does not, so draws are made from it directly and a seed repeats everywhere.
int ParentGate::Draw(int low, int high) {
  const auto span = static_cast<std::uint32_t>(high - low + 1);
  return low + static_cast<int>(random_() % span);
}

std::string ParentGate::NumberWord(int n) {
  // The words are the catalogue's: each language writes its own.
  using lumora::text::TrC;
  switch (n) {
    case 0: return TrC("number", "zero");
    case 1: return TrC("number", "one");
    case 2: return TrC("number", "two");
    case 3: return TrC("number", "three");
    case 4: return TrC("number", "four");
    case 5: return TrC("number", "five");
    case 6: return TrC("number", "six");
    case 7: return TrC("number", "seven");
    case 8: return TrC("number", "eight");
    case 9: return TrC("number", "nine");
    default: break;
  }
  return std::to_string(n);
}

bool ParentGate::Ask(double now) {
  asked_ = false;
  if (IsLocked(now)) return false;
  Question q;
  q.left = Draw(kLowestFactor, kHighestFactor);
  q.right = Draw(kLowestFactor, kHighestFactor);
  // TRANSLATORS: the parent gate's sum; {left} and {right} are number words ("seven").
  q.text = lumora::text::Fill(
      lumora::text::Fill(lumora::text::Tr("{left} times {right}"), "left", NumberWord(q.left)),
      "right", NumberWord(q.right));
  const int product = q.left * q.right;
  // Near misses a guess at the sum or a slip of one row of the table would give.
  std::vector<int> misses;
  for (int candidate : {q.left * (q.right + 1), q.left * (q.right - 1), (q.left + 1) * q.right,
                        (q.left - 1) * q.right, product + 10, product - 10, product + 1}) {
    if (candidate <= 0 || candidate == product) continue;
    if (std::find(misses.begin(), misses.end(), candidate) != misses.end()) continue;
    misses.push_back(candidate);
  }
  for (int i = 0; i < 3; ++i)
    std::swap(misses[i], misses[Draw(i, static_cast<int>(misses.size()) - 1)]);
  q.correctIndex = Draw(0, 3);
  for (int i = 0, miss = 0; i < 4; ++i)
    q.answers[i] = i == q.correctIndex ? product : misses[miss++];
  question_ = std::move(q);
  asked_ = true;
  return true;
}

ParentGate::Outcome ParentGate::Answer(int index, double now) {
  // A tap that reaches no open question (a second tap in the same frame) counts for nothing.
  if (!asked_) return IsLocked(now) ? Outcome::Locked : Outcome::Failed;
  asked_ = false;
  if (index == question_.correctIndex) {
    misses_ = 0;
    return Outcome::Passed;
  }
  if (++misses_ < kMissesBeforeLock) return Outcome::Failed;
  misses_ = 0;
  LockFor(now, kLockSeconds);
  return Outcome::Locked;
}

void ParentGate::LockFor(double now, double seconds) {
  lockedUntil_ = std::max(lockedUntil_, now + seconds);
}

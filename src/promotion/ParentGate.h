// ParentGate: the task that stands between a child and every link out of the app. It asks
// a multiplication written in words ("seven times six", factors 3 to 9), which a child who
// cannot yet read cannot answer, and offers four numbers: the product and three near
// misses, in an order drawn from a seeded generator (one seed gives the same questions in
// the same order on every platform).
//
// A right answer passes and clears the count of misses; a wrong one fails. The third miss
// in a row locks the gate for kLockSeconds: while locked, Ask() gives no question. Times
// are the caller's clock in seconds (the app's unscaled clock, virtual in tests); the
// class reads no clock itself. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>

class ParentGate {
 public:
  static constexpr int kLowestFactor = 3;
  static constexpr int kHighestFactor = 9;
  static constexpr int kMissesBeforeLock = 3;
  static constexpr double kLockSeconds = 60;

  struct Question {
    int left = 0;
    int right = 0;
    std::string text;              // "seven times six"
    std::array<int, 4> answers{};  // shown in this order
    int correctIndex = 0;          // answers[correctIndex] == left * right
  };

  enum class Outcome { Passed, Failed, Locked };

  explicit ParentGate(std::uint32_t seed);

  // A new question, or false while locked at `now`.
  bool Ask(double now);
  const Question& Current() const { return question_; }
  bool HasQuestion() const { return asked_; }

  // The answer shown at `index` (0..3) of the current question. Ends the question either
  // way; the miss that reaches kMissesBeforeLock gives Locked. Without an open question
  // nothing is counted.
  Outcome Answer(int index, double now);

  bool IsLocked(double now) const { return now < lockedUntil_; }
  double LockedUntil() const { return lockedUntil_; }
  // Locks until `now + seconds` (kept when a later lock is already set). How a lock taken
  // before a restart comes back.
  void LockFor(double now, double seconds);
  int MissesInARow() const { return misses_; }

  // "three" .. "nine" (the factors' words); other numbers as digits.
  static std::string NumberWord(int n);

 private:
  int Draw(int low, int high);

  std::mt19937 random_;
  Question question_;
  bool asked_ = false;
  int misses_ = 0;
  double lockedUntil_ = -1;
};

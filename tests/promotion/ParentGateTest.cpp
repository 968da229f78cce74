/*
 * Puts a multiplication question for grown-ups through its whole life on a clock the tests supply.
 * Ask opens a question and refuses while the gate is locked; Answer closes it and reports Passed,
 * Failed or Locked. Misses in a row build up to a lock, and a pass clears them. The time is a
 * plain number handed to the calls, so no test waits; the question sequence depends on the seed
 * given at construction.
 */
#include "promotion/ParentGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using Outcome = ParentGate::Outcome;

// The index of a wrong answer of the open question.
int WrongIndex(const ParentGate& gate) {
  // Steps to the next of the four places and wraps round: with the right answer at 3 it gives (3 +
  // 1) % 4 = 0. It reads the current question, so call it after a successful Ask.
  return (gate.Current().correctIndex + 1) % 4;
}

TEST(ParentGateQuestion, IsAProductOfWordsWithOneRightAndThreeNearMisses) {
  const std::set<std::string> words = {"three", "four", "five", "six", "seven", "eight", "nine"};
  std::set<int> positions;
  std::set<int> lefts;
  // 40 seeds with 10 questions give 400 samples, enough for the two coverage checks after the
  // loops. Asking again without answering simply replaces the open question.
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    ParentGate gate(seed);
    for (int round = 0; round < 10; ++round) {
      ASSERT_TRUE(gate.Ask(0));
      const ParentGate::Question& q = gate.Current();
      SCOPED_TRACE(q.text);
      ASSERT_GE(q.left, 3);
      ASSERT_LE(q.left, 9);
      ASSERT_GE(q.right, 3);
      ASSERT_LE(q.right, 9);
      EXPECT_EQ(q.text,
                ParentGate::NumberWord(q.left) + " times " + ParentGate::NumberWord(q.right));
      EXPECT_TRUE(words.count(ParentGate::NumberWord(q.left)));
      EXPECT_EQ(q.answers[q.correctIndex], q.left * q.right);
      EXPECT_EQ(std::count(q.answers.begin(), q.answers.end(), q.left * q.right), 1);
      EXPECT_EQ(std::set<int>(q.answers.begin(), q.answers.end()).size(), 4u) << "four different";
      for (int a : q.answers) {
        EXPECT_GT(a, 0);
        // Together with the check above this bounds the choices: for 3 times 3 they must lie
        // between 1 and 19.
        EXPECT_LE(std::abs(a - q.left * q.right), 10) << "a plausible miss, not a giveaway";
      }
      positions.insert(q.correctIndex);
      lefts.insert(q.left);
    }
  }
  EXPECT_EQ(positions.size(), 4u) << "the right answer moves between the four places";
  EXPECT_EQ(lefts.size(), 7u) << "every factor from three to nine comes up";
}

TEST(ParentGateQuestion, OneSeedGivesOneSequenceAndAnotherSeedAnother) {
  ParentGate a(7), b(7), c(8);
  bool differs = false;
  for (int round = 0; round < 10; ++round) {
    // The three gates must be asked in step, since their sequences are compared round by round.
    ASSERT_TRUE(a.Ask(0) && b.Ask(0) && c.Ask(0));
    EXPECT_EQ(a.Current().text, b.Current().text);
    EXPECT_EQ(a.Current().answers, b.Current().answers);
    // One differing round is enough; two seeds may agree on a single question by chance.
    differs = differs || a.Current().answers != c.Current().answers;
  }
  EXPECT_TRUE(differs);
}

TEST(ParentGateAnswers, TheRightOnePassesAndClearsTheMisses) {
  ParentGate gate(3);
  // The round number doubles as the clock. Six misses happen over the three rounds, but never
  // three without a pass between them.
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(gate.Ask(round));
    EXPECT_EQ(gate.Answer(WrongIndex(gate), round), Outcome::Failed);
    ASSERT_TRUE(gate.Ask(round));
    EXPECT_EQ(gate.Answer(WrongIndex(gate), round), Outcome::Failed);
    EXPECT_EQ(gate.MissesInARow(), 2);
    ASSERT_TRUE(gate.Ask(round));
    EXPECT_EQ(gate.Answer(gate.Current().correctIndex, round), Outcome::Passed);
    EXPECT_EQ(gate.MissesInARow(), 0) << "two misses, then a pass: never locked";
  }
  EXPECT_FALSE(gate.IsLocked(10));
}

TEST(ParentGateAnswers, TheThirdMissInARowLocksForAMinute) {
  ParentGate gate(5);
  // A start other than zero shows that the lock is counted from the miss: it runs from 12.5 to
  // 12.5 + kLockSeconds.
  const double lockedAt = 12.5;
  for (int miss = 1; miss <= 3; ++miss) {
    ASSERT_TRUE(gate.Ask(lockedAt));
    EXPECT_EQ(gate.Answer(WrongIndex(gate), lockedAt),
              miss < 3 ? Outcome::Failed : Outcome::Locked);
  }
  EXPECT_FALSE(gate.Ask(lockedAt + 1));
  EXPECT_FALSE(gate.HasQuestion());
  // The end of the lock is exclusive: a hundredth of a second earlier Ask still refuses, at the
  // exact end it succeeds.
  EXPECT_FALSE(gate.Ask(lockedAt + ParentGate::kLockSeconds - 0.01));
  EXPECT_EQ(gate.Answer(0, lockedAt + 30), Outcome::Locked) << "no answer counts while locked";
  EXPECT_TRUE(gate.Ask(lockedAt + ParentGate::kLockSeconds));
  // The count started again: one more miss does not lock.
  EXPECT_EQ(gate.Answer(WrongIndex(gate), lockedAt + 61), Outcome::Failed);
  EXPECT_FALSE(gate.IsLocked(lockedAt + 61));
}

TEST(ParentGateAnswers, AnAnswerWithoutAnOpenQuestionCountsForNothing) {
  ParentGate gate(9);
  // With nothing asked yet the result is Failed, but no miss is counted, as the final check shows.
  EXPECT_EQ(gate.Answer(0, 0), Outcome::Failed);
  ASSERT_TRUE(gate.Ask(0));
  // Taken before the miss closes the question, so the second answer is the right one and can fail
  // only because nothing is open.
  const int right = gate.Current().correctIndex;
  EXPECT_EQ(gate.Answer(WrongIndex(gate), 0), Outcome::Failed);
  EXPECT_EQ(gate.Answer(right, 0), Outcome::Failed) << "the question closed with the miss";
  EXPECT_EQ(gate.MissesInARow(), 1);
}

TEST(ParentGateLock, AKeptLockComesBackAndNeverShortensALaterOne) {
  ParentGate gate(1);
  // The arguments are the current time and a length in seconds: 100 + 20 ends at 120, when the
  // gate is open again.
  gate.LockFor(100, 20);
  EXPECT_TRUE(gate.IsLocked(119));
  EXPECT_FALSE(gate.IsLocked(120));
  gate.LockFor(100, 60);
  // This one would end at 106, before the 160 already set by the previous call, so the later end
  // stays.
  gate.LockFor(101, 5);
  EXPECT_DOUBLE_EQ(gate.LockedUntil(), 160);
}

}  // namespace

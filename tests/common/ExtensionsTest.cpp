/*
 * Checks the general helpers for substrings, Unix times, optional callbacks, enumerations and
 * lists. The edges get the most attention: missing markers, text that is not a number, empty lists
 * and steps past either end. The enumeration helpers work from a table supplied for the enum, so
 * the types declared first are the data for those tests. The tests with random picks check
 * properties that hold for any order, not one fixed sequence.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/DateTimeExtensions.h"
#include "common/DelegatesExtensions.h"
#include "common/EnumeratorExtensions.h"
#include "common/SubstringExtensions.h"
#include "platform/core/Log.h"

enum class ETestScenes { Splash, Video, Menu };
// Stands outside the unnamed namespace because a specialization must be declared in a namespace
// that encloses its template. Splash has no description, Video has one equal to its name, and Menu
// has one that differs.
template <>
struct EnumTable<ETestScenes> {
  static constexpr EnumEntry<ETestScenes> entries[] = {{ETestScenes::Splash, "Splash", nullptr},
                                                       {ETestScenes::Video, "Video", "Video"},
                                                       {ETestScenes::Menu, "Menu", "MainMenu"}};
};

// The flags use separate bits, so A and B combine to 3 without touching C.
enum class ETestFlags : unsigned { None = 0, A = 1, B = 2, C = 4 };

namespace {

namespace EE = EnumeratorExtensions;

TEST(SubstringExtensions, SlicesAroundMarkersAndGivesEmptyWhenMissing) {
  using namespace SubstringExtensions;
  struct Case {
    const char* text;
    const char *between, *before, *after;
  };
  // In a/b/c the text before is cut at the first marker and the text after at the last. A missing
  // marker gives an empty string, not the whole text.
  for (Case c : {Case{"a/b/c", "b", "a", "c"}, Case{"abc", "", "", ""}, Case{"//", "", "", ""},
                 Case{"x/", "", "x", ""}}) {
    EXPECT_EQ(Between(c.text, "/", "/"), c.between) << c.text;
    EXPECT_EQ(Before(c.text, "/"), c.before) << c.text;
    EXPECT_EQ(After(c.text, "/"), c.after) << c.text;
  }
  EXPECT_EQ(Between("key=[value]", "[", "]"), "value");
}

TEST(DateTimeExtensions, ConversionsAndTheirEdges) {
  using namespace DateTimeExtensions;
  // The integer overload takes milliseconds, so 1700000000500 becomes 1700000000.5 seconds. The
  // text overload below takes seconds.
  EXPECT_DOUBLE_EQ(ToUnixTimeDouble(FromUnixTime(std::int64_t{1700000000500})), 1700000000.5);
  EXPECT_EQ(ToUnixTime(FromUnixTime(std::int64_t{1700000000000})), "1700000000");
  EXPECT_EQ(ToUnixTime(*FromUnixTime("1700000000.25")), "1700000000.25");
  EXPECT_FALSE(FromUnixTime("soon").has_value());
  EXPECT_DOUBLE_EQ(*DifferenceBetweenTwoUnixTime("100.5", "40"), 60.5);
  EXPECT_FALSE(DifferenceBetweenTwoUnixTime("x", "1").has_value());

  std::string now = GetCurrentUnixTime();
  EXPECT_EQ(now.find_first_not_of("0123456789"), std::string::npos) << now;
  EXPECT_EQ(UnixSecondsToInt32Text(12.9), "12");
  // Infinity has no int value, and INT_MIN is expected in its place.
  EXPECT_EQ(UnixSecondsToInt32Text(INFINITY), std::to_string(INT_MIN));
}

TEST(DelegatesExtensions, SafeInvokeSkipsAbsentCallbacks) {
  // Calling an empty std::function directly would throw std::bad_function_call, so getting past
  // the next line is the check.
  std::function<void(int, const std::string&)> absent;
  DelegatesExtensions::SafeInvoke(absent, 1, "x");
  int sum = 0;
  std::function<void(int, int, int, int)> four = [&](int a, int b, int c, int d) {
    sum = a + b + c + d;
  };
  DelegatesExtensions::SafeInvoke(four, 1, 2, 3, 4);
  EXPECT_EQ(sum, 10);
  void (*none)() = nullptr;
  DelegatesExtensions::SafeInvoke(none);
  lumora::Event<int> event;
  DelegatesExtensions::SafeInvoke(event, 5);
  event.Add([&](int v) { sum = v; });
  DelegatesExtensions::SafeInvoke(event, 5);
  EXPECT_EQ(sum, 5);
}

TEST(EnumeratorExtensions, EnumerationTablesAndFlags) {
  EXPECT_EQ(EE::GetDescription(ETestScenes::Menu), "MainMenu");
  EXPECT_EQ(EE::GetDescription(ETestScenes::Splash), "Splash") << "no description: the name";
  EXPECT_EQ(EE::GetValues<ETestScenes>().size(), 3u);
  EXPECT_EQ(EE::ToEnum<ETestScenes>("Video"), ETestScenes::Video);
  EXPECT_FALSE(EE::ToEnum<ETestScenes>("video").has_value()) << "exact names only";
  std::set<ETestScenes> seen;
  // If the draws are even, the chance that 200 of them miss one of the three values is below 1 in
  // 10^34.
  for (int i = 0; i < 200; ++i)
    seen.insert(EE::GetRandomEnum<ETestScenes>());
  EXPECT_EQ(seen.size(), 3u);

  auto ab = EE::Add(ETestFlags::A, ETestFlags::B);
  EXPECT_TRUE(EE::Has(ab, ETestFlags::A));
  EXPECT_FALSE(EE::Has(ab, ETestFlags::C));
  // Is compares the whole value, 3 against 1, while Has asks only for the bit.
  EXPECT_FALSE(EE::Is(ab, ETestFlags::A));
  EXPECT_TRUE(EE::Is(EE::Remove(ab, ETestFlags::B), ETestFlags::A));
}

TEST(EnumeratorExtensions, JumpByWrapsOnceInEitherDirection) {
  const std::vector<int> list = {10, 11, 12, 13, 14};
  struct Case {
    int start, step, expected;
  };
  // For a start of 4 and a step of -5, 4 - 5 = -1 and -1 + 5 = 4, which gives 14. No step here is
  // longer than the list, so one wrap is enough.
  for (Case c : {Case{4, 1, 10}, Case{0, -1, 14}, Case{2, 1, 13}, Case{0, 5, 10}, Case{4, -5, 14},
                 Case{1, -5, 11}}) {
    EXPECT_EQ(EE::JumpBy(list, c.start, c.step), c.expected) << c.start << " " << c.step;
  }
}

TEST(EnumeratorExtensions, CheckedStepNeverLeavesTheList) {
  const std::vector<int> five = {10, 11, 12, 13, 14};
  const std::vector<int> one = {7};
  const std::vector<int> none;
  struct Case {
    const std::vector<int>* list;
    int start, step;
    std::optional<int> expected;
  };
  // One wrap must land inside the list: 0 + 11 - 5 = 6 and 4 - 10 + 5 = -1 do not, so there is no
  // item. A start outside the list is refused even where the sum is a valid index, as in 5 - 1 =
  // 4.
  for (Case c : {Case{&five, 4, 1, 10}, Case{&five, 0, -1, 14}, Case{&five, 2, 1, 13},
                 Case{&five, 1, -5, 11}, Case{&five, 0, 11, std::nullopt},
                 Case{&five, 4, -10, std::nullopt}, Case{&five, -1, 1, std::nullopt},
                 Case{&five, 5, -1, std::nullopt}, Case{&one, 0, 1, 7}, Case{&one, 0, -1, 7},
                 Case{&one, -1, -1, std::nullopt}, Case{&none, 0, 1, std::nullopt},
                 Case{&none, -1, 1, std::nullopt}}) {
    SCOPED_TRACE(::testing::Message() << c.list->size() << " items, " << c.start << " by " << c.step);
    const int* got = EE::TryJumpBy(*c.list, c.start, c.step);
    // Stops here if the two disagree, so the reads below can't dereference a null pointer or an
    // empty optional.
    ASSERT_EQ(got != nullptr, c.expected.has_value());
    if (got) {
      EXPECT_EQ(*got, *c.expected);
    }
  }
}

TEST(EnumeratorExtensions, ListOperations) {
  std::vector<int> list = {1, 2, 3, 4};
  EE::MoveItem(list, 0, 3);
  EXPECT_EQ(list, (std::vector<int>{2, 3, 4, 1}));
  std::vector<std::string> order;
  std::vector<std::string> names = {"cherry", "Banana", "apple", "banana"};
  // Runs from the last item to the first, passing the item's real index.
  EE::Each(names, [&](std::string& s, int i) { order.push_back(std::to_string(i) + s); });
  EXPECT_EQ(order, (std::vector<std::string>{"3banana", "2apple", "1Banana", "0cherry"}));
  EE::SortByName(names);
  // Upper and lower case sort together, with lower case ahead where only the case differs. Byte
  // order would put Banana first.
  EXPECT_EQ(names, (std::vector<std::string>{"apple", "banana", "Banana", "cherry"}));

  EXPECT_EQ(EE::TakeLast(list, 2), (std::vector<int>{4, 1}));
  EXPECT_EQ(EE::TakeLast(list, 9).size(), 4u);
  EXPECT_TRUE(EE::FindAndRemove(list, 3));
  EXPECT_FALSE(EE::FindAndRemove(list, 3));
  EE::NonDuplicatedAdd(list, 2);
  EE::NonDuplicatedAdd(list, 7);
  EXPECT_EQ(list, (std::vector<int>{2, 4, 1, 7}));
  EXPECT_TRUE(EE::IsEither(7, list));
  EXPECT_EQ(EE::Repeated(std::string("x"), 3), (std::vector<std::string>{"x", "x", "x"}));
  EXPECT_EQ(EE::RepeatedDefault<int>(2), (std::vector<int>{0, 0}));

  std::map<std::string, int> map;
  EE::SafeAdd(map, "a", 1);
  EE::SafeAdd(map, "a", 2);
  EXPECT_EQ(EE::SafeRetrive(map, "a"), 2);
  EXPECT_EQ(EE::SafeRetrive(map, "missing"), 0);
  // The lookup of the missing key added nothing to the map, or it would appear in this text.
  EXPECT_EQ(EE::GetWWWForm(map).Encode(), "a=2");
  WebForm form{{{"name", "Tom & Jerry"}, {"age", "5"}}};
  EXPECT_EQ(form.Encode(), "name=Tom+%26+Jerry&age=5");
}

TEST(EnumeratorExtensions, RandomPicksArePermutationsWithoutReplacement) {
  lumora::ScopedLogCapture log;
  EE::SeedRandom(7);
  const std::vector<int> source = {1, 2, 3, 4, 5, 6};
  auto shuffled = EE::Shuffle(source);
  EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(), source.begin()));
  EXPECT_EQ(EE::PickRandom(source, 4).size(), 4u);
  EXPECT_FALSE(EE::PickRandom(std::vector<int>{}).has_value());
  EXPECT_TRUE(EE::IsEither(*EE::RandomAmong(source), source));

  // Zero is not in source, so a slot left unfilled would break the permutation.
  std::vector<int> target(6, 0);
  EE::AssignRandomElementsFromArray(target, source);
  EXPECT_TRUE(std::is_permutation(target.begin(), target.end(), source.begin()));
  // A picked item leaves the pool, so the logged length falls from 6 to 1 and the last pick can
  // only be index 0.
  EXPECT_EQ(log->Count("randomly picked element from index "), 6u);
  EXPECT_TRUE(log->Contains(" from array of length 6"));
  EXPECT_TRUE(log->Contains("randomly picked element from index 0 from array of length 1"));

  // Every position takes every value over many shuffles: no item is stuck in place.
  std::vector<std::set<int>> seen(3);
  for (int i = 0; i < 300; ++i) {
    auto s = EE::Shuffle(std::vector<int>{1, 2, 3});
    for (size_t p = 0; p < 3; ++p)
      seen[p].insert(s[p]);
  }
  for (const auto& values : seen)
    EXPECT_EQ(values.size(), 3u);
}

}  // namespace

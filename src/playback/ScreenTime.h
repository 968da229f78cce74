// ScreenTime: one profile's daily screen-time limit and the day's count, kept in the app's
// preference store (the keys SCREEN_TIME_* of GameConstants, under the profile's names from
// ProfileKey) so that a restart goes on from where it was. It reaches the store at each read and write, never holding it: a test or a restart
// may open the store again.
//
// The count belongs to one local calendar day. It starts again only when the day moves
// forward past the stored one; a day before it (the clock set back) keeps the stored day
// and its count, so changing the clock never buys more watching. A stored day more than a
// day ahead of the clock (stored while the clock was wrong) counts as today. A parent may grant
// more time or lift the limit; both last for the counted day only.
//
// Main thread only (the preference store's rule). Values read from the store are checked:
// a limit that is not one of the choices reads as the last one written (none when there is
// no such copy either), a negative or damaged count as 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "storage/LocalDateTime.h"

// A local calendar day as yyyymmdd (20261224): ordered as the days are, readable in the store.
using CalendarDay = std::int32_t;
CalendarDay LocalDayOf(const LocalDateTime& moment);

class ScreenTime {
 public:
  // The limits a parent chooses from, in minutes; 0 is no limit.
  static constexpr std::array<int, 6> kLimitChoices{0, 15, 30, 45, 60, 90};
  static constexpr int kGrantMinutes = 15;
  // The count reaches the store at least this often while it grows.
  static constexpr double kSaveEverySeconds = 5;

  // Reads the keys of `profile` (the profile in use by default).
  ScreenTime();
  explicit ScreenTime(int profile);

  int Profile() const { return profile_; }

  int LimitMinutes() const { return limitMinutes_; }
  // A value that is not one of kLimitChoices is ignored. The day's count stays. False when
  // the new limit holds for this run only: the store could not keep it.
  bool SetLimitMinutes(int minutes);

  // The count starts again (no grant, not lifted) when `today` is later than the counted
  // day; an earlier or equal day changes nothing, but for a counted day more than a day
  // after `today`, which becomes `today` with its count.
  void MoveTo(CalendarDay today);
  void AddWatched(double seconds);
  // kGrantMinutes more from now: also when the count is already past the limit.
  void GrantMoreTime();
  void LiftForToday();

  bool IsLimitReached() const;
  CalendarDay Day() const { return day_; }
  double WatchedSeconds() const { return watched_; }
  bool IsLiftedToday() const { return lifted_; }

  // Writes the day's record now (the count is otherwise written every kSaveEverySeconds).
  void Save();
  // Writes it when the count grew since the last write.
  void SaveIfChanged() {
    if (watched_ != savedWatched_) Save();
  }

 private:
  double AllowedSeconds() const;
  std::string Key(const char* base) const;

  int profile_ = 1;
  int limitMinutes_ = 0;
  CalendarDay day_ = 0;
  double watched_ = 0;
  double granted_ = 0;
  bool lifted_ = false;
  double savedWatched_ = 0;
};

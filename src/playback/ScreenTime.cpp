/*
 * Counts the seconds watched in a day against a daily limit, for one profile, and keeps the count
 * in the preference store. The constructor reads the saved state, the other methods change it in
 * memory, and Save writes the day, the count, the grant and the lift together. AddWatched does not
 * look at the date, so MoveTo has to come first when the day may have changed. IsLimitReached
 * combines the limit, the grants and the lift into one answer.
 */
#include "playback/ScreenTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/services/prefs/PreferenceStore.h"
#include "storage/GameConstants.h"
#include "storage/Profiles.h"

namespace {

constexpr std::int64_t kTicksPerDay = 86'400 * LocalDateTime::kTicksPerSecond;

bool IsChoice(int minutes) {
  return std::ranges::find(ScreenTime::kLimitChoices, minutes) != ScreenTime::kLimitChoices.end();
}

// An absent, negative or NaN value becomes 0.
double NonNegative(std::optional<float> value) {
  return value && *value > 0 ? static_cast<double>(*value) : 0.0;
}

// Packs a date into one number, 5 March 2024 as 20240305, so that comparing two numbers compares
// the dates.
CalendarDay ToCalendarDay(const std::chrono::year_month_day& date) {
  return static_cast<int>(date.year()) * 10000 + static_cast<int>(unsigned(date.month())) * 100 +
         static_cast<int>(unsigned(date.day()));
}

// Goes through a day count so that month and year ends carry: 20241231 gives 20250101. A number
// that is no date, such as 0, just goes up by one.
CalendarDay DayAfter(CalendarDay day) {
  using namespace std::chrono;
  const year_month_day date{year{day / 10000}, month{unsigned(day / 100 % 100)},
                            std::chrono::day{unsigned(day % 100)}};
  if (!date.ok()) return day + 1;
  return ToCalendarDay(year_month_day{sys_days{date} + days{1}});
}

}  // namespace

CalendarDay LocalDayOf(const LocalDateTime& moment) {
  using namespace std::chrono;
  const std::int64_t local = moment.LocalTicks();
  std::int64_t day = local / kTicksPerDay;
  // Division rounds toward zero, so a moment before 1970 needs one day less: -1 tick divides to 0
  // and becomes day -1, 19691231.
  if (local % kTicksPerDay < 0) --day;
  return ToCalendarDay(year_month_day{sys_days{days{day}}});
}

ScreenTime::ScreenTime() : ScreenTime(ActiveProfileId()) {}

ScreenTime::ScreenTime(int profile) : profile_(profile) {
  const lumora::PreferenceStore& store = lumora::PreferenceStore::Shared();
  const int limit = store.GetInt(Key(GameConstants::SCREEN_TIME_LIMIT), 0);
  const int lastGood = store.GetInt(Key(GameConstants::SCREEN_TIME_LIMIT_GOOD), 0);
  // A stored limit that is not one of the choices falls back to the last good copy, then to 0,
  // which IsLimitReached treats as no limit.
  limitMinutes_ = IsChoice(limit) ? limit : IsChoice(lastGood) ? lastGood : 0;
  day_ = store.GetInt(Key(GameConstants::SCREEN_TIME_DAY), 0);
  watched_ = NonNegative(store.FindFloat(Key(GameConstants::SCREEN_TIME_WATCHED)));
  granted_ = NonNegative(store.FindFloat(Key(GameConstants::SCREEN_TIME_GRANTED)));
  lifted_ = store.GetInt(Key(GameConstants::SCREEN_TIME_LIFTED), 0) == 1;
  // What was just loaded counts as saved, so AddWatched measures only new seconds.
  savedWatched_ = watched_;
}

std::string ScreenTime::Key(const char* base) const {
  return ProfileKey(base, profile_);
}

// The new limit applies in memory even if storing fails; the result tells whether it will last.
// The good copy is written only after the first write succeeded.
bool ScreenTime::SetLimitMinutes(int minutes) {
  if (!IsChoice(minutes) || minutes == limitMinutes_) return true;
  limitMinutes_ = minutes;
  lumora::PreferenceStore& store = lumora::PreferenceStore::Shared();
  const bool stored = store.SetInt(Key(GameConstants::SCREEN_TIME_LIMIT), minutes) &&
                      store.SetInt(Key(GameConstants::SCREEN_TIME_LIMIT_GOOD), minutes);
  return stored && store.IsPersistent();
}

void ScreenTime::MoveTo(CalendarDay today) {
  if (today <= day_) {
    // NOTE: a day stored more than a day ahead came from a clock that was wrong (a day
    // ahead may be a time zone): it is today's, so its count and a lift end at midnight.
    if (day_ > DayAfter(today)) {
      // Only the date changes; the count stays. With 20240310 stored, a today of 20240309 changes
      // nothing, while 20240308 becomes the stored day and the 9th then starts from zero.
      day_ = today;
      Save();
    }
    return;
  }
  day_ = today;
  watched_ = 0;
  granted_ = 0;
  lifted_ = false;
  Save();
}

void ScreenTime::AddWatched(double seconds) {
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  watched_ += seconds;
  // Writes in steps of kSaveEverySeconds rather than on each call.
  if (watched_ - savedWatched_ >= kSaveEverySeconds) Save();
}

// With a 30 minute limit (1800 s) and 2400 s watched, granted_ becomes 600 s plus the grant, so
// AllowedSeconds ends one full grant past the count. Below the allowance, grants simply add up.
void ScreenTime::GrantMoreTime() {
  const double limit = limitMinutes_ * 60.0;
  // From now: a count already past the limit (a limit lowered today) gets the full grant.
  granted_ = std::max(limit + granted_, watched_) + kGrantMinutes * 60.0 - limit;
  Save();
}

void ScreenTime::LiftForToday() {
  lifted_ = true;
  Save();
}

double ScreenTime::AllowedSeconds() const {
  return limitMinutes_ * 60.0 + granted_;
}

// Reaching the allowance exactly counts as reached.
bool ScreenTime::IsLimitReached() const {
  return limitMinutes_ > 0 && !lifted_ && watched_ >= AllowedSeconds();
}

void ScreenTime::Save() {
  lumora::PreferenceStore& store = lumora::PreferenceStore::Shared();
  (void)store.SetInt(Key(GameConstants::SCREEN_TIME_DAY), day_);
  (void)store.SetFloat(Key(GameConstants::SCREEN_TIME_WATCHED), static_cast<float>(watched_));
  (void)store.SetFloat(Key(GameConstants::SCREEN_TIME_GRANTED), static_cast<float>(granted_));
  (void)store.SetInt(Key(GameConstants::SCREEN_TIME_LIFTED), lifted_ ? 1 : 0);
  savedWatched_ = watched_;
}

// ScopedTimeZone: sets the process's time zone for one test and puts the previous one back.
// POSIX rules ("EST5EDT,M3.2.0,M11.1.0"), so no zone database is needed.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace lumora::test {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", old_.c_str(), 1);
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::string old_;
};

}  // namespace lumora::test

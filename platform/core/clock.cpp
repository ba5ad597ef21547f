/*
 * Gives the local date and time, or the test clock's answer while one is set.
 */
#include "platform/core/clock.h"

#include <ctime>

namespace corvane::core {
namespace {
std::function<LocalDateTime()>& Override() {
  static std::function<LocalDateTime()> clock;
  return clock;
}
}  // namespace

LocalDateTime Now() {
  if (auto& c = Override()) return c();
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // struct tm counts years from 1900 and months from 0; both are shifted here.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void SetClockForTests(std::function<LocalDateTime()> clock) {
  Override() = std::move(clock);
}

}  // namespace corvane::core

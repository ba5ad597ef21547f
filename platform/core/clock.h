// The local date and time of day, with a seam for tests.
#pragma once

#include <functional>

namespace corvane::core {

struct LocalDateTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;   // 0..23
  int minute = 0;
  int second = 0;
};

LocalDateTime Now();

// Replaces the clock for tests; an empty function restores the real one.
void SetClockForTests(std::function<LocalDateTime()> clock);

}  // namespace corvane::core

// The one way the window's thread waits for work beside it: the events get a turn at every
// wait, also when the work has ended first, and what the work posts runs before the wait ends.
// No verdict depends on the clock.
#include "platform/core/beside_the_window.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/ui.h"

namespace corvane::core {
namespace {

// Counts the turns of events; a turn may run a hook (a window's event).
class CountingUi : public UserInterface {
 public:
  int MessageBox(std::string_view, std::string_view, int) override { return IDOK; }
  void SetCursor(Cursor) override {}
  Cursor CurrentCursor() const override { return Cursor::Default; }
  void ProcessPendingEvents() override {
    ++turns;
    if (onTurn) onTurn();
  }
  int turns = 0;
  std::function<void()> onTurn;
};

class BesideTheWindow : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = Install(&ui); }
  void TearDown() override { Install(previous_); }
  CountingUi ui;

 private:
  UserInterface* previous_ = nullptr;
};

TEST_F(BesideTheWindow, EveryWaitGivesTheEventsATurnAlsoWhenTheWorkHasEnded) {
  struct Case {
    const char* name;
    std::function<void()> wait;
  } cases[] = {
      {"a wait that is ready at once",
       [] {
         std::mutex mutex;
         std::condition_variable changed;
         std::unique_lock lock(mutex);
         WaitBesideTheWindow(lock, changed, [] { return true; });
       }},
      {"work that does nothing", [] { RunBesideTheWindow([] {}); }},
      {"a breather's first call", [] { Breather()(); }},
  };
  for (const Case& c : cases) {
    ui.turns = 0;
    c.wait();
    EXPECT_EQ(ui.turns, 1) << c.name;
  }
}

TEST_F(BesideTheWindow, ABreatherOnAnotherThreadLeavesTheEventsAlone) {
  Breather breather;
  std::thread([&] { breather(); }).join();
  EXPECT_EQ(ui.turns, 0);
  breather();
  EXPECT_EQ(ui.turns, 1);
  // The next turn waits for the interval.
  breather();
  EXPECT_EQ(ui.turns, 1);
}

TEST_F(BesideTheWindow, WhatThePosterPostsRunsInOrderBeforeTheWaitEnds) {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<int> posted;
  bool done = false;
  std::vector<int> ran;
  std::thread poster([&] {
    for (int i = 0; i < 100; ++i) {
      std::lock_guard lock(mutex);
      posted.push_back(i);
      changed.notify_all();
    }
    std::lock_guard lock(mutex);
    done = true;
    changed.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    WaitBesideTheWindow(
        lock, changed, [&] { return done; },
        [&](std::unique_lock<std::mutex>& held) {
          if (posted.empty()) return false;
          const int event = posted.front();
          posted.pop_front();
          held.unlock();
          ran.push_back(event);
          held.lock();
          return true;
        });
  }
  poster.join();
  ASSERT_EQ(ran.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[i], i);
  EXPECT_GE(ui.turns, 1);
}

TEST_F(BesideTheWindow, TheWorksFailureIsThrownAfterItsThreadHasEnded) {
  EXPECT_THROW(RunBesideTheWindow([] { throw std::runtime_error("disk"); }), std::runtime_error);
  // A turn of events that fails waits for the work all the same.
  bool ended = false;
  ui.onTurn = [] { throw std::logic_error("event"); };
  EXPECT_THROW(RunBesideTheWindow([&] { ended = true; }), std::logic_error);
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace corvane::core

// Work beside the window: the window's thread waits while work runs on another thread (a
// request of the FTP component, a transfer's cipher, a count of a file), or runs a long loop
// itself, and meanwhile lets the windows' events in now and then (core::ProcessPendingEvents), so
// that the windows repaint and the timers tick; user input that comes meanwhile is dropped. A
// turn of events is one such call. Every wait of the window's thread goes through here, at one
// pace.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace corvane::core {

// Between two turns of events: often enough that a window repaints well within a tenth of a
// second, seldom enough that a fast transfer does not spend its time dispatching events.
inline constexpr std::chrono::milliseconds kTurnInterval{20};

// A breather gives the events their turns in a loop on the window's thread (a whole-file
// cipher routine between its pieces, a request run on the caller's thread): at the first
// call, and then once the interval has passed since the end of the last turn (a window slower
// than the interval would otherwise be due again at once, and the loop would do nothing
// else). On another thread (a sink the cipher's threads call, say) it does nothing.
class Breather {
 public:
  void operator()() {
    if (Due()) Turn();
  }
  bool Due() const;
  // A turn now, wherever the interval stands.
  void Turn();
  // When the next turn is due.
  std::chrono::steady_clock::time_point NextTurn() const { return last_ + kTurnInterval; }

 private:
  std::chrono::steady_clock::time_point last_{};  // the first call is due
  std::thread::id thread_ = std::this_thread::get_id();
};

// Waits on the window's thread, under `lock`, until `ready` holds (checked under the lock),
// woken by `changed`. The events get a turn at once, even when `ready` already holds (so that
// a short piece of work still shows what the window says it does), and then every interval.
// Between turns `runPosted(lock)` runs what the work posted for the window's thread: it returns
// true when it ran something (it may unlock the lock meanwhile, and lock it again) and false
// when nothing was waiting; a due turn comes first, so that a stream of posted work cannot
// hold the windows back. An exception of a turn or of `runPosted` ends the wait (the lock may
// then be unlocked).
template <typename Ready, typename RunPosted>
void WaitBesideTheWindow(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                         const Ready& ready, const RunPosted& runPosted) {
  Breather breather;
  for (;;) {
    if (breather.Due()) {
      lock.unlock();
      breather.Turn();
      lock.lock();
    } else if (runPosted(lock)) {
      continue;
    } else if (ready()) {
      return;
    } else {
      changed.wait_until(lock, breather.NextTurn());
    }
  }
}

template <typename Ready>
void WaitBesideTheWindow(std::unique_lock<std::mutex>& lock, std::condition_variable& changed,
                         const Ready& ready) {
  WaitBesideTheWindow(lock, changed, ready, [](std::unique_lock<std::mutex>&) { return false; });
}

// Runs `work` on a thread of its own and waits beside the window until it ends (the
// hourglass shows and user input is dropped meanwhile); an exception of the work is thrown
// here.
void RunBesideTheWindow(const std::function<void()>& work);

}  // namespace corvane::core

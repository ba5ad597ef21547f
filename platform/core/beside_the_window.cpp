/*
 * Pumps the windows' events at a steady pace: a breather gives them turns on its own thread, and
 * RunBesideTheWindow runs work on a new thread while the caller waits beside the window, then
 * joins it and throws the work's exception here.
 */
#include "platform/core/beside_the_window.h"

#include <exception>

#include "platform/core/ui.h"

namespace corvane::core {

bool Breather::Due() const {
  // Due only on the thread that made the breather; last_ starts at the clock's epoch, so the first
  // check is due.
  return std::this_thread::get_id() == thread_ &&
         std::chrono::steady_clock::now() - last_ >= kTurnInterval;
}

void Breather::Turn() {
  ProcessPendingEvents();
  last_ = std::chrono::steady_clock::now();
}

void RunBesideTheWindow(const std::function<void()>& work) {
  BlockingCall call;
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::exception_ptr failure;
  std::thread thread([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard lock(mutex);
    done = true;
    ended.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    try {
      WaitBesideTheWindow(lock, ended, [&] { return done; });
    } catch (...) {
      // A turn of events failed: the work still ends before its thread goes.
      if (!lock.owns_lock()) lock.lock();
      ended.wait(lock, [&] { return done; });
      lock.unlock();
      thread.join();
      throw;
    }
  }
  thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace corvane::core

/*
 * Runs one cipher run's work on a small pool of threads. Post and Start queue a Job of numbered
 * parts under the mutex. Helpers sleep in Serve until some job has untaken parts, and TakeParts
 * hands out part numbers in queue order, running each part outside the lock with the taker's own
 * cipher copy. Wait lets the caller take parts with the first copy, then blocks until left_
 * reaches zero. The destructor waits before it sets stop_ and joins.
 */
#include "cipher/stream_cipher_crew.h"

#include <algorithm>
#include <atomic>

namespace corvane::cipher {

namespace {

constexpr std::size_t kPartsPerThread = 4;
std::atomic<unsigned> g_forcedThreads{0};

}  // namespace

unsigned CipherThreads() {
  // A nonzero forced count wins; 0 means none is forced.
  if (const unsigned forced = g_forcedThreads.load()) return forced;
  // hardware_concurrency may report 0, which the clamp turns into 1.
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

void ForceCipherThreads(std::optional<unsigned> threads) {
  // A forced 0 becomes 1, so forcing is never read back as "not forced".
  g_forcedThreads = threads ? std::max(*threads, 1u) : 0u;
}

CipherCrew::~CipherCrew() {
  // Serve returns on stop_ even with parts left, so every part must be done before stop_ is set.
  Wait();
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

std::size_t CipherCrew::PartsFor(std::size_t units, std::size_t least) const {
  const std::size_t threads = CipherThreads();
  if (threads == 1) return 1;
  // When forced, `least` is ignored so small work is still split: 3 threads and 10 units give
  // min(10, 6) = 6 parts.
  if (g_forcedThreads.load() != 0) return std::clamp<std::size_t>(units, 1, 2 * threads);
  // With 4 threads, 1000 units and least 100, this gives 10 parts, under the cap of 16.
  return std::clamp<std::size_t>(units / std::max<std::size_t>(least, 1), 1,
                                 kPartsPerThread * threads);
}

void CipherCrew::Hire() {
  // The first copy is the one Wait uses on the caller's thread.
  if (copies_.empty()) copies_.push_back(origin_);  // the caller's
  const std::size_t helpers = Helpers();
  while (threads_.size() < helpers) {
    // The thread is given its copy itself: the caller adds copies meanwhile.
    StreamCipher& cipher = copies_.emplace_back(origin_);
    // A deque grown at its end keeps its elements in place, so the reference stays valid for the
    // thread.
    threads_.emplace_back([this, &cipher] { Serve(cipher); });
  }
}

void CipherCrew::Post(std::size_t parts, Work work) {
  if (parts == 0) return;
  Hire();
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(work), parts});
    left_ += parts;
  }
  // One part needs only one woken thread.
  if (parts == 1)
    wake_.notify_one();
  else
    wake_.notify_all();
}

void CipherCrew::Start(std::size_t parts, Work work) {
  Wait();
  if (parts <= 1) {
    // A lone part needs no copies or helpers, since it runs on main_.
    work(0, main_);
    return;
  }
  Post(parts, std::move(work));
}

void CipherCrew::TakeParts(StreamCipher& cipher, std::unique_lock<std::mutex>& lock) {
  for (;;) {
    // Jobs whose parts have all been taken stand before the others.
    auto job =
        std::find_if(jobs_.begin(), jobs_.end(), [](const Job& j) { return j.taken < j.parts; });
    if (job == jobs_.end()) return;
    // The part number is taken under the lock, so each part goes to exactly one thread.
    const std::size_t j = job->taken++;
    // A job stays where it is until its parts are done: pushing and popping at the ends of a
    // deque leaves the other elements in place.
    Job& taken = *job;
    lock.unlock();
    taken.work(j, cipher);
    lock.lock();
    ++taken.done;
    while (!jobs_.empty() && jobs_.front().done == jobs_.front().parts) jobs_.pop_front();
    // The last finished part wakes Wait.
    if (--left_ == 0) done_.notify_all();
  }
}

void CipherCrew::Wait() {
  if (copies_.empty()) return;
  std::unique_lock lock(mutex_);
  TakeParts(copies_.front(), lock);
  done_.wait(lock, [this] { return left_ == 0; });
}

void CipherCrew::Serve(StreamCipher& cipher) {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] {
      return stop_ || std::any_of(jobs_.begin(), jobs_.end(),
                                  [](const Job& j) { return j.taken < j.parts; });
    });
    // The stop_ check comes before any part is taken.
    if (stop_) return;
    TakeParts(cipher, lock);
  }
}

}  // namespace corvane::cipher

// Threads that share one run's work: the rotations at any step follow from the step's number,
// so a part of the stream that starts at a known step can be enciphered by a copy of the run's
// cipher moved on to that step, beside the other parts.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cipher/stream_cipher.h"

namespace corvane::cipher {

// How many threads a run uses at most, the caller's own included: one per core, up to eight,
// unless a number was forced.
unsigned CipherThreads();
inline constexpr unsigned kMostThreads = 8;
// Forces the number of threads (tests, benchmarks); a forced number also parts work that is
// too small to be worth it, so that small cases take every road. nullopt restores the
// automatic choice.
void ForceCipherThreads(std::optional<unsigned> threads);

// The crew: the helper threads of one run, each with a copy of the cipher of its own, that
// work beside the run's own thread (the caller's). Work is handed in as parts,
// which the threads take in the order they were handed in: a thread's cipher is only ever moved
// on, as long as the parts handed in start at later and later steps.
class CipherCrew {
 public:
  // The crew of the run that `main` enciphers, which has not moved yet; threads and their
  // copies of the cipher are made when first needed.
  // At most `mostHelpers` threads beside the caller's: a road whose caller has other work
  // leaves cores to it.
  explicit CipherCrew(StreamCipher& main, std::size_t mostHelpers = kMostThreads)
      : main_(main), origin_(main), mostHelpers_(mostHelpers) {}
  // Waits until every part handed in has been done.
  ~CipherCrew();
  CipherCrew(const CipherCrew&) = delete;
  CipherCrew& operator=(const CipherCrew&) = delete;

  // How many threads beside the caller's the crew has once it runs.
  std::size_t Helpers() const { return std::min<std::size_t>(CipherThreads() - 1, mostHelpers_); }

  // In how many parts to do work of `units`, where a part is worth doing apart from `least`
  // units on. There are more parts than threads, so that a thread that the machine holds up
  // leaves its share to the others.
  std::size_t PartsFor(std::size_t units, std::size_t least) const;

  // work(j, cipher) for the parts j = 0 to parts - 1 of a work. The part moves its cipher on
  // (Skip) to its first step itself.
  using Work = std::function<void(std::size_t part, StreamCipher& cipher)>;

  // Hands the parts to the crew's threads, behind the work handed in before, and returns at
  // once; the work tells itself when it is done. For a crew with threads only.
  void Post(std::size_t parts, Work work);

  // Batches: starts the work after the work before has ended. A part alone runs at once on the
  // caller's thread with the main cipher; several are taken by the crew's threads while the
  // caller goes on, and Wait takes parts as well until none is left, then returns when all are
  // done.
  void Start(std::size_t parts, Work work);
  void Wait();

 private:
  struct Job {
    Work work;
    std::size_t parts = 0;
    std::size_t taken = 0;
    std::size_t done = 0;
  };
  void Hire();
  // Takes and does parts with `cipher` while there are any; `lock` is held between parts.
  void TakeParts(StreamCipher& cipher, std::unique_lock<std::mutex>& lock);
  // A helper's loop, with its copy of the cipher.
  void Serve(StreamCipher& cipher);

  StreamCipher& main_;
  const StreamCipher origin_;  // the copies' start
  const std::size_t mostHelpers_;
  std::deque<StreamCipher> copies_;  // the caller's, then each helper's; never moved
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<Job> jobs_;  // in the order handed in; a job leaves once all its parts are done
  std::size_t left_ = 0;  // parts handed in and not yet done
  bool stop_ = false;
};

}  // namespace corvane::cipher

// Threads that share one run's work: the rotations at any step follow from the step's number,
// so a part of the stream that starts at a known step can be enciphered by a copy of the run's
// cipher moved on to that step, beside the other parts.
#pragma once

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
// Forces the number of threads (tests, benchmarks); a forced number also parts work that is
// too small to be worth it, so that small cases take every road. nullopt restores the
// automatic choice.
void ForceCipherThreads(std::optional<unsigned> threads);

class CipherCrew {
 public:
  // The crew of the run that `main` enciphers, which has not moved yet; threads and their
  // copies of the cipher are made when first needed.
  explicit CipherCrew(StreamCipher& main) : main_(main), origin_(main) {}
  ~CipherCrew();
  CipherCrew(const CipherCrew&) = delete;
  CipherCrew& operator=(const CipherCrew&) = delete;

  // In how many parts to do work of `units`, where a part is worth doing apart from `least`
  // units on. There are more parts than threads, so that a thread that the machine holds up
  // leaves its share to the others.
  std::size_t PartsFor(std::size_t units, std::size_t least) const;

  // Starts work(j, cipher) for the parts j = 0 to parts - 1, after the work before has ended.
  // A part alone runs at once on the caller's thread with the main cipher. Several are taken
  // in order by the crew's threads, each with a copy of the cipher of its own, while the
  // caller goes on; Wait takes parts as well until none is left, then returns when all are
  // done. A part moves its cipher on (Skip) to its first step itself: each thread takes parts
  // in the order of their steps, and parts of later work start later.
  using Work = std::function<void(std::size_t part, StreamCipher& cipher)>;
  void Start(std::size_t parts, Work work);
  void Wait();

 private:
  // Parts of the work handed out as `generation` until none is left, with `cipher`; whether
  // this thread did the work's last.
  bool TakeParts(StreamCipher& cipher, std::uint64_t generation);
  // A helper's loop: each work handed out after the `seen`th.
  void Serve(std::size_t helper, std::uint64_t seen);

  StreamCipher& main_;
  const StreamCipher origin_;        // the copies' start
  std::deque<StreamCipher> copies_;  // the caller's, then each helper's; never moved
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  Work work_;
  std::size_t parts_ = 0;
  std::size_t next_ = 0;          // the next part to take
  std::size_t left_ = 0;          // parts not yet done
  std::uint64_t generation_ = 0;  // one more for every work handed out
  bool stop_ = false;
};

}  // namespace corvane::cipher

#include "cipher/stream_cipher_crew.h"

#include <algorithm>
#include <atomic>

namespace corvane::cipher {

namespace {

constexpr unsigned kMostThreads = 8;
constexpr std::size_t kPartsPerThread = 4;
std::atomic<unsigned> g_forcedThreads{0};

}  // namespace

unsigned CipherThreads() {
  if (const unsigned forced = g_forcedThreads.load()) return forced;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
}

void ForceCipherThreads(std::optional<unsigned> threads) {
  g_forcedThreads = threads ? std::max(*threads, 1u) : 0u;
}

CipherCrew::~CipherCrew() {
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
  if (g_forcedThreads.load() != 0) return std::clamp<std::size_t>(units, 1, 2 * threads);
  return std::clamp<std::size_t>(units / std::max<std::size_t>(least, 1), 1,
                                 kPartsPerThread * threads);
}

void CipherCrew::Start(std::size_t parts, Work work) {
  Wait();
  if (parts <= 1) {
    work(0, main_);
    return;
  }
  if (copies_.empty()) copies_.push_back(origin_);  // the caller's
  const std::size_t helpers = CipherThreads() - 1;
  while (threads_.size() < helpers) {
    copies_.push_back(origin_);
    const std::size_t helper = threads_.size();
    threads_.emplace_back([this, helper, seen = generation_] { Serve(helper, seen); });
  }
  {
    std::lock_guard lock(mutex_);
    work_ = std::move(work);
    parts_ = parts;
    next_ = 0;
    left_ = parts;
    ++generation_;
  }
  wake_.notify_all();
}

bool CipherCrew::TakeParts(StreamCipher& cipher, std::uint64_t generation) {
  bool last = false;
  for (;;) {
    std::size_t j = 0;
    {
      std::lock_guard lock(mutex_);
      if (generation != generation_ || next_ >= parts_) return last;
      j = next_++;
    }
    work_(j, cipher);
    std::lock_guard lock(mutex_);
    last = --left_ == 0;
  }
}

void CipherCrew::Wait() {
  if (copies_.empty()) return;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    if (left_ == 0) return;
    generation = generation_;
  }
  TakeParts(copies_.front(), generation);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return left_ == 0; });
}

void CipherCrew::Serve(std::size_t helper, std::uint64_t seen) {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
    }
    // The work does not change before every part of it has been done.
    if (TakeParts(copies_[helper + 1], seen)) done_.notify_all();
  }
}

}  // namespace corvane::cipher

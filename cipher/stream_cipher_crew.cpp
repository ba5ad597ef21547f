#include "cipher/stream_cipher_crew.h"

#include <algorithm>
#include <atomic>

namespace corvane::cipher {

namespace {

constexpr unsigned kMostThreads = 6;
std::atomic<unsigned> g_forcedThreads{0};

}  // namespace

unsigned CipherThreads() {
  if (const unsigned forced = g_forcedThreads.load()) return forced;
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, kMostThreads);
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
  if (g_forcedThreads.load() != 0) return std::clamp<std::size_t>(units, 1, CipherThreads());
  return std::clamp<std::size_t>(units / std::max<std::size_t>(least, 1), 1, CipherThreads());
}

void CipherCrew::Start(std::size_t parts, Work work) {
  Wait();
  if (parts <= 1) {
    work(0, main_);
    return;
  }
  while (threads_.size() < parts) {
    copies_.push_back(origin_);
    const std::size_t helper = threads_.size();
    threads_.emplace_back([this, helper, seen = generation_] { Serve(helper, seen); });
  }
  {
    std::lock_guard lock(mutex_);
    work_ = std::move(work);
    parts_ = parts;
    running_ = parts;
    ++generation_;
  }
  wake_.notify_all();
}

void CipherCrew::Wait() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return running_ == 0; });
}

void CipherCrew::Serve(std::size_t helper, std::uint64_t seen) {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (helper >= parts_) continue;
    }
    // The work is not changed before every part has ended.
    work_(helper, copies_[helper]);
    bool last = false;
    {
      std::lock_guard lock(mutex_);
      last = --running_ == 0;
    }
    if (last) done_.notify_all();
  }
}

}  // namespace corvane::cipher

/*
 * Implements the pipe and the read-buffer ring, each behind one mutex with one condition variable
 * woken on every change. The pipe gives each handed-on buffer a running number: base_ is the
 * number of the front of full_, and a reader's place in full_ is next_ minus base_. The producer
 * fills current_ outside the lock and locks only to get a free buffer or hand one on.
 */
#include "ftp/byte_pipe.h"

#include <algorithm>
#include <cstring>

#include "platform/core/beside_the_window.h"

namespace corvane::ftp {

BytePipe::BytePipe(std::size_t buffers, std::size_t bufferBytes, std::size_t readers)
    : bufferBytes_(bufferBytes), next_(readers, 0), left_(readers, false), readers_(readers) {
  for (std::size_t i = 0; i < buffers; ++i)
    free_.push_back({std::make_unique_for_overwrite<std::uint8_t[]>(bufferBytes), 0});
}

// With 4-byte buffers, a 10-byte write hands on two full buffers and leaves 2 bytes in current_
// until the next write or Close.
bool BytePipe::Write(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    if (!current_) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopped_ || !free_.empty(); });
      if (stopped_) return false;
      current_ = std::move(free_.front());
      free_.pop_front();
    }
    const std::size_t take = std::min(size, bufferBytes_ - current_->size);
    std::memcpy(current_->data.get() + current_->size, data, take);
    current_->size += take;
    data += take;
    size -= take;
    if (current_->size == bufferBytes_) HandOn();
  }
  std::lock_guard lock(mutex_);
  return !stopped_ && readers_ > 0;
}

void BytePipe::Close() {
  if (current_ && current_->size > 0) HandOn();
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

BytePipe::Buffer* BytePipe::Take(std::size_t reader) {
  std::unique_lock lock(mutex_);
  // The reader wakes when a buffer it has not taken is waiting, or on close or stop; after a close
  // with nothing left, NextOf gives nothing, which ends the reader.
  changed_.wait(lock, [&] { return stopped_ || closed_ || next_[reader] - base_ < full_.size(); });
  return NextOf(reader);
}

BytePipe::Buffer* BytePipe::TakeReady(std::size_t reader) {
  std::lock_guard lock(mutex_);
  return NextOf(reader);
}

void BytePipe::Give(std::size_t reader, const Buffer* buffer) {
  std::lock_guard lock(mutex_);
  // The buffer is found by its address; one that is no longer in full_ matches nothing.
  for (Handed& handed : full_)
    if (&handed.buffer == buffer) GiveBack(handed, reader);
  Release();
}

void BytePipe::Leave(std::size_t reader) {
  std::lock_guard lock(mutex_);
  if (left_[reader]) return;
  left_[reader] = true;
  --readers_;
  // Every buffer still in full_, taken or not, counts as given back by this reader.
  for (Handed& handed : full_) GiveBack(handed, reader);
  Release();
}

void BytePipe::Stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  changed_.notify_all();
}

bool BytePipe::Stopped() {
  std::lock_guard lock(mutex_);
  return stopped_;
}

void BytePipe::Done() {
  std::lock_guard lock(mutex_);
  done_ = true;
  changed_.notify_all();
}

void BytePipe::WaitDoneBesideTheWindow() {
  std::unique_lock lock(mutex_);
  core::WaitBesideTheWindow(lock, changed_, [&] { return done_; });
}

void BytePipe::GiveBack(Handed& handed, std::size_t reader) {
  if (handed.given[reader]) return;
  handed.given[reader] = true;
  --handed.readers;
}

void BytePipe::HandOn() {
  std::lock_guard lock(mutex_);
  if (readers_ == 0) {
    // Nobody reads any more: the bytes go nowhere.
    current_->size = 0;
    free_.push_back(std::move(*current_));
  } else {
    // A reader that has left has given it back already.
    full_.push_back({std::move(*current_), readers_, left_});
  }
  current_.reset();
  changed_.notify_all();
}

// The buffers at the front that every reader has given back are free again.
void BytePipe::Release() {
  while (!full_.empty() && full_.front().readers == 0) {
    full_.front().buffer.size = 0;
    free_.push_back(std::move(full_.front().buffer));
    full_.pop_front();
    // base_ moves with the front, so each reader's next_ still points at the same buffer after the
    // pop.
    ++base_;
  }
  changed_.notify_all();
}

BytePipe::Buffer* BytePipe::NextOf(std::size_t reader) {
  // A stopped pipe gives nothing even while full buffers wait.
  if (stopped_ || next_[reader] - base_ >= full_.size()) return nullptr;
  return &full_[next_[reader]++ - base_].buffer;
}

ReadBuffers::ReadBuffers(std::size_t count, std::size_t bytes) : out_(count, false) {
  for (std::size_t i = 0; i < count; ++i)
    buffers_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(bytes));
}

// Waits until every lent buffer is back, so none is freed while the cipher still works on it.
ReadBuffers::~ReadBuffers() {
  std::unique_lock lock(mutex_);
  back_.wait(lock,
             [&] { return std::none_of(out_.begin(), out_.end(), [](bool o) { return o; }); });
}

std::pair<std::uint8_t*, std::function<void()>> ReadBuffers::Next() {
  // Lends the buffers in turn; buffer i is lent again only after its last loan is given back.
  const std::size_t i = next_++ % buffers_.size();
  std::unique_lock lock(mutex_);
  back_.wait(lock, [&] { return !out_[i]; });
  out_[i] = true;
  // Running it marks the buffer back and wakes both Next and the destructor.
  return {buffers_[i].get(), [this, i] {
            std::lock_guard lock(mutex_);
            out_[i] = false;
            back_.notify_all();
          }};
}

}  // namespace corvane::ftp

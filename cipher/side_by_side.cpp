#include "cipher/side_by_side.h"

#include <algorithm>

namespace corvane::cipher {

SideBySide::SideBySide(StreamCipher& main, Work work, Deliver deliver, std::size_t roomPerCode)
    : main_(main),
      work_(work),
      deliver_(std::move(deliver)),
      roomPerCode_(roomPerCode),
      crew_(main, kMostHelpers) {
  ring_.resize(std::max<std::size_t>(crew_.Helpers(), 1) + 3);
}

SideBySide::~SideBySide() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  piece_done_.notify_all();
  if (handing_) handing_->join();
}

bool SideBySide::Put(const std::uint8_t* codes, std::size_t count) {
  while (count > 0) {
    const std::size_t take = std::min(count, kPieceCodes);
    if (!handing_ && (take < kLeastPiece || crew_.Helpers() == 0)) {
      Piece& piece = Fill(ring_[0], codes, take);
      work_(main_, piece);
      ok_ = ok_ && deliver_(piece);
    } else {
      if (!handing_) handing_.emplace([this] { HandOn(); });
      Piece* piece = nullptr;
      {
        std::unique_lock lock(mutex_);
        handed_on_.wait(lock, [&] { return !ok_ || submitted_ - delivered_ < ring_.size(); });
        if (ok_) piece = &ring_[submitted_ % ring_.size()];
      }
      if (!piece) return false;
      Fill(*piece, codes, take);
      main_.Skip(take);
      {
        std::lock_guard lock(mutex_);
        piece->done = false;
        ++submitted_;
      }
      crew_.Post(1, [this, piece](std::size_t, StreamCipher& cipher) { Encipher(*piece, cipher); });
    }
    codes += take;
    count -= take;
  }
  std::lock_guard lock(mutex_);
  return ok_;
}

bool SideBySide::Ok() {
  std::lock_guard lock(mutex_);
  return ok_;
}

bool SideBySide::Finish() {
  std::unique_lock lock(mutex_);
  handed_on_.wait(lock, [&] { return !ok_ || delivered_ == submitted_; });
  return ok_;
}

SideBySide::Piece& SideBySide::Fill(Piece& piece, const std::uint8_t* codes, std::size_t count) {
  if (piece.codes.size() < kPieceCodes) piece.codes.resize(kPieceCodes);
  if (roomPerCode_ > 1 && piece.lines.size() < roomPerCode_ * kPieceCodes)
    piece.lines.resize(roomPerCode_ * kPieceCodes);
  std::copy_n(codes, count, piece.codes.data());
  piece.count = count;
  piece.start = main_.Steps();
  return piece;
}

// The crew takes the pieces in stream order, so each thread's cipher only ever moves forward.
void SideBySide::Encipher(Piece& piece, StreamCipher& cipher) {
  cipher.Skip(piece.start - cipher.Steps());
  work_(cipher, piece);
  std::lock_guard lock(mutex_);
  piece.done = true;
  // Only the thread that hands on waits for a piece, and only for the oldest.
  if (&piece == &ring_[delivered_ % ring_.size()]) piece_done_.notify_one();
}

void SideBySide::HandOn() {
  std::unique_lock lock(mutex_);
  for (;;) {
    piece_done_.wait(lock, [&] {
      return stop_ || (ok_ && delivered_ < submitted_ && ring_[delivered_ % ring_.size()].done);
    });
    if (stop_) return;
    const Piece& piece = ring_[delivered_ % ring_.size()];
    lock.unlock();
    const bool taken = deliver_(piece);
    lock.lock();
    ok_ = taken;
    ++delivered_;
    handed_on_.notify_one();
  }
}

}  // namespace corvane::cipher

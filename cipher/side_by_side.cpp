#include "cipher/side_by_side.h"

#include <algorithm>
#include <utility>

namespace corvane::cipher {

SideBySide::SideBySide(StreamCipher& main, Work work, Deliver deliver, std::size_t roomPerCode,
                       std::size_t mostHelpers)
    : main_(main), work_(work), deliver_(std::move(deliver)), roomPerCode_(roomPerCode) {
  crew_.emplace(main, mostHelpers);
  const std::size_t helpers = std::max<std::size_t>(crew_->Helpers(), 1);
  ring_.resize(kMostPieces);
  rooms_.resize(helpers + 3);
  for (Room& room : rooms_) freeRooms_.push_back(&room);
}

SideBySide::~SideBySide() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  piece_done_.notify_all();
  if (handing_) handing_->join();
  crew_.reset();  // waits for the pieces being worked on
  for (; delivered_ < submitted_; ++delivered_) Let(ring_[delivered_ % ring_.size()]);
}

namespace {

// Shared by the pieces of one lent stretch and the call that hands it in: the last of them to
// go gives the codes back, however the run ends.
struct Lending {
  explicit Lending(std::function<void()> r) : release(std::move(r)) {}
  Lending(const Lending&) = delete;
  Lending& operator=(const Lending&) = delete;
  std::function<void()> release;
  ~Lending() {
    if (release) release();
  }
};

}  // namespace

bool SideBySide::Put(const std::uint8_t* codes, std::size_t count) {
  return HandIn(codes, count, nullptr, nullptr);
}

bool SideBySide::Lend(std::uint8_t* codes, std::size_t count, std::function<void()> release) {
  return HandIn(codes, count, codes, std::make_shared<Lending>(std::move(release)));
}

bool SideBySide::HandIn(const std::uint8_t* codes, std::size_t count, std::uint8_t* lent,
                        const std::shared_ptr<void>& lending) {
  const bool needsRoom = !lent || roomPerCode_ > 1;
  while (count > 0) {
    const std::size_t take = std::min(count, kPieceCodes);
    if (!handing_ && (take < kLeastPiece || crew_->Helpers() == 0)) {
      Piece& piece = ring_[0];
      piece.room = needsRoom ? &rooms_[0] : nullptr;
      Fill(piece, codes, take, lent);
      work_(main_, piece);
      ok_ = ok_ && deliver_(piece);
    } else {
      if (!handing_) handing_.emplace([this] { HandOn(); });
      Piece* piece = nullptr;
      {
        std::unique_lock lock(mutex_);
        handed_on_.wait(lock, [&] {
          return !ok_ ||
                 (submitted_ - delivered_ < ring_.size() && (!needsRoom || !freeRooms_.empty()));
        });
        if (!ok_) return false;
        piece = &ring_[submitted_ % ring_.size()];
        piece->room = nullptr;
        if (needsRoom) {
          piece->room = freeRooms_.back();
          freeRooms_.pop_back();
        }
      }
      Fill(*piece, codes, take, lent);
      piece->lending = lending;
      main_.Skip(take);
      {
        std::lock_guard lock(mutex_);
        piece->done = false;
        ++submitted_;
      }
      crew_->Post(1,
                  [this, piece](std::size_t, StreamCipher& cipher) { Encipher(*piece, cipher); });
    }
    codes += take;
    if (lent) lent += take;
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

void SideBySide::Fill(Piece& piece, const std::uint8_t* codes, std::size_t count,
                      std::uint8_t* lent) {
  if (Room* room = piece.room) {
    if (!lent && room->codes.size() < kPieceCodes) room->codes.resize(kPieceCodes);
    if (roomPerCode_ > 1 && room->lines.size() < roomPerCode_ * kPieceCodes)
      room->lines.resize(roomPerCode_ * kPieceCodes);
    piece.lines = room->lines.data();
  }
  if (lent) {
    piece.codes = lent;
  } else {
    piece.codes = piece.room->codes.data();
    std::copy_n(codes, count, piece.codes);
  }
  piece.count = count;
  piece.start = main_.Steps();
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

// Pieces after a result that could not be taken are not handed on, but they are let go all
// the same: their caller waits for its codes.
void SideBySide::HandOn() {
  std::unique_lock lock(mutex_);
  for (;;) {
    piece_done_.wait(lock, [&] {
      return stop_ || (delivered_ < submitted_ && ring_[delivered_ % ring_.size()].done);
    });
    if (stop_) return;
    Piece& piece = ring_[delivered_ % ring_.size()];
    const bool deliver = ok_;
    lock.unlock();
    const bool taken = !deliver || deliver_(piece);
    Let(piece);
    lock.lock();
    ok_ = ok_ && taken;
    ++delivered_;
    handed_on_.notify_one();
  }
}

void SideBySide::Let(Piece& piece) {
  piece.lending.reset();
  if (Room* room = std::exchange(piece.room, nullptr)) {
    std::lock_guard lock(mutex_);
    freeRooms_.push_back(room);
  }
}

}  // namespace corvane::cipher

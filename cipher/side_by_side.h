// Without fillers every symbol step stands alone: the wheels' rotations at a step follow from
// its place in the stream, not from the symbols before it. So the stream is cut into pieces
// that the run's crew enciphers side by side, each thread with its own copy of the cipher moved
// on to its piece's first step, while one more thread hands the results on in stream order;
// the caller only cuts and hands in, so reading, enciphering and writing all go on at once.
// The caller's cipher is moved on past every piece it hands in. A short stream alone, or a run
// of one thread, is done on the caller's thread.
//
// The codes are copied into rooms of the run's own (a bounded number: a caller with no room
// to give waits for one), or worked on where they stand when the caller lends them until it
// is told that they are its own again; then only a result longer than its piece needs a room.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "cipher/stream_cipher.h"
#include "cipher/stream_cipher_crew.h"

namespace corvane::cipher {

class SideBySide {
 public:
  // A room: working space of the run's own that a piece's codes are copied into when the
  // caller does not lend them.
  struct Room {
    std::vector<std::uint8_t> codes;
    std::vector<std::uint8_t> lines;
  };
  struct Piece {
    std::uint8_t* codes = nullptr;  // the piece's codes, worked on in place
    std::uint8_t* lines = nullptr;  // room for a result longer than the piece
    std::size_t count = 0;
    std::uint64_t start = 0;  // the symbol step of the first code
    // The result, set by the work: its bytes and the last plain or cipher byte.
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::uint8_t last = 0;
    bool done = false;
    Room* room = nullptr;           // the run's, when the piece has one
    std::shared_ptr<void> lending;  // a lent piece's: the last to go gives the codes back
  };
  // Turns a piece's codes into its result with a cipher standing at the piece's first step.
  using Work = void (*)(StreamCipher& cipher, Piece& piece);
  // Takes each result in stream order, on a thread of its own once threads run; false when
  // it could not be taken (nothing more is handed on then).
  using Deliver = std::function<bool(const Piece& piece)>;

  // Of eight cores, the run's own reading and handing on keep two busy besides the crew; a
  // transfer keeps two more (its component's thread, and the thread that writes its file),
  // and a crew that took them would only hold the transfer up.
  static constexpr std::size_t kMostHelpers = 6;
  static constexpr std::size_t kHelpersBesideTransfer = 4;

  SideBySide(StreamCipher& main, Work work, Deliver deliver, std::size_t roomPerCode = 1,
             std::size_t mostHelpers = kMostHelpers);
  ~SideBySide();
  SideBySide(const SideBySide&) = delete;
  SideBySide& operator=(const SideBySide&) = delete;

  // Hands in the next `count` codes of the stream; false once a result could not be taken.
  bool Put(const std::uint8_t* codes, std::size_t count);
  // The same with the codes lent, to be worked on where they stand: `release` runs once the
  // run is through with them, whatever becomes of the run (on the thread that hands on, or at
  // once, or when the run goes), and the codes must stay until then.
  bool Lend(std::uint8_t* codes, std::size_t count, std::function<void()> release);
  bool Ok();
  // Waits until every piece handed in has been handed on.
  bool Finish();

 private:
  static constexpr std::size_t kPieceCodes = 128 * 1024;
  static constexpr std::size_t kLeastPiece = 16 * 1024;
  // Pieces in flight: lent ones hold no memory of the run's, and their caller bounds them.
  static constexpr std::size_t kMostPieces = 64;

  bool HandIn(const std::uint8_t* codes, std::size_t count, std::uint8_t* lent,
              const std::shared_ptr<void>& lending);
  // Fills the piece's codes (lent, or copied into its room) and its place in the stream.
  void Fill(Piece& piece, const std::uint8_t* codes, std::size_t count, std::uint8_t* lent);
  // The crew's work for the piece: enciphered, then told to the thread that hands on.
  void Encipher(Piece& piece, StreamCipher& cipher);
  void HandOn();
  // A piece that goes: its room is free again and its lent codes go back.
  void Let(Piece& piece);

  StreamCipher& main_;
  Work work_;
  Deliver deliver_;
  std::size_t roomPerCode_;
  std::vector<Piece> ring_;
  std::vector<Room> rooms_;
  std::vector<Room*> freeRooms_;
  std::mutex mutex_;
  std::condition_variable piece_done_;  // for the thread that hands on
  std::condition_variable handed_on_;   // for the caller
  // Pieces handed in and handed on, counted from the stream's start.
  std::uint64_t submitted_ = 0;
  std::uint64_t delivered_ = 0;
  bool stop_ = false;
  bool ok_ = true;
  std::optional<std::thread> handing_;
  // Let go first when the run goes, so that no piece is still being worked on when the
  // pieces not handed on are given back.
  std::optional<CipherCrew> crew_;
};

}  // namespace corvane::cipher

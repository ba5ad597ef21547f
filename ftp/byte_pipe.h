// The buffers that carry a transfer's bytes between its threads (see the map in
// crypt_transfer.h): a pipe from one producer to one or more readers, and a ring of read
// buffers lent to the cipher. Neither knows of files, the cipher or the wire.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace corvane::ftp {

// A bounded run of byte buffers from one thread to others. The producer fills a buffer and
// hands it on when full (or at Close); each reader takes the buffers in order and gives each
// back (in any order, from any thread); a buffer is free again once every reader has given it
// back, or has left. The producer waits for a free buffer, a reader for a full one; Stop ends
// every wait. A buffer that every reader has left goes nowhere and is free at once.
class BytePipe {
 public:
  struct Buffer {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
  };

  BytePipe(std::size_t buffers, std::size_t bufferBytes, std::size_t readers = 1);

  // Producer: appends bytes; false once the pipe is stopped or every reader has left.
  bool Write(const std::uint8_t* data, std::size_t size);
  // Producer: no more bytes; the part-filled buffer is handed on.
  void Close();

  // Reader: its next buffer, to be given back, once there is one; nothing at the end or once
  // stopped.
  Buffer* Take(std::size_t reader);
  // The same without waiting: nothing also when no buffer is ready yet.
  Buffer* TakeReady(std::size_t reader);
  // Reader: gives back a buffer it took, in any order and from any thread.
  void Give(std::size_t reader, const Buffer* buffer);
  // Reader: takes nothing more; what it has not given back is given back (a buffer it holds
  // must not be used after this).
  void Leave(std::size_t reader);

  // Either side: every wait ends and nothing more passes.
  void Stop();
  bool Stopped();

  // The working side says it is through; the window's thread waits for that, letting the
  // windows' events in meanwhile.
  void Done();
  void WaitDoneBesideTheWindow();

 private:
  struct Handed {
    Buffer buffer;
    std::size_t readers;      // that have yet to give it back
    std::vector<bool> given;  // per reader
  };

  static void GiveBack(Handed& handed, std::size_t reader);
  void HandOn();
  void Release();
  Buffer* NextOf(std::size_t reader);

  const std::size_t bufferBytes_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Buffer> free_;
  std::deque<Handed> full_;
  std::uint64_t base_ = 0;           // the number of the buffer at the front of full_
  std::vector<std::uint64_t> next_;  // per reader: the number of the buffer it takes next
  std::vector<bool> left_;           // per reader
  std::size_t readers_;              // that have not left
  std::optional<Buffer> current_;    // the producer's alone
  bool closed_ = false;
  bool stopped_ = false;
  bool done_ = false;
};

// A ring of buffers that a file is read into, piece by piece, each lent to the cipher, which
// works on it where it stands and gives it back when done with it (from any thread). A buffer
// is read into again once it is back; all are back before they go.
class ReadBuffers {
 public:
  ReadBuffers(std::size_t count, std::size_t bytes);
  ~ReadBuffers();
  ReadBuffers(const ReadBuffers&) = delete;
  ReadBuffers& operator=(const ReadBuffers&) = delete;

  // The next buffer, once it is back, and what gives it back (to be run once).
  std::pair<std::uint8_t*, std::function<void()>> Next();

 private:
  std::vector<std::unique_ptr<std::uint8_t[]>> buffers_;
  std::vector<bool> out_;
  std::size_t next_ = 0;
  std::mutex mutex_;
  std::condition_variable back_;
};

}  // namespace corvane::ftp

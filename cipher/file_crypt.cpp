#include "cipher/file_crypt.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cipher/cipher_setup.h"
#include "cipher/errors_report.h"
#include "cipher/expansion.h"
#include "cipher/stream_cipher.h"
#include "cipher/wheel_engine.h"
#include "platform/core/ui.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"

namespace corvane::cipher {

namespace {

// Files stream through buffers of this size; nothing holds a whole file.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;

// A buffer for reading `file`: no larger than the file needs, no larger than kBufferBytes.
std::size_t BufferFor(const drive::File& file) {
  std::int64_t size = file.Size();
  if (size < 0 || size >= static_cast<std::int64_t>(kBufferBytes)) return kBufferBytes;
  return static_cast<std::size_t>(size) + 1;
}

std::unique_ptr<std::uint8_t[]> Buffer(std::size_t bytes) {
  return std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
}

// Every file starts from the same state for the same key components: right after its own
// successful setup. Without one the routine does nothing (the setup has told the user).
bool StartRun(WheelEngine& engine) {
  if (!engine.SetupReady) return false;
  engine.SetupReady = false;
  engine.PassCount = SetupScheme.PassCount;
  engine.WheelCount = SetupScheme.WheelCount;
  engine.StepCounters.fill(0);
  for (int k = 0; k < kMaxWheels; ++k) {
    engine.Directions[k] = SetupParameters.Direction[k];
    engine.Triggers[k] = SetupParameters.Trigger[k];
  }
  ExpansionIndex = 0;
  return true;
}

bool HasFillers() {
  for (std::int32_t n : ExpansionTable)
    if (n != 0) return true;
  return false;
}

// Moves ExpansionIndex on to the next plain symbol and returns its filler count.
std::int32_t NextFillerCount() {
  if (++ExpansionIndex > kExpansionEntries) ExpansionIndex = 1;
  return ExpansionTable[ExpansionIndex - 1];
}

// ExpansionIndex after `plainSymbols` symbols of a run.
std::int32_t ExpansionIndexAfter(std::uint64_t plainSymbols) {
  if (plainSymbols == 0) return 0;
  return static_cast<std::int32_t>((plainSymbols - 1) % kExpansionEntries) + 1;
}

bool Tell(const std::string& text) {
  ui::SetCursor(ui::Cursor::Default);
  ui::MessageBox(text, "File Error", ui::MB_OK);
  return false;
}

bool CannotRead(std::string_view path) {
  return Tell("The file " + std::string(path) + " could not be read.");
}

// The new crypt.dat is built beside the old one and replaces it only when whole, so a failure
// leaves the previous file's crypt.dat as it was.
bool CannotWriteCryptDat() {
  return ui::TellFileNotWritten(paths::kCryptDat);
}

// The plain result is built in the downloaded file's own folder, on its own file system, and
// replaces the download only when whole.
bool CannotReplace(std::string_view downloadedPath) {
  return Tell("The decrypted file could not replace " + std::string(downloadedPath) + ".");
}

// A file that is crypt.dat itself cannot go through crypt.dat; it is left alone.
bool SameFile(std::string_view a, std::string_view b) {
  std::error_code ec;
  return std::filesystem::equivalent(drive::HostPath(a), drive::HostPath(b), ec);
}

// crypt.dat is the working file of every routine, so it cannot be their subject as well;
// it is left as it is.
bool CannotUseCryptDat(std::string_view path) {
  return Tell("The file " + std::string(path) + " is the working file " +
              std::string(paths::kCryptDat) + " and cannot be processed.");
}

// Buffered output to a sink; a refused write is remembered.
class Output {
 public:
  explicit Output(ByteSink sink) : sink_(std::move(sink)) {}
  void Put(std::uint8_t byte) {
    if (!buffer_) [[unlikely]]
      buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kPutBufferBytes);
    buffer_[used_++] = byte;
    if (used_ == kPutBufferBytes) Flush();
  }
  // Adds `count` bytes to the buffer, writing it out as it fills.
  void Append(const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
      if (!buffer_) [[unlikely]]
        buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(kPutBufferBytes);
      const std::size_t take = std::min(count, kPutBufferBytes - used_);
      std::copy_n(data, take, buffer_.get() + used_);
      used_ += take;
      data += take;
      count -= take;
      if (used_ == kPutBufferBytes) Flush();
    }
  }
  void Write(const std::uint8_t* data, std::size_t count) {
    Flush();
    if (ok_ && count > 0) ok_ = sink_(std::span<const std::uint8_t>(data, count));
  }
  void Flush() {
    if (used_ > 0 && ok_) ok_ = sink_(std::span<const std::uint8_t>(buffer_.get(), used_));
    used_ = 0;
  }
  bool Finish() {
    Flush();
    return ok_;
  }
  bool Ok() const { return ok_; }
  const ByteSink& Sink() const { return sink_; }

 private:
  static constexpr std::size_t kPutBufferBytes = 256 * 1024;
  ByteSink sink_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

// Without fillers every symbol step stands alone: the wheels' rotations at a step follow from
// its place in the stream, not from the symbols before it. So the stream is cut into pieces
// that a few threads encipher side by side, each with its own copy of the cipher moved on to
// its piece's first step, while one more thread hands the results on in stream order; the
// caller only cuts and hands in, so reading, enciphering and writing all go on at once. A
// bounded ring of pieces holds the work in flight; the caller's cipher is moved on past every
// piece it hands in. A short stream alone is done on the caller's thread, without threads.
class SideBySide {
 public:
  struct Piece {
    std::vector<std::uint8_t> codes;  // the piece's codes, worked on in place
    std::vector<std::uint8_t> lines;  // room for a result longer than the piece
    std::size_t count = 0;
    std::uint64_t start = 0;  // the symbol step of the first code
    // The result, set by the work: its bytes and the last plain or cipher byte.
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    std::uint8_t last = 0;
    bool done = false;
  };
  // Turns a piece's codes into its result with a cipher standing at the piece's first step.
  using Work = void (*)(StreamCipher& cipher, Piece& piece);
  // Takes each result in stream order, on a thread of its own once threads run; false when
  // it could not be taken (nothing more is handed on then).
  using Deliver = std::function<bool(const Piece& piece)>;

  SideBySide(StreamCipher& main, Work work, Deliver deliver, std::size_t roomPerCode = 1)
      : main_(main),
        origin_(main),
        work_(work),
        deliver_(std::move(deliver)),
        roomPerCode_(roomPerCode) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    threads_ = std::clamp(cores - 1, 1u, kMostThreads);
    ring_.resize(threads_ + 3);
  }

  ~SideBySide() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    work_ready_.notify_all();
    piece_done_.notify_all();
    for (auto& thread : running_) thread.join();
  }

  SideBySide(const SideBySide&) = delete;
  SideBySide& operator=(const SideBySide&) = delete;

  // Hands in the next `count` codes of the stream; false once a result could not be taken.
  bool Put(const std::uint8_t* codes, std::size_t count) {
    while (count > 0) {
      const std::size_t take = std::min(count, kPieceCodes);
      if (take < kLeastPiece && running_.empty()) {
        Piece& piece = Fill(ring_[0], codes, take);
        work_(main_, piece);
        ok_ = ok_ && deliver_(piece);
      } else {
        if (running_.empty()) Start();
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
        work_ready_.notify_one();
      }
      codes += take;
      count -= take;
    }
    std::lock_guard lock(mutex_);
    return ok_;
  }

  bool Ok() {
    std::lock_guard lock(mutex_);
    return ok_;
  }

  // Waits until every piece handed in has been handed on.
  bool Finish() {
    std::unique_lock lock(mutex_);
    handed_on_.wait(lock, [&] { return !ok_ || delivered_ == submitted_; });
    return ok_;
  }

 private:
  static constexpr unsigned kMostThreads = 6;
  static constexpr std::size_t kPieceCodes = 128 * 1024;
  static constexpr std::size_t kLeastPiece = 16 * 1024;

  void Start() {
    for (unsigned i = 0; i < threads_; ++i) running_.emplace_back([this] { Serve(); });
    running_.emplace_back([this] { HandOn(); });
  }

  Piece& Fill(Piece& piece, const std::uint8_t* codes, std::size_t count) {
    if (piece.codes.size() < kPieceCodes) piece.codes.resize(kPieceCodes);
    if (roomPerCode_ > 1 && piece.lines.size() < roomPerCode_ * kPieceCodes)
      piece.lines.resize(roomPerCode_ * kPieceCodes);
    std::copy_n(codes, count, piece.codes.data());
    piece.count = count;
    piece.start = main_.Steps();
    return piece;
  }

  // Each thread has its own cipher and takes the pieces in stream order, so its cipher only
  // ever moves forward.
  void Serve() {
    StreamCipher cipher = origin_;
    std::unique_lock lock(mutex_);
    for (;;) {
      work_ready_.wait(lock, [&] { return stop_ || taken_ < submitted_; });
      if (stop_) return;
      Piece& piece = ring_[taken_++ % ring_.size()];
      lock.unlock();
      cipher.Skip(piece.start - cipher.Steps());
      work_(cipher, piece);
      lock.lock();
      piece.done = true;
      // Only the thread that hands on waits for a piece, and only for the oldest.
      if (&piece == &ring_[delivered_ % ring_.size()]) piece_done_.notify_one();
    }
  }

  void HandOn() {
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

  StreamCipher& main_;
  const StreamCipher origin_;  // as the stream started, for the threads to copy
  Work work_;
  Deliver deliver_;
  std::size_t roomPerCode_;
  unsigned threads_ = 1;
  std::vector<Piece> ring_;
  std::vector<std::thread> running_;
  std::mutex mutex_;
  std::condition_variable work_ready_;  // for the enciphering threads
  std::condition_variable piece_done_;  // for the thread that hands on
  std::condition_variable handed_on_;   // for the caller
  // Pieces handed in, taken by a thread, and handed on, counted from the stream's start.
  std::uint64_t submitted_ = 0;
  std::uint64_t taken_ = 0;
  std::uint64_t delivered_ = 0;
  bool stop_ = false;
  bool ok_ = true;
};

// What Text mode makes of the plain file's bytes: line ends become carriage-return symbols,
// bytes 0, 26 and 255 are skipped, bytes outside the text alphabet are dropped and counted.
class TextFilter {
 public:
  // Codes are alphabet positions, as the stream cipher numbers them; `vectors` when the
  // cipher's kernel has them.
  TextFilter(const WheelEngine& engine, bool vectors) : vectors_(vectors) {
    for (int b = 0; b < 256; ++b) {
      const int position = engine.AlphabetPosition[b];
      map_[b] = position != kNotFound ? static_cast<std::uint8_t>(position) : kRejected;
    }
    map_['\n'] = map_['\r'];
    map_[0] = map_[26] = map_[255] = kSkipped;
    slot_.fill(-1);
  }

  // Codes of the symbols of `count` input bytes; returns how many. Vectors take the input
  // up to a vector with a byte to reject, which goes byte by byte.
  std::size_t Take(const std::uint8_t* in, std::size_t count, std::uint8_t* out) {
    std::size_t m = 0;
    std::size_t i = 0;
    while (i < count) {
      if (vectors_) {
        i += simd::avx2::FilterText(map_.data(), in + i, count - i, prev_, out, m);
        if (i > 0) prev_ = in[i - 1];
      }
      const std::size_t end = vectors_ ? std::min(count, i + simd::kChainLanes) : count;
      m = TakeBytes(in, i, end, out, m);
      i = end;
    }
    return m;
  }

  using Rejected = RejectedCharacter;
  const std::vector<Rejected>& Errors() const { return errors_; }

 private:
  static constexpr std::uint8_t kSkipped = simd::kTextSkipped;
  static constexpr std::uint8_t kRejected = simd::kTextRejected;

  // Bytes `from` to `to` of `in`, one at a time; returns the codes written to `out` so far.
  std::size_t TakeBytes(const std::uint8_t* in, std::size_t from, std::size_t to, std::uint8_t* out,
                        std::size_t m) {
    std::uint8_t prev = prev_;
    for (std::size_t i = from; i < to; ++i) {
      const std::uint8_t b = in[i];
      const std::uint8_t c = map_[b];
      out[m] = c;
      // A line feed right after a carriage return belongs to it.
      m += (c < kSkipped) & !(b == '\n' && prev == '\r');
      if (c == kRejected) [[unlikely]]
        Reject(b);
      prev = b;
    }
    prev_ = prev;
    return m;
  }

  void Reject(std::uint8_t b) {
    if (slot_[b] < 0) {
      slot_[b] = static_cast<int>(errors_.size());
      errors_.push_back({b, 0});
    }
    ++errors_[slot_[b]].count;
  }

  std::array<std::uint8_t, 256> map_{};
  std::array<int, 256> slot_{};
  std::vector<Rejected> errors_;
  std::uint8_t prev_ = 0;
  bool vectors_;
};

// Encryption with fillers: each plain symbol starts a chain of its cipher symbol and its
// fillers, each filler the encryption of the symbol before it. Chains are gathered into
// windows and enciphered side by side; a chain longer than a window goes alone.
class FillerChains {
 public:
  FillerChains(StreamCipher& cipher, Output& out, std::uint8_t& last)
      : cipher_(cipher), out_(out), last_(last) {}

  void Add(std::uint8_t code, std::int32_t fillers) {
    const std::size_t length = 1 + static_cast<std::size_t>(std::max<std::int32_t>(fillers, 0));
    if (length > StreamCipher::kWindow) {
      Flush();
      std::uint8_t y = code;
      for (std::size_t i = 0; i < length; ++i) {
        y = cipher_.EncryptOne(y);
        out_.Put(cipher_.ByteOf(y));
      }
      last_ = cipher_.ByteOf(y);
      return;
    }
    if (steps_ + length > StreamCipher::kWindow) Flush();
    codes_.push_back(code);
    lengths_.push_back(static_cast<std::uint32_t>(length));
    steps_ += length;
  }

  void Flush() {
    if (codes_.empty()) return;
    stream_.resize(StreamCipher::kWindow);
    cipher_.EncryptChains(codes_.data(), lengths_.data(), codes_.size(), steps_, stream_.data());
    cipher_.ToBytes(stream_.data(), steps_);
    out_.Append(stream_.data(), steps_);
    last_ = stream_[steps_ - 1];
    codes_.clear();
    lengths_.clear();
    steps_ = 0;
  }

 private:
  StreamCipher& cipher_;
  Output& out_;
  std::uint8_t& last_;
  std::vector<std::uint8_t> codes_;
  std::vector<std::uint32_t> lengths_;
  std::vector<std::uint8_t> stream_;
  std::size_t steps_ = 0;
};

// The whole-file routines run on the window's thread: between pieces the windows repaint and
// timers tick (user input is dropped meanwhile), so a long run does not freeze the screen.
// Only the window's own thread does so: a sink may also be called from the cipher's threads.
class Breather {
 public:
  void operator()() {
    if (std::this_thread::get_id() != thread_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kInterval) return;
    ui::ProcessPendingEvents();
    last_ = std::chrono::steady_clock::now();
  }

 private:
  static constexpr std::chrono::milliseconds kInterval{20};
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  std::thread::id thread_ = std::this_thread::get_id();
};

bool EncryptFile(std::string_view plainPath, WheelEngine& engine, bool text) {
  if (!engine.SetupReady) return false;
  drive::File in(plainPath, drive::OpenMode::Read);
  if (!in || SameFile(plainPath, paths::kCryptDat)) {
    engine.SetupReady = false;
    return in ? CannotUseCryptDat(plainPath) : CannotRead(plainPath);
  }
  // A working file, made again by every encryption: no need to wait for the disk.
  drive::WholeFileWriter outFile(paths::kCryptDat, /*durable=*/false);
  if (!outFile) {
    engine.SetupReady = false;
    return CannotWriteCryptDat();
  }
  Breather breathe;
  FileEncryption encryption(text, [&](std::span<const std::uint8_t> bytes) {
    breathe();
    return outFile.Out().Write(bytes);
  });
  const std::size_t bufferBytes = BufferFor(in);
  auto input = Buffer(bufferBytes);
  for (;;) {
    std::size_t n = in.Read(std::span<std::uint8_t>(input.get(), bufferBytes));
    // The end, or a write failed: nothing more to do.
    if (n == 0 || !encryption.Put(std::span<std::uint8_t>(input.get(), n))) break;
    breathe();
  }
  // A read error is no end of the file: the cut input leaves crypt.dat as it was.
  if (in.ReadFailed()) return CannotRead(plainPath);
  in.Close();
  if (!encryption.End() || !outFile.Commit()) return CannotWriteCryptDat();
  if (!encryption.Errors().empty())
    ui::MessageBox(ErrorsDetectedText(encryption.Errors()), "Errors Detected", ui::MB_OK);
  return true;
}

// Text mode's plain bytes of `count` decrypted codes: a carriage return gains its line feed.
// Returns how many were written to `lines`.
std::size_t TextLines(const StreamCipher& cipher, const std::uint8_t* codes, std::size_t count,
                      std::uint8_t* lines) {
  const std::uint8_t carriageReturn = cipher.CodeOf('\r');
  std::size_t m = 0;
  std::size_t i = 0;
  if (cipher.Vectors()) {
    std::array<std::uint8_t, 256> byteOf{};
    for (int c = 0; c < 256; ++c) byteOf[c] = cipher.ByteOf(static_cast<std::uint8_t>(c));
    i = simd::avx2::ExpandLines(byteOf.data(), carriageReturn, codes, count, lines, m);
  }
  for (; i < count; ++i) {
    lines[m] = cipher.ByteOf(codes[i]);
    lines[m + 1] = '\n';
    m += 1 + (codes[i] == carriageReturn);
  }
  return m;
}

bool DecryptFile(std::string_view downloadedPath, WheelEngine& engine, bool text) {
  if (!engine.SetupReady) return false;
  drive::File in(downloadedPath, drive::OpenMode::Read);
  if (!in || SameFile(downloadedPath, paths::kCryptDat)) {
    engine.SetupReady = false;
    return in ? CannotUseCryptDat(downloadedPath) : CannotRead(downloadedPath);
  }
  // The user's file: it gets the mode the user's files get, or keeps the one it had.
  drive::WholeFileWriter outFile(downloadedPath, /*durable=*/true, drive::NewFileMode::Usual);
  if (!outFile) {
    engine.SetupReady = false;
    return CannotReplace(downloadedPath);
  }
  Breather breathe;
  FileDecryption decryption(text, [&](std::span<const std::uint8_t> bytes) {
    breathe();
    return outFile.Out().Write(bytes);
  });
  const std::size_t bufferBytes = BufferFor(in);
  auto input = Buffer(bufferBytes);
  for (;;) {
    std::size_t n = in.Read(std::span<std::uint8_t>(input.get(), bufferBytes));
    if (n == 0 || !decryption.Put(std::span<std::uint8_t>(input.get(), n))) break;
    breathe();
  }
  // A download that could not be read to its end is left as it is, never replaced by the
  // decryption of its first part.
  if (in.ReadFailed()) return CannotRead(downloadedPath);
  in.Close();
  // The plain result takes the downloaded file's place in one step, only when whole.
  if (!decryption.End() || !outFile.Commit()) return CannotReplace(downloadedPath);
  return true;
}

}  // namespace

bool TellNotRead(std::string_view path) {
  return CannotRead(path);
}
bool TellCryptDatNotWritten() {
  return CannotWriteCryptDat();
}
bool TellNotReplaced(std::string_view downloadedPath) {
  return CannotReplace(downloadedPath);
}
bool IsCryptDat(std::string_view path) {
  return SameFile(path, paths::kCryptDat);
}
bool TellIsCryptDat(std::string_view path) {
  return CannotUseCryptDat(path);
}

struct FileEncryption::Impl {
  Impl(WheelEngine& e, bool t, ByteSink sink)
      : engine(e),
        text(t),
        cipher(e, /*decrypt=*/false, ChosenKernel()),
        filter(e, cipher.Vectors()),
        fillers(HasFillers()),
        out(std::move(sink)),
        chains(cipher, out, last) {
    // The pieces go to the sink itself, from the thread that hands them on.
    if (!fillers)
      sideBySide.emplace(cipher, &EncryptPiece,
                         [this, sink = out.Sink()](const SideBySide::Piece& piece) {
                           last = piece.last;
                           return sink(std::span<const std::uint8_t>(piece.bytes, piece.size));
                         });
  }

  static void EncryptPiece(StreamCipher& cipher, SideBySide::Piece& piece) {
    cipher.Encrypt(piece.codes.data(), piece.count);
    cipher.ToBytes(piece.codes.data(), piece.count);
    piece.bytes = piece.codes.data();
    piece.size = piece.count;
    piece.last = piece.codes[piece.count - 1];
  }

  WheelEngine& engine;
  bool text;
  StreamCipher cipher;
  TextFilter filter;
  bool fillers;
  Output out;
  std::uint8_t last = 0;
  FillerChains chains;
  std::optional<SideBySide> sideBySide;
  std::vector<std::uint8_t> codes;  // text mode's codes of a piece
  std::vector<std::uint8_t> copy;   // a piece that may not be written on
  std::uint64_t plainSymbols = 0;
  bool any = false;
};

FileEncryption::FileEncryption(bool text, ByteSink out) {
  WheelEngine& engine = text ? TextEngine : BinaryEngine;
  if (!StartRun(engine)) return;
  impl_ = std::make_unique<Impl>(engine, text, std::move(out));
  impl_->out.Write(reinterpret_cast<const std::uint8_t*>(kCryptSignature.data()),
                   kCryptSignature.size());
}

FileEncryption::~FileEncryption() = default;

bool FileEncryption::Put(std::span<const std::uint8_t> plain) {
  if (!impl_) return false;
  std::vector<std::uint8_t>& copy = impl_->copy;
  if (copy.size() < plain.size()) copy.resize(plain.size());
  std::copy(plain.begin(), plain.end(), copy.begin());
  return Put(std::span<std::uint8_t>(copy.data(), plain.size()));
}

bool FileEncryption::Put(std::span<std::uint8_t> plain) {
  if (!impl_) return false;
  Impl& r = *impl_;
  if (!r.out.Ok() || (r.sideBySide && !r.sideBySide->Ok())) return false;
  std::uint8_t* symbols = plain.data();
  std::size_t count = plain.size();
  if (r.text) {
    if (r.codes.size() < count) r.codes.resize(count);
    count = r.filter.Take(symbols, count, r.codes.data());
    symbols = r.codes.data();
  }
  if (count == 0) return true;
  r.plainSymbols += count;
  r.any = true;
  if (!r.fillers) return r.sideBySide->Put(symbols, count);
  for (std::size_t i = 0; i < count; ++i) r.chains.Add(symbols[i], NextFillerCount());
  return r.out.Ok();
}

bool FileEncryption::End() {
  if (!impl_) return false;
  Impl& r = *impl_;
  if (r.fillers) r.chains.Flush();
  if (r.sideBySide && !r.sideBySide->Finish()) return false;
  if (!r.out.Finish()) return false;
  if (!r.fillers) ExpansionIndex = ExpansionIndexAfter(r.plainSymbols);
  if (r.any) r.engine.CurrentSymbol = r.last;
  r.cipher.Finish(r.engine);
  return true;
}

const std::vector<RejectedCharacter>& FileEncryption::Errors() const {
  static const std::vector<RejectedCharacter> kNone;
  return impl_ ? impl_->filter.Errors() : kNone;
}

struct FileDecryption::Impl {
  Impl(WheelEngine& e, bool t, ByteSink sink)
      : engine(e),
        text(t),
        cipher(e, /*decrypt=*/true, ChosenKernel()),
        fillers(HasFillers()),
        out(std::move(sink)) {
    if (!fillers)
      sideBySide.emplace(
          cipher, text ? &DecryptPiece<true> : &DecryptPiece<false>,
          [this, sink = out.Sink()](const SideBySide::Piece& piece) {
            last = piece.last;
            return sink(std::span<const std::uint8_t>(piece.bytes, piece.size));
          },
          text ? 2 : 1);
  }

  template <bool kText>
  static void DecryptPiece(StreamCipher& cipher, SideBySide::Piece& piece) {
    std::uint8_t* codes = piece.codes.data();
    cipher.ToCodes(codes, piece.count);
    cipher.Decrypt(codes, piece.count);
    piece.last = cipher.ByteOf(codes[piece.count - 1]);
    if constexpr (kText) {
      piece.bytes = piece.lines.data();
      piece.size = TextLines(cipher, codes, piece.count, piece.lines.data());
    } else {
      piece.bytes = codes;
      piece.size = piece.count;
    }
  }

  WheelEngine& engine;
  bool text;
  StreamCipher cipher;
  bool fillers;
  Output out;
  std::optional<SideBySide> sideBySide;
  std::size_t signatureLeft = kCryptSignature.size();
  std::vector<std::uint8_t> lines;
  std::array<std::uint32_t, 4096> skips{};
  std::uint64_t plainSymbols = 0;
  bool any = false;
  std::uint8_t last = 0;
  std::uint64_t fillersLeft = 0;
};

FileDecryption::FileDecryption(bool text, ByteSink out) {
  WheelEngine& engine = text ? TextEngine : BinaryEngine;
  if (!StartRun(engine)) return;
  impl_ = std::make_unique<Impl>(engine, text, std::move(out));
}

FileDecryption::~FileDecryption() = default;

bool FileDecryption::Put(std::span<std::uint8_t> encrypted) {
  if (!impl_) return false;
  Impl& r = *impl_;
  if (!r.out.Ok() || (r.sideBySide && !r.sideBySide->Ok())) return false;
  // The signature is no part of the stream (the caller has checked it).
  const std::size_t skipped = std::min(r.signatureLeft, encrypted.size());
  r.signatureLeft -= skipped;
  std::uint8_t* codes = encrypted.data() + skipped;
  const std::size_t n = encrypted.size() - skipped;
  if (n == 0) return true;
  // Without fillers every symbol is a plain one.
  if (!r.fillers) {
    r.plainSymbols += n;
    r.any = true;
    return r.sideBySide->Put(codes, n);
  }
  StreamCipher& cipher = r.cipher;
  cipher.ToCodes(codes, n);
  // Each plain symbol is followed by its fillers, skipped (a piece may end anywhere, also
  // inside a run of fillers). The plain symbols are gathered at the piece's front, a chunk at
  // a time.
  std::size_t i = 0;
  if (r.fillersLeft > 0) {
    const std::uint64_t take = std::min<std::uint64_t>(r.fillersLeft, n);
    cipher.Skip(take);
    r.fillersLeft -= take;
    i = static_cast<std::size_t>(take);
  }
  if (r.text && r.lines.size() < 2 * n) r.lines.resize(2 * n);
  while (i < n) {
    std::size_t m = 0;
    while (i < n && m < r.skips.size()) {
      codes[m] = codes[i++];
      const auto count = static_cast<std::uint64_t>(std::max<std::int32_t>(NextFillerCount(), 0));
      const std::uint64_t skip = std::min<std::uint64_t>(count, n - i);
      r.skips[m++] = static_cast<std::uint32_t>(skip);
      i += static_cast<std::size_t>(skip);
      r.fillersLeft = count - skip;
    }
    cipher.DecryptHeads(codes, r.skips.data(), m);
    r.plainSymbols += m;
    r.any = true;
    r.last = cipher.ByteOf(codes[m - 1]);
    if (r.text)
      r.out.Write(r.lines.data(), TextLines(cipher, codes, m, r.lines.data()));
    else
      r.out.Write(codes, m);
  }
  return r.out.Ok();
}

bool FileDecryption::End() {
  if (!impl_) return false;
  Impl& r = *impl_;
  if (r.sideBySide && !r.sideBySide->Finish()) return false;
  if (!r.out.Finish()) return false;
  if (!r.fillers) ExpansionIndex = ExpansionIndexAfter(r.plainSymbols);
  if (r.any) r.engine.CurrentSymbol = r.last;
  r.cipher.Finish(r.engine);
  return true;
}

class TextSymbolCount::Filter : public TextFilter {
 public:
  using TextFilter::TextFilter;
  std::vector<std::uint8_t> codes;
};

TextSymbolCount::TextSymbolCount(const WheelEngine& engine)
    : filter_(std::make_unique<Filter>(
          engine, ChosenKernel() != Kernel::Portable && KernelAvailable(ChosenKernel()))) {}

TextSymbolCount::~TextSymbolCount() = default;

void TextSymbolCount::Put(std::span<const std::uint8_t> plain) {
  if (filter_->codes.size() < plain.size()) filter_->codes.resize(plain.size());
  symbols_ += filter_->Take(plain.data(), plain.size(), filter_->codes.data());
}

const std::vector<RejectedCharacter>& TextSymbolCount::Errors() const {
  return filter_->Errors();
}

std::uint64_t EncryptedSize(std::uint64_t plainSymbols) {
  std::uint64_t cycle = 0;
  for (std::int32_t n : ExpansionTable) cycle += 1 + static_cast<std::uint64_t>(std::max(n, 0));
  const std::uint64_t whole = plainSymbols / kExpansionEntries;
  std::uint64_t size = kCryptSignature.size() + whole * cycle;
  for (std::uint64_t i = 0; i < plainSymbols % kExpansionEntries; ++i)
    size += 1 + static_cast<std::uint64_t>(std::max(ExpansionTable[i], 0));
  return size;
}

bool EncryptTextFile(std::string_view plainPath) {
  return EncryptFile(plainPath, TextEngine, true);
}
bool EncryptBinaryFile(std::string_view plainPath) {
  return EncryptFile(plainPath, BinaryEngine, false);
}
bool DecryptTextFile(std::string_view downloadedPath) {
  return DecryptFile(downloadedPath, TextEngine, true);
}
bool DecryptBinaryFile(std::string_view downloadedPath) {
  return DecryptFile(downloadedPath, BinaryEngine, false);
}

}  // namespace corvane::cipher

#include "cipher/file_crypt.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cipher/cipher_setup.h"
#include "cipher/errors_report.h"
#include "cipher/expansion.h"
#include "cipher/side_by_side.h"
#include "cipher/stream_cipher.h"
#include "cipher/stream_cipher_crew.h"
#include "cipher/wheel_engine.h"
#include "platform/core/beside_the_window.h"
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

// ExpansionIndex after `plainSymbols` symbols of a run.
std::int32_t ExpansionIndexAfter(std::uint64_t plainSymbols) {
  if (plainSymbols == 0) return 0;
  return static_cast<std::int32_t>((plainSymbols - 1) % kExpansionEntries) + 1;
}

CryptOutcome CannotRead(std::string_view path) {
  return Failure(CryptProblem::NotRead, path);
}

// A file that is crypt.dat itself cannot go through crypt.dat; it is left alone.
bool SameFile(std::string_view a, std::string_view b) {
  std::error_code ec;
  return std::filesystem::equivalent(drive::HostPath(a), drive::HostPath(b), ec);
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

// The whole-file routines run on the window's thread: between pieces the windows repaint and
// timers tick (user input is dropped meanwhile), so a long run does not freeze the screen; the
// first piece already gives the events their turn, so that a short run shows what it does.
// Only the window's own thread does so: a sink may also be called from the cipher's threads.
//
// Feeds the whole input to a whole-file routine, the windows breathing between pieces; stops
// early where the routine takes no more (its output failed). The caller tells a read error from
// the end of the file.
template <typename Routine>
void FeedWhole(drive::File& in, Routine& routine, core::Breather& breathe) {
  const std::size_t bufferBytes = BufferFor(in);
  auto input = Buffer(bufferBytes);
  for (;;) {
    const std::size_t n = in.Read(std::span<std::uint8_t>(input.get(), bufferBytes));
    if (n == 0 || !routine.Put(std::span<std::uint8_t>(input.get(), n))) break;
    breathe();
  }
}

CryptOutcome EncryptFile(std::string_view plainPath, WheelEngine& engine, bool text) {
  if (!engine.SetupReady) return Failure(CryptProblem::NoSetup);
  drive::File in(plainPath, drive::OpenMode::Read);
  if (!in || SameFile(plainPath, drive::kCryptDat)) {
    engine.SetupReady = false;
    return Failure(in ? CryptProblem::IsCryptDat : CryptProblem::NotRead, plainPath);
  }
  // A working file, made again by every encryption: no need to wait for the disk. It is
  // built beside the old one and replaces it only when whole, so a failure leaves the
  // previous file's crypt.dat as it was.
  drive::WholeFileWriter outFile(drive::kCryptDat, /*durable=*/false);
  auto notWritten = [&] { return Failure(CryptProblem::CryptDatNotWritten, {}, outFile.Errno()); };
  if (!outFile) {
    engine.SetupReady = false;
    return notWritten();
  }
  core::Breather breathe;
  FileEncryption encryption(text, [&](std::span<const std::uint8_t> bytes) {
    breathe();
    return outFile.Out().Write(bytes);
  });
  FeedWhole(in, encryption, breathe);
  // A read error is no end of the file: the cut input leaves crypt.dat as it was.
  if (in.ReadFailed()) return CannotRead(plainPath);
  in.Close();
  if (!encryption.End() || !outFile.Commit()) return notWritten();
  CryptOutcome done;
  done.dropped = encryption.Errors();
  return done;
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

// Where each plain symbol's chain (its cipher symbol and its fillers) starts in the stream
// follows from the expansion table alone: the table of a run, its chains' lengths and where
// each starts within a round of the table.
class ChainSteps {
 public:
  ChainSteps() {
    for (int i = 0; i < kExpansionEntries; ++i) {
      length_[i] = 1 + static_cast<std::uint32_t>(std::max<std::int32_t>(ExpansionTable[i], 0));
      start_[i + 1] = start_[i] + length_[i];
      longest_ = std::max(longest_, length_[i]);
    }
  }
  // Steps of the chain of plain symbol `p` (counting from 0), and where it starts.
  std::uint32_t Length(std::uint64_t p) const { return length_[p % kExpansionEntries]; }
  std::uint64_t StepOf(std::uint64_t p) const {
    return p / kExpansionEntries * start_[kExpansionEntries] + start_[p % kExpansionEntries];
  }
  // How many chains start before `step`.
  std::uint64_t ChainsBefore(std::uint64_t step) const {
    const std::uint64_t round = start_[kExpansionEntries];
    const std::uint64_t* in =
        std::lower_bound(start_.data(), start_.data() + kExpansionEntries, step % round);
    return step / round * kExpansionEntries + static_cast<std::uint64_t>(in - start_.data());
  }
  std::uint32_t Longest() const { return longest_; }

 private:
  std::array<std::uint32_t, kExpansionEntries> length_{};
  std::array<std::uint64_t, kExpansionEntries + 1> start_{};
  std::uint32_t longest_ = 0;
};

// The work of a run with fillers is done in batches, each parted between the crew's threads:
// while one batch is at work the run's own thread writes the one before and gathers the next.
// Two batches' buffers are kept, nothing more, whatever the file's size.
constexpr std::size_t kMostParts = 64;

// Encryption with fillers: each plain symbol starts a chain of its cipher symbol and its
// fillers, each filler the encryption of the symbol before it. A part of a batch is enciphered
// (its chains side by side in lanes) by a cipher moved on to its first chain's step.
class FillerChains {
 public:
  FillerChains(StreamCipher& cipher, Output& out, std::uint8_t& last)
      : cipher_(cipher), crew_(cipher), out_(out), last_(last) {}
  ~FillerChains() { crew_.Wait(); }  // no part outlives the batches
  FillerChains(const FillerChains&) = delete;
  FillerChains& operator=(const FillerChains&) = delete;

  // The codes of the next `count` plain symbols.
  void Add(const std::uint8_t* codes, std::size_t count) {
    if (steps_.Longest() > kBatch) return Alone(codes, count);
    while (count > 0) {
      Batch& b = batches_[filling_];
      // The chains that end within the batch's steps.
      const std::uint64_t first = steps_.StepOf(b.first);
      const std::size_t room = static_cast<std::size_t>(steps_.ChainsBefore(first + kBatch + 1) -
                                                        1 - b.first - b.codes.size());
      const std::size_t take = std::min(count, room);
      b.codes.insert(b.codes.end(), codes, codes + take);
      codes += take;
      count -= take;
      if (take == room) Launch();
    }
  }

  // After the last symbol: the rest written, the run's state as the symbol operations leave it.
  void End() {
    Launch();
    crew_.Wait();
    Write(batches_[1 - filling_]);
    ExpansionIndex = ExpansionIndexAfter(chains_);
    cipher_.Skip(steps_.StepOf(chains_) - cipher_.Steps());
  }

 private:
  static constexpr std::size_t kBatch = std::size_t{1} << 20;      // steps
  static constexpr std::size_t kLeastPart = std::size_t{1} << 15;  // steps worth a part

  struct Batch {
    std::uint64_t first = 0;  // its first chain
    std::vector<std::uint8_t> codes;
    std::vector<std::uint8_t> stream;
    std::size_t steps = 0;
  };

  // Sets the filling batch to work and begins the next; the batch before is written meanwhile.
  void Launch() {
    Batch& b = batches_[filling_];
    Batch& next = batches_[1 - filling_];
    if (b.codes.empty()) return;
    const std::uint64_t first = steps_.StepOf(b.first);
    chains_ = b.first + b.codes.size();
    b.steps = static_cast<std::size_t>(steps_.StepOf(chains_) - first);
    if (b.stream.size() < b.steps) b.stream.resize(kBatch);
    // Parts of about equal steps, each of whole chains.
    const std::size_t parts =
        std::min({crew_.PartsFor(b.steps, kLeastPart), b.codes.size(), kMostParts});
    std::array<std::uint64_t, kMostParts + 1> at{};
    for (std::size_t j = 0; j <= parts; ++j)
      at[j] = std::clamp<std::uint64_t>(steps_.ChainsBefore(first + j * b.steps / parts), b.first,
                                        chains_);
    crew_.Start(parts, [this, &b, at, first](std::size_t j, StreamCipher& cipher) {
      if (at[j] == at[j + 1]) return;
      const std::size_t chains = static_cast<std::size_t>(at[j + 1] - at[j]);
      std::vector<std::uint32_t>& lengths = lengths_[j];
      lengths.resize(chains);
      for (std::size_t i = 0; i < chains; ++i) lengths[i] = steps_.Length(at[j] + i);
      const std::uint64_t step = steps_.StepOf(at[j]);
      const std::size_t take = static_cast<std::size_t>(steps_.StepOf(at[j + 1]) - step);
      std::uint8_t* out = b.stream.data() + (step - first);
      cipher.Skip(step - cipher.Steps());
      cipher.EncryptChains(b.codes.data() + (at[j] - b.first), lengths.data(), chains, take, out);
      cipher.ToBytes(out, take);
    });
    Write(next);
    next.first = chains_;
    next.codes.clear();
    filling_ = 1 - filling_;
  }

  void Write(Batch& b) {
    if (b.steps == 0) return;
    out_.Write(b.stream.data(), b.steps);
    last_ = b.stream[b.steps - 1];
    b.steps = 0;
  }

  // Tables whose chains outgrow a batch (keys far above those Create System makes): one
  // symbol step after the other.
  void Alone(const std::uint8_t* codes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, ++chains_) {
      std::uint8_t y = codes[i];
      for (std::uint32_t n = steps_.Length(chains_); n > 0; --n) {
        y = cipher_.EncryptOne(y);
        out_.Put(cipher_.ByteOf(y));
      }
      last_ = cipher_.ByteOf(y);
    }
    batches_[filling_].first = chains_;
  }

  StreamCipher& cipher_;
  const ChainSteps steps_;
  CipherCrew crew_;
  Output& out_;
  std::uint8_t& last_;
  std::array<Batch, 2> batches_;
  int filling_ = 0;
  std::uint64_t chains_ = 0;  // chains handed out so far
  // Each part's, made ahead: the parts of the batch before may still be using theirs.
  std::vector<std::vector<std::uint32_t>> lengths_ =
      std::vector<std::vector<std::uint32_t>>(kMostParts);
};

// Decryption with fillers: each plain symbol's cipher symbol is deciphered, its fillers only
// move the wheels on. The plain symbols' cipher symbols are gathered from the stream; a part
// of a batch of them is deciphered by a cipher moved on to its first symbol's step.
class FillerHeads {
 public:
  FillerHeads(StreamCipher& cipher, Output& out, bool text, std::uint8_t& last)
      : cipher_(cipher), crew_(cipher), out_(out), text_(text), last_(last) {}
  ~FillerHeads() { crew_.Wait(); }  // no part outlives the batches
  FillerHeads(const FillerHeads&) = delete;
  FillerHeads& operator=(const FillerHeads&) = delete;

  // The stream's next `count` bytes (after the signature); a piece may end anywhere, also
  // inside a run of fillers.
  void Put(const std::uint8_t* stream, std::size_t count) {
    const std::uint64_t end = at_ + count;
    const std::uint64_t heads = steps_.ChainsBefore(end);
    std::uint64_t step = steps_.StepOf(heads_);
    while (heads_ < heads) {
      Batch& b = batches_[filling_];
      const std::size_t take = static_cast<std::size_t>(
          std::min<std::uint64_t>(heads - heads_, kBatch - b.codes.size()));
      const std::size_t from = b.codes.size();
      b.codes.resize(from + take);
      std::uint8_t* codes = b.codes.data() + from;
      for (std::size_t i = 0; i < take; ++i) {
        codes[i] = stream[step - at_];
        step += steps_.Length(heads_ + i);
      }
      heads_ += take;
      if (b.codes.size() == kBatch) Launch();
    }
    at_ = end;
  }

  // After the last piece.
  void End() {
    Launch();
    crew_.Wait();
    Write(batches_[1 - filling_]);
    ExpansionIndex = ExpansionIndexAfter(heads_);
    cipher_.Skip(at_ - cipher_.Steps());
  }

  std::uint64_t PlainSymbols() const { return heads_; }

 private:
  static constexpr std::size_t kBatch = std::size_t{1} << 17;      // plain symbols
  static constexpr std::size_t kLeastPart = std::size_t{1} << 12;  // plain symbols worth a part

  struct Batch {
    std::uint64_t first = 0;  // its first plain symbol
    std::vector<std::uint8_t> codes;
    std::vector<std::uint8_t> lines;  // Text mode's
    std::array<std::size_t, kMostParts> written{};
    std::size_t parts = 0;
  };

  void Launch() {
    Batch& b = batches_[filling_];
    Batch& next = batches_[1 - filling_];
    if (b.codes.empty()) return;
    const std::size_t n = b.codes.size();
    if (text_ && b.lines.size() < 2 * n) b.lines.resize(2 * kBatch);
    const std::size_t parts = std::min(crew_.PartsFor(n, kLeastPart), kMostParts);
    b.parts = parts;
    crew_.Start(parts, [this, &b, n, parts](std::size_t j, StreamCipher& cipher) {
      const std::size_t from = j * n / parts;
      const std::size_t to = (j + 1) * n / parts;
      b.written[j] = 0;
      if (from == to) return;
      std::uint8_t* codes = b.codes.data() + from;
      std::vector<std::uint32_t>& skips = skips_[j];
      skips.resize(to - from);
      for (std::size_t i = 0; i < to - from; ++i) {
        codes[i] = cipher.CodeOf(codes[i]);
        skips[i] = steps_.Length(b.first + from + i) - 1;
      }
      skips.back() = 0;
      cipher.Skip(steps_.StepOf(b.first + from) - cipher.Steps());
      cipher.DecryptHeads(codes, skips.data(), to - from);
      if (text_) {
        b.written[j] = TextLines(cipher, codes, to - from, b.lines.data() + 2 * from);
        if (to == n) codes[to - from - 1] = cipher.ByteOf(codes[to - from - 1]);
      } else {
        cipher.ToBytes(codes, to - from);
      }
    });
    Write(next);
    next.first = heads_;
    next.codes.clear();
    filling_ = 1 - filling_;
  }

  void Write(Batch& b) {
    if (b.codes.empty()) return;
    const std::size_t n = b.codes.size();
    if (text_) {
      for (std::size_t j = 0; j < b.parts; ++j)
        out_.Write(b.lines.data() + 2 * (j * n / b.parts), b.written[j]);
    } else {
      out_.Write(b.codes.data(), n);
    }
    last_ = b.codes[n - 1];
    b.codes.clear();
  }

  StreamCipher& cipher_;
  const ChainSteps steps_;
  CipherCrew crew_;
  Output& out_;
  bool text_;
  std::uint8_t& last_;
  std::array<Batch, 2> batches_;
  int filling_ = 0;
  std::uint64_t at_ = 0;     // stream bytes taken so far
  std::uint64_t heads_ = 0;  // plain symbols gathered so far
  // Each part's, made ahead: the parts of the batch before may still be using theirs.
  std::vector<std::vector<std::uint32_t>> skips_ =
      std::vector<std::vector<std::uint32_t>>(kMostParts);
};

CryptOutcome DecryptFile(std::string_view downloadedPath, WheelEngine& engine, bool text) {
  if (!engine.SetupReady) return Failure(CryptProblem::NoSetup);
  drive::File in(downloadedPath, drive::OpenMode::Read);
  if (!in || SameFile(downloadedPath, drive::kCryptDat)) {
    engine.SetupReady = false;
    return Failure(in ? CryptProblem::IsCryptDat : CryptProblem::NotRead, downloadedPath);
  }
  // The user's file: it gets the mode the user's files get, or keeps the one it had. The
  // plain result is built in the downloaded file's own folder, on its own file system, and
  // replaces the download only when whole.
  drive::WholeFileWriter outFile(downloadedPath, /*durable=*/true, drive::NewFileMode::Usual);
  auto notReplaced = [&] {
    return Failure(CryptProblem::NotReplaced, downloadedPath, outFile.Errno());
  };
  if (!outFile) {
    engine.SetupReady = false;
    return notReplaced();
  }
  core::Breather breathe;
  FileDecryption decryption(text, [&](std::span<const std::uint8_t> bytes) {
    breathe();
    return outFile.Out().Write(bytes);
  });
  FeedWhole(in, decryption, breathe);
  // A download that could not be read to its end is left as it is, never replaced by the
  // decryption of its first part.
  if (in.ReadFailed()) return CannotRead(downloadedPath);
  in.Close();
  // The plain result takes the downloaded file's place in one step, only when whole.
  if (!decryption.End() || !outFile.Commit()) return notReplaced();
  return {};
}

}  // namespace

bool IsCryptDat(std::string_view path) {
  return SameFile(path, drive::kCryptDat);
}

namespace {

// A lent piece's release, run on the way out unless the piece was handed on with it.
class GiveBack {
 public:
  explicit GiveBack(std::function<void()>& release) : release_(release) {}
  ~GiveBack() {
    if (release_) release_();
  }
  GiveBack(const GiveBack&) = delete;
  GiveBack& operator=(const GiveBack&) = delete;

 private:
  std::function<void()>& release_;
};

// The most threads beside the caller's that the crew of a run without fillers takes.
std::size_t HelpersFor(CoreShare cores) {
  return cores == CoreShare::LeaveToTransfer ? SideBySide::kHelpersBesideTransfer
                                             : SideBySide::kMostHelpers;
}

}  // namespace

struct FileEncryption::Impl {
  Impl(WheelEngine& e, bool t, ByteSink sink, CoreShare cores)
      : engine(e),
        text(t),
        cipher(e, /*decrypt=*/false, ChosenKernel()),
        filter(e, cipher.Vectors()),
        fillers(HasFillers()),
        out(std::move(sink)),
        chains(fillers ? std::make_unique<FillerChains>(cipher, out, last) : nullptr) {
    // The pieces go to the sink itself, from the thread that hands them on.
    if (!fillers)
      sideBySide.emplace(
          cipher, &EncryptPiece,
          [this, sink = out.Sink()](const SideBySide::Piece& piece) {
            last = piece.last;
            return sink(std::span<const std::uint8_t>(piece.bytes, piece.size));
          },
          1, HelpersFor(cores));
  }

  static void EncryptPiece(StreamCipher& cipher, SideBySide::Piece& piece) {
    cipher.Encrypt(piece.codes, piece.count);
    cipher.ToBytes(piece.codes, piece.count);
    piece.bytes = piece.codes;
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
  std::unique_ptr<FillerChains> chains;
  std::optional<SideBySide> sideBySide;
  std::vector<std::uint8_t> codes;  // text mode's codes of a piece
  std::vector<std::uint8_t> copy;   // a piece that may not be written on
  std::uint64_t plainSymbols = 0;
  bool any = false;
};

FileEncryption::FileEncryption(bool text, ByteSink out, CoreShare cores) {
  WheelEngine& engine = text ? TextEngine : BinaryEngine;
  if (!StartRun(engine)) return;
  impl_ = std::make_unique<Impl>(engine, text, std::move(out), cores);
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
  return Lend(plain, nullptr);
}

bool FileEncryption::Lend(std::span<std::uint8_t> plain, std::function<void()> release) {
  GiveBack giveBack(release);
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
  // Text mode's codes are the run's own; the plain piece itself is lent only in Binary mode.
  if (!r.fillers && release && !r.text)
    return r.sideBySide->Lend(symbols, count, std::exchange(release, nullptr));
  if (!r.fillers) return r.sideBySide->Put(symbols, count);
  r.chains->Add(symbols, count);
  return r.out.Ok();
}

bool FileEncryption::End() {
  if (!impl_) return false;
  Impl& r = *impl_;
  if (r.fillers) r.chains->End();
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
  Impl(WheelEngine& e, bool t, ByteSink sink, CoreShare cores)
      : engine(e),
        text(t),
        cipher(e, /*decrypt=*/true, ChosenKernel()),
        fillers(HasFillers()),
        out(std::move(sink)),
        heads(fillers ? std::make_unique<FillerHeads>(cipher, out, text, last) : nullptr) {
    if (!fillers)
      sideBySide.emplace(
          cipher, text ? &DecryptPiece<true> : &DecryptPiece<false>,
          [this, sink = out.Sink()](const SideBySide::Piece& piece) {
            last = piece.last;
            return sink(std::span<const std::uint8_t>(piece.bytes, piece.size));
          },
          text ? 2 : 1, HelpersFor(cores));
  }

  template <bool kText>
  static void DecryptPiece(StreamCipher& cipher, SideBySide::Piece& piece) {
    std::uint8_t* codes = piece.codes;
    cipher.ToCodes(codes, piece.count);
    cipher.Decrypt(codes, piece.count);
    piece.last = cipher.ByteOf(codes[piece.count - 1]);
    if constexpr (kText) {
      piece.bytes = piece.lines;
      piece.size = TextLines(cipher, codes, piece.count, piece.lines);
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
  std::uint8_t last = 0;
  std::unique_ptr<FillerHeads> heads;
  std::size_t signatureLeft = kCryptSignature.size();
  std::uint64_t plainSymbols = 0;
  bool any = false;
};

FileDecryption::FileDecryption(bool text, ByteSink out, CoreShare cores) {
  WheelEngine& engine = text ? TextEngine : BinaryEngine;
  if (!StartRun(engine)) return;
  impl_ = std::make_unique<Impl>(engine, text, std::move(out), cores);
}

FileDecryption::~FileDecryption() = default;

bool FileDecryption::Put(std::span<std::uint8_t> encrypted) {
  return Lend(encrypted, nullptr);
}

bool FileDecryption::Lend(std::span<std::uint8_t> encrypted, std::function<void()> release) {
  GiveBack giveBack(release);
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
    if (!release) return r.sideBySide->Put(codes, n);
    return r.sideBySide->Lend(codes, n, std::exchange(release, nullptr));
  }
  // With them each plain symbol is followed by its fillers, which are skipped (a piece may
  // end anywhere, also inside a run of fillers).
  r.heads->Put(codes, n);
  return r.out.Ok();
}

bool FileDecryption::End() {
  if (!impl_) return false;
  Impl& r = *impl_;
  if (r.fillers) r.heads->End();
  if (r.sideBySide && !r.sideBySide->Finish()) return false;
  if (!r.out.Finish()) return false;
  if (!r.fillers) ExpansionIndex = ExpansionIndexAfter(r.plainSymbols);
  if (r.any || (r.heads && r.heads->PlainSymbols() > 0)) r.engine.CurrentSymbol = r.last;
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

CryptOutcome EncryptTextFile(std::string_view plainPath) {
  return EncryptFile(plainPath, TextEngine, true);
}
CryptOutcome EncryptBinaryFile(std::string_view plainPath) {
  return EncryptFile(plainPath, BinaryEngine, false);
}
CryptOutcome DecryptTextFile(std::string_view downloadedPath) {
  return DecryptFile(downloadedPath, TextEngine, true);
}
CryptOutcome DecryptBinaryFile(std::string_view downloadedPath) {
  return DecryptFile(downloadedPath, BinaryEngine, false);
}

}  // namespace corvane::cipher

#include "cipher/file_crypt.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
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
bool CannotWriteCryptDat() { return ui::TellFileNotWritten(paths::kCryptDat); }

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

// Buffered output to crypt.dat; a failed write is remembered.
class Output {
 public:
  explicit Output(drive::File& file) : file_(file) {}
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
    if (ok_) ok_ = file_.Write(std::span<const std::uint8_t>(data, count));
  }
  void Flush() {
    if (used_ > 0 && ok_) ok_ = file_.Write(std::span<const std::uint8_t>(buffer_.get(), used_));
    used_ = 0;
  }
  bool Finish() {
    Flush();
    return ok_;
  }
  bool Ok() const { return ok_; }

 private:
  static constexpr std::size_t kPutBufferBytes = 256 * 1024;
  drive::File& file_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

// What Text mode makes of the plain file's bytes: line ends become carriage-return symbols,
// bytes 0, 26 and 255 are skipped, bytes outside the text alphabet are dropped and counted.
class TextFilter {
 public:
  explicit TextFilter(const StreamCipher& cipher) : vectors_(cipher.Vectors()) {
    for (int b = 0; b < 256; ++b) {
      std::uint8_t code = cipher.CodeOf(static_cast<std::uint8_t>(b));
      map_[b] = code < cipher.Size() ? code : kRejected;
    }
    map_['\n'] = cipher.CodeOf('\r');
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

bool EncryptFile(std::string_view plainPath, WheelEngine& engine, bool text) {
  if (!StartRun(engine)) return false;
  drive::File in(plainPath, drive::OpenMode::Read);
  if (!in) return CannotRead(plainPath);
  if (SameFile(plainPath, paths::kCryptDat)) return CannotUseCryptDat(plainPath);
  // A working file, made again by every encryption: no need to wait for the disk.
  drive::WholeFileWriter outFile(paths::kCryptDat, /*durable=*/false);
  if (!outFile) return CannotWriteCryptDat();
  Output out(outFile.Out());
  out.Write(reinterpret_cast<const std::uint8_t*>(kCryptSignature.data()), kCryptSignature.size());

  StreamCipher cipher(engine, /*decrypt=*/false, ChosenKernel());
  TextFilter filter(cipher);
  const bool fillers = HasFillers();
  const std::size_t bufferBytes = BufferFor(in);
  auto input = Buffer(bufferBytes);
  auto codes = Buffer(text ? bufferBytes : 0);
  std::uint64_t plainSymbols = 0;
  bool any = false;
  std::uint8_t last = 0;
  FillerChains chains(cipher, out, last);
  for (;;) {
    std::size_t n = in.Read(std::span<std::uint8_t>(input.get(), bufferBytes));
    if (n == 0 || !out.Ok()) break;  // the end, or a write failed: nothing more to do
    std::uint8_t* symbols = input.get();
    std::size_t count = n;
    if (text) {
      count = filter.Take(input.get(), n, codes.get());
      symbols = codes.get();
    }
    if (count == 0) continue;
    plainSymbols += count;
    any = true;
    if (!fillers) {
      cipher.Encrypt(symbols, count);
      cipher.ToBytes(symbols, count);
      out.Write(symbols, count);
      last = symbols[count - 1];
    } else {
      for (std::size_t i = 0; i < count; ++i) chains.Add(symbols[i], NextFillerCount());
    }
  }
  if (fillers) chains.Flush();
  // A read error is no end of the file: the cut input leaves crypt.dat as it was.
  if (in.ReadFailed()) return CannotRead(plainPath);
  in.Close();
  if (!out.Finish() || !outFile.Commit()) return CannotWriteCryptDat();
  if (!fillers) ExpansionIndex = ExpansionIndexAfter(plainSymbols);
  if (any) engine.CurrentSymbol = last;
  cipher.Finish(engine);

  if (!filter.Errors().empty())
    ui::MessageBox(ErrorsDetectedText(filter.Errors()), "Errors Detected", ui::MB_OK);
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
  if (!StartRun(engine)) return false;
  drive::File in(downloadedPath, drive::OpenMode::Read);
  if (!in) return CannotRead(downloadedPath);
  if (SameFile(downloadedPath, paths::kCryptDat)) return CannotUseCryptDat(downloadedPath);
  drive::WholeFileWriter outFile(downloadedPath);
  if (!outFile) return CannotReplace(downloadedPath);
  Output out(outFile.Out());

  StreamCipher cipher(engine, /*decrypt=*/true, ChosenKernel());
  const bool fillers = HasFillers();
  const std::size_t bufferBytes = BufferFor(in);
  auto input = Buffer(bufferBytes);
  auto lines = Buffer(text ? 2 * bufferBytes : 0);
  std::uint64_t plainSymbols = 0;
  bool any = false;
  std::uint8_t last = 0;
  std::uint64_t fillersLeft = 0;
  std::array<std::uint32_t, 4096> skips{};

  std::array<std::uint8_t, kCryptSignature.size()> signature{};
  in.Read(signature);  // the caller has checked it
  for (;;) {
    std::size_t n = in.Read(std::span<std::uint8_t>(input.get(), bufferBytes));
    if (n == 0 || !out.Ok()) break;  // the end, or a write failed: nothing more to do
    std::uint8_t* codes = input.get();
    cipher.ToCodes(codes, n);
    // Without fillers every symbol is a plain one; with them each plain symbol is followed by
    // its fillers, skipped (the input may end anywhere, also inside a run of fillers). The plain
    // symbols are gathered at the buffer's front, a chunk at a time.
    std::size_t i = 0;
    if (fillersLeft > 0) {
      const std::uint64_t take = std::min<std::uint64_t>(fillersLeft, n);
      cipher.Skip(take);
      fillersLeft -= take;
      i = static_cast<std::size_t>(take);
    }
    while (i < n) {
      std::size_t m = n - i;
      if (!fillers) {
        cipher.Decrypt(codes, n);
        i = n;
      } else {
        m = 0;
        while (i < n && m < skips.size()) {
          codes[m] = codes[i++];
          const auto count =
              static_cast<std::uint64_t>(std::max<std::int32_t>(NextFillerCount(), 0));
          const std::uint64_t skip = std::min<std::uint64_t>(count, n - i);
          skips[m++] = static_cast<std::uint32_t>(skip);
          i += static_cast<std::size_t>(skip);
          fillersLeft = count - skip;
        }
        cipher.DecryptHeads(codes, skips.data(), m);
      }
      plainSymbols += m;
      any = true;
      last = cipher.ByteOf(codes[m - 1]);
      if (text)
        out.Write(lines.get(), TextLines(cipher, codes, m, lines.get()));
      else
        out.Write(codes, m);
    }
  }
  // A download that could not be read to its end is left as it is, never replaced by the
  // decryption of its first part.
  if (in.ReadFailed()) return CannotRead(downloadedPath);
  in.Close();
  if (!out.Finish()) return CannotReplace(downloadedPath);
  if (!fillers) ExpansionIndex = ExpansionIndexAfter(plainSymbols);
  if (any) engine.CurrentSymbol = last;
  cipher.Finish(engine);

  // The plain result takes the downloaded file's place in one step, only now that it is whole.
  if (!outFile.Commit()) return CannotReplace(downloadedPath);
  return true;
}

}  // namespace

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

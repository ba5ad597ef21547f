#include "ftp/crypt_transfer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "cipher/cipher_setup.h"
#include "cipher/errors_report.h"
#include "cipher/file_crypt.h"
#include "cipher/wheel_engine.h"
#include "ftp/byte_pipe.h"
#include "platform/core/beside_the_window.h"
#include "platform/core/text.h"
#include "platform/core/ui.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/ftpclient/ftp_text.h"

namespace corvane::ftp {

namespace {

const std::uint8_t* Bytes(const char* data) {
  return reinterpret_cast<const std::uint8_t*>(data);
}

cipher::WheelEngine& EngineOf(bool text) {
  return text ? cipher::TextEngine : cipher::BinaryEngine;
}

}  // namespace

// ---- Decrypting download

// The component's thread copies each piece into the pipe's buffers and goes on receiving; the
// worker lends each buffer to the decryption, whose threads decrypt it where it stands and
// write the result into the download's file, and give it back to the pipe. Nothing else is
// written: the encrypted bytes stay in memory.
struct DecryptingDownload::Work {
  // Each buffer is held from its arrival until its decryption is written: enough of them that
  // the component can go on receiving meanwhile. Made first: the decryption gives buffers
  // back as it goes.
  BytePipe pipe{8, std::size_t{1} << 20};
  drive::File* file = nullptr;      // the download's, written by the decryption alone
  std::atomic<std::int64_t> at{0};  // how much of the decryption is written
  bool cut = false;  // the component wrote the file's first bytes: what lies beyond the
                     // decryption goes
  std::unique_ptr<cipher::FileDecryption> decryption;
  std::thread thread;
  bool ok = false;  // the worker's verdict, read after Done
  // The decryption could not be written: the rest of the download is not worth keeping.
  std::atomic<bool> failed{false};
  int error = 0;  // why not (the system's number), read after Done

  // The decryption's next bytes, on the thread that hands them on.
  bool Write(std::span<const std::uint8_t> bytes) {
    const std::int64_t offset = at.load(std::memory_order_relaxed);
    if (!file->WriteAt(offset, bytes)) {
      error = file->WriteErrno();
      return false;
    }
    at.store(offset + static_cast<std::int64_t>(bytes.size()), std::memory_order_relaxed);
    return true;
  }

  void Run() {
    bool good = true;
    try {
      while (BytePipe::Buffer* buffer = pipe.Take(0)) {
        if (good) {
          good = Decrypt(std::span<std::uint8_t>(buffer->data.get(), buffer->size), buffer);
          if (!good) failed = true;
        } else {
          pipe.Give(0, buffer);  // the rest comes down to keep the connection, and goes
        }
      }
      // A stopped download leaves its file alone. A whole one is flushed by the component as
      // it puts the file in place, on its own thread: flushing here too would wait twice.
      good = good && !pipe.Stopped() && decryption->End();
      if (good && cut && ::ftruncate(file->Descriptor(), at.load()) != 0) {
        good = false;
        error = errno;
      }
    } catch (...) {
      good = false;
    }
    ok = good;
    pipe.Done();
  }

  // Decrypts the buffer where it stands; it goes back to the pipe when the decryption is
  // through with it, whatever the answer.
  bool Decrypt(std::span<std::uint8_t> bytes, const BytePipe::Buffer* buffer) {
    try {
      return decryption->Lend(bytes, [this, buffer] { pipe.Give(0, buffer); });
    } catch (...) {
      return false;
    }
  }

  // The component's thread: the download's next bytes.
  void Pass(std::string_view bytes) {
    if (!bytes.empty() && !failed) pipe.Write(Bytes(bytes.data()), bytes.size());
  }
};

DecryptingDownload::DecryptingDownload(std::string localPath) : path_(std::move(localPath)) {}

DecryptingDownload::~DecryptingDownload() {
  Stop();
}

void DecryptingDownload::Stop() {
  if (!work_) return;
  work_->pipe.Stop();
  if (work_->thread.joinable()) work_->thread.join();
  work_.reset();  // the decryption stops writing into the file
}

void DecryptingDownload::Start(drive::File& file, std::size_t writtenBefore) {
  const bool text = cipher::IsTextMode(cipher::CipherSettings.EncryptionMode);
  // On the component's thread: a failed setup is told by Finish, on the window's.
  if (!cipher::LoadSetupOfMode(text)) {
    state_ = State::SetupFailed;
    return;
  }
  auto work = std::make_unique<Work>();
  work->file = &file;
  work->cut = writtenBefore > 0;
  Work* w = work.get();
  work->decryption = std::make_unique<cipher::FileDecryption>(
      text, [w](std::span<const std::uint8_t> bytes) { return w->Write(bytes); },
      cipher::CoreShare::LeaveToTransfer);
  work_ = std::move(work);
  work_->thread = std::thread([w] { w->Run(); });
  state_ = State::Running;
}

bool DecryptingDownload::Take(const char* data, std::size_t size, drive::File& file) {
  std::string_view piece(data, size);
  if (state_ == State::Running) {
    work_->Pass(piece);
    return true;
  }
  if (state_ != State::Heading) return false;
  const std::size_t before = head_.size();
  const std::size_t need = cipher::kCryptSignature.size() - before;
  head_.append(piece.substr(0, need));
  piece.remove_prefix(std::min(need, piece.size()));
  // Until the signature is whole the component writes what comes.
  if (head_.size() < cipher::kCryptSignature.size()) return false;
  if (!BeginsWithSignature(head_)) {
    state_ = State::Plain;  // saved as it came
    return false;
  }
  Start(file, before);
  if (state_ != State::Running) return false;  // a failed setup: saved as it came
  // The decryption passes over the signature as the routine does.
  work_->Pass(head_);
  work_->Pass(piece);
  return true;
}

bool DecryptingDownload::Written() {
  if (!work_) return true;
  Work& work = *work_;
  work.pipe.Close();
  work.pipe.WaitDoneBesideTheWindow();
  work.thread.join();
  decrypted_ = work.ok;
  writeError_ = work.error;
  work_.reset();
  return decrypted_;
}

CryptResult DecryptingDownload::Finish() {
  switch (state_) {
    case State::SetupFailed:
      cipher::Tell(cipher::Failure(cipher::CryptProblem::SetupFailed));
      return CryptResult::SetupFailed;
    case State::Running:
      // A download that did not end whole has told the user already.
      if (work_) {
        Stop();
        return CryptResult::FileFailed;
      }
      if (decrypted_) return CryptResult::Done;
      cipher::Tell(cipher::Failure(cipher::CryptProblem::NotReplaced, path_, writeError_));
      return CryptResult::FileFailed;
    case State::Heading:
    case State::Plain:
      break;
  }
  return CryptResult::Done;  // saved as it came
}

// ---- Encrypted upload

// Between the cipher and crypt.dat's writer, and between the cipher and the wire when the
// upload must take the bytes from memory.
constexpr std::size_t kUploadBuffers = 16;
constexpr std::size_t kUploadBufferBytes = 256 * 1024;
constexpr std::size_t kSenderReader = 0;    // the component's read callback, on its thread
constexpr std::size_t kCryptDatReader = 1;  // the thread that writes crypt.dat
// The plain file is read in pieces of this size, into this many buffers lent to the cipher.
constexpr std::size_t kReadBytes = std::size_t{1} << 20;
constexpr std::size_t kReadBuffers = 4;

// crypt.dat as it is being written, opened again for reading; not open where the system
// cannot do that.
drive::File ReadBack(const drive::File& written) {
  const std::string self = "/proc/self/fd/" + std::to_string(written.Descriptor());
  return drive::File::Adopt(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
}

// The encryption writes crypt.dat as fast as it can, straight from the cipher's pieces, and
// the upload reads crypt.dat behind it, as a plain upload reads its file: the cipher is never
// held up by the wire, and it gets ahead while the server and the component agree on the
// transfer. Should crypt.dat fail to take the bytes (a full disk), the rest goes to the upload
// through memory, so that the file is sent whole all the same. Where crypt.dat cannot be read
// back, the upload takes every byte from memory and a thread of its own writes crypt.dat.
struct EncryptingUpload::Work {
  drive::File in;
  std::uint64_t plainBytes = 0;
  // False for a file whose size the system gives as 0: it is read to its end.
  bool sizeKnown = true;
  std::unique_ptr<drive::WholeFileWriter> cryptDat;
  std::unique_ptr<cipher::FileEncryption> encryption;
  BytePipe pipe{kUploadBuffers, kUploadBufferBytes, 2};
  std::thread thread;      // reads and encrypts
  std::thread writer;      // writes crypt.dat when it cannot be read back
  bool cryptDatOk = true;  // the writer's (read after it is joined), or the cipher's handing on
                           // (read after the encryption's end)
  bool ok = false;         // the worker's verdict, read after Done
  std::atomic<bool> readFailed{false};  // set by the worker before it stops the pipe
  std::atomic<bool> abandoned{false};   // the user stopped the upload: no more is made

  // Between the cipher's handing on and the upload.
  std::mutex mutex;
  std::condition_variable moved;
  std::uint64_t written = 0;  // bytes of crypt.dat written
  bool writerEnded = false;   // no more will be
  // crypt.dat took no more: the rest waits in the pipe, its second reader's place kept for
  // the upload until it comes for it.
  bool toMemory = false;
  bool senderGone = false;

  // The upload's side, on the component's thread.
  drive::File readBack;      // open: the upload reads crypt.dat
  bool direct = false;       // crypt.dat could be read back: the cipher's bytes go to it
  std::uint64_t readAt = 0;  // how far it has read crypt.dat
  std::size_t slot = kSenderReader;
  BytePipe::Buffer* sending = nullptr;  // from memory: the buffer being sent and how far
  std::size_t sent = 0;

  // The cipher's next bytes, on the thread that hands them on.
  bool Out(std::span<const std::uint8_t> bytes) {
    if (abandoned) return false;
    if (direct && cryptDatOk) {
      if (cryptDat->Out().Write(bytes)) {
        std::lock_guard lock(mutex);
        written += bytes.size();
        moved.notify_all();
        return true;
      }
      // This piece and the rest go to the upload from memory, where it was reading crypt.dat
      // (or nowhere, once it has ended).
      cryptDatOk = false;
      std::lock_guard lock(mutex);
      if (senderGone)
        pipe.Leave(kCryptDatReader);
      else
        toMemory = true;
      writerEnded = true;
      moved.notify_all();
    }
    return pipe.Write(bytes.data(), bytes.size());
  }

  // The upload has ended, whole or not: what it did not take is not kept for it, and the
  // encryption goes on into crypt.dat alone, so that crypt.dat is made whole all the same.
  void SenderLeaves() {
    std::lock_guard lock(mutex);
    if (senderGone) return;
    senderGone = true;
    if (toMemory) {
      pipe.Leave(kCryptDatReader);
      toMemory = false;
    } else if (!readBack) {
      pipe.Leave(slot);
    }
    sending = nullptr;
  }

  void WriteCryptDat() {
    while (BytePipe::Buffer* buffer = pipe.Take(kCryptDatReader)) {
      const std::size_t size = buffer->size;
      if (!cryptDat->Out().Write(std::span<const std::uint8_t>(buffer->data.get(), size))) {
        // The upload takes every byte from memory all the same.
        cryptDatOk = false;
        pipe.Leave(kCryptDatReader);
        return;
      }
      pipe.Give(kCryptDatReader, buffer);
    }
  }

  void Run() {
    bool good = true;
    try {
      ReadBuffers buffers(kReadBuffers, kReadBytes);
      std::uint64_t left = plainBytes;
      while (left > 0 && good && !abandoned) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, kReadBytes));
        auto [buffer, giveBack] = buffers.Next();
        const std::size_t n = in.Read(std::span<std::uint8_t>(buffer, want));
        if (n == 0) {
          giveBack();
          break;
        }
        left -= n;
        good = encryption->Lend(std::span<std::uint8_t>(buffer, n), giveBack);
      }
      // A read error is no end of the file, nor is an end before the size the file had: the
      // upload is cut off rather than sent short.
      if (in.ReadFailed() || (sizeKnown && left > 0)) {
        good = false;
        readFailed = true;
        pipe.Stop();
      }
      good = good && !abandoned && encryption->End();
    } catch (...) {
      good = false;
    }
    // A run that did not end well may still be handing bytes on: it stops here, so that
    // nothing writes crypt.dat or the pipe from now on.
    if (!good) encryption.reset();
    pipe.Close();
    if (writer.joinable()) writer.join();
    {
      std::lock_guard lock(mutex);
      writerEnded = true;
      moved.notify_all();
    }
    try {
      // crypt.dat is whole: it takes its place now, off the window's thread.
      cryptDatOk = cryptDatOk && good && cryptDat->Commit();
    } catch (...) {
      cryptDatOk = false;
    }
    // The file was read whole and sent, at least in part, but crypt.dat could not be made
    // from it: the previous file's crypt.dat goes rather than pass for this one's. (A file
    // that could not be read was never sent whole; its crypt.dat stays, as after a failed
    // encryption.)
    if (!cryptDatOk && !readFailed) drive::RemoveFile(drive::kCryptDat);
    ok = good;
    pipe.Done();
  }

  // The upload's next bytes from crypt.dat: some, or none at its end; false when crypt.dat
  // can give no more and the rest comes from memory.
  bool ReadCryptDat(char* buffer, std::size_t capacity, std::size_t& got) {
    std::unique_lock lock(mutex);
    // On the component's thread: a plain wait, the windows are painted by the caller's.
    moved.wait(lock, [&] { return written > readAt || writerEnded || readFailed; });
    if (readFailed) return true;
    if (written > readAt) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(capacity, written - readAt));
      lock.unlock();
      got = readBack.ReadAt(static_cast<std::int64_t>(readAt),
                            std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buffer), want));
      if (got < want) throw ftpclient::UploadReadError(std::string(drive::kCryptDat));
      readAt += got;
      return true;
    }
    if (!toMemory) return true;  // the end
    // crypt.dat took no more: the pipe's second place goes to the upload.
    toMemory = false;
    readBack.Close();
    slot = kCryptDatReader;
    return false;
  }
};

EncryptingUpload::EncryptingUpload(std::string localPath) : path_(std::move(localPath)) {}

EncryptingUpload::~EncryptingUpload() {
  if (!work_) return;
  // The upload failed midway. crypt.dat holds what the user last encrypted for a transfer,
  // whole, as the whole-file routine leaves it: the encryption goes on to the end into
  // crypt.dat alone, the windows painted meanwhile.
  work_->SenderLeaves();
  work_->pipe.WaitDoneBesideTheWindow();
  if (work_->thread.joinable()) work_->thread.join();
}

CryptResult EncryptingUpload::Prepare() {
  const bool text = cipher::IsTextMode(cipher::CipherSettings.EncryptionMode);
  if (!cipher::Tell(cipher::LoadSetupOfMode(text))) return CryptResult::SetupFailed;
  cipher::WheelEngine& engine = EngineOf(text);
  auto work = std::make_unique<Work>();
  // Opened, a pipe waits for a writer; read, it may never end.
  if (drive::IsSpecialFile(path_)) {
    engine.SetupReady = false;
    core::TellFailure(ftpclient::NotAnOrdinaryFileText(path_), "File Error");
    return CryptResult::FileFailed;
  }
  work->in = drive::File(path_, drive::OpenMode::Read);
  // The whole-file routine's checks and messages, in its order.
  const cipher::CryptProblem problem = !work->in ? cipher::CryptProblem::NotRead
                                       : cipher::IsCryptDat(path_)
                                           ? cipher::CryptProblem::IsCryptDat
                                           : cipher::CryptProblem::None;
  if (problem != cipher::CryptProblem::None) {
    engine.SetupReady = false;
    cipher::Tell(cipher::Failure(problem, path_));
    return CryptResult::FileFailed;
  }
  // A working file, made again by every encryption: no need to wait for the disk.
  work->cryptDat = std::make_unique<drive::WholeFileWriter>(drive::kCryptDat, /*durable=*/false);
  if (!*work->cryptDat) {
    engine.SetupReady = false;
    cipher::Tell(
        cipher::Failure(cipher::CryptProblem::CryptDatNotWritten, {}, work->cryptDat->Errno()));
    return CryptResult::FileFailed;
  }
  work->readBack = ReadBack(work->cryptDat->Out());
  if (work->readBack) {
    work->direct = true;
    work->pipe.Leave(kSenderReader);
  }
  // A size of 0 is no promise of an empty file (the system's own files say 0 and hold
  // bytes): such a file is read to its end, as the whole-file routine reads it, and its
  // upload's size is left open.
  const std::int64_t reported = work->in.SizeToRead();
  work->sizeKnown = reported >= 0;
  work->plainBytes = work->sizeKnown ? static_cast<std::uint64_t>(reported)
                                     : std::numeric_limits<std::uint64_t>::max();
  std::uint64_t symbols = work->plainBytes;
  if (text) {
    // Text mode drops and joins characters: the file is counted first, so that the upload
    // knows its size and the dropped characters are told before the file is sent. A large
    // file takes a while: it is counted beside the window.
    cipher::TextSymbolCount count(engine);
    std::uint64_t at = 0;
    drive::File& in = work->in;
    const std::uint64_t plainBytes = work->plainBytes;
    core::RunBesideTheWindow([&] {
      auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBytes);
      while (at < plainBytes) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kReadBytes, plainBytes - at));
        const std::size_t n =
            in.ReadAt(static_cast<std::int64_t>(at), std::span<std::uint8_t>(buffer.get(), want));
        if (n == 0) break;
        count.Put(std::span<const std::uint8_t>(buffer.get(), n));
        at += n;
      }
    });
    // A file the disk fails to give whole is not sent cut.
    if (work->in.ReadFailed()) {
      engine.SetupReady = false;
      cipher::Tell(cipher::Failure(cipher::CryptProblem::NotRead, path_));
      return CryptResult::FileFailed;
    }
    if (work->sizeKnown) work->plainBytes = at;
    symbols = count.Symbols();
    cipher::CryptOutcome counted;
    counted.dropped = count.Errors();
    cipher::Tell(counted);
  }
  size_ = work->sizeKnown ? static_cast<std::int64_t>(cipher::EncryptedSize(symbols)) : -1;
  Work* w = work.get();
  work->encryption = std::make_unique<cipher::FileEncryption>(
      text, [w](std::span<const std::uint8_t> bytes) { return w->Out(bytes); },
      cipher::CoreShare::LeaveToTransfer);
  work_ = std::move(work);
  if (!work_->direct) work_->writer = std::thread([w] { w->WriteCryptDat(); });
  work_->thread = std::thread([w] { w->Run(); });
  return CryptResult::Done;
}

ftpclient::UploadSource EncryptingUpload::Source() {
  return [this](char* buffer, std::size_t capacity) { return Read(buffer, capacity); };
}

std::size_t EncryptingUpload::Read(char* buffer, std::size_t capacity) {
  if (!work_ || work_->senderGone) return 0;
  Work& work = *work_;
  std::size_t got = 0;
  if (work.readBack && work.ReadCryptDat(buffer, capacity, got)) {
    if (got == 0 && work.readFailed) throw ftpclient::UploadReadError(path_);
    return got;
  }
  while (got < capacity) {
    if (!work.sending) {
      // Waits only while nothing is in hand: what is ready goes out at once.
      work.sending = got == 0 ? work.pipe.Take(work.slot) : work.pipe.TakeReady(work.slot);
      work.sent = 0;
      if (!work.sending && work.readFailed) throw ftpclient::UploadReadError(path_);
      if (!work.sending) break;
    }
    const std::size_t take = std::min(capacity - got, work.sending->size - work.sent);
    std::memcpy(buffer + got, work.sending->data.get() + work.sent, take);
    got += take;
    work.sent += take;
    if (work.sent == work.sending->size) {
      work.pipe.Give(work.slot, std::exchange(work.sending, nullptr));
    }
  }
  return got;
}

void EncryptingUpload::Abandon() {
  if (!work_) return;
  work_->abandoned = true;
  work_->pipe.Stop();
}

void EncryptingUpload::Finish() {
  if (!work_) return;
  Work& work = *work_;
  work.SenderLeaves();
  work.pipe.WaitDoneBesideTheWindow();
  work.thread.join();
  const bool written = work.ok && work.cryptDatOk;
  const int error = work.cryptDat->Errno();
  work_.reset();
  if (!written) cipher::Tell(cipher::Failure(cipher::CryptProblem::CryptDatNotWritten, {}, error));
}

}  // namespace corvane::ftp

// Files named by Windows paths. Every file the program opens goes through here, so that
// drive mapping, case-insensitive names and owner-only permissions hold everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::drive {

enum class OpenMode {
  Read,           // existing file, read only
  CreateReplace,  // created when missing, existing contents discarded
  Update,         // read and write, created when missing, existing contents kept
};

// An open file, closed when the object goes. New files are created owner-only (0600).
class File {
 public:
  File() = default;
  File(std::string_view winPath, OpenMode mode);
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  explicit operator bool() const { return IsOpen(); }

  // Size in bytes, -1 when unknown.
  std::int64_t Size() const;
  // The size, or -1 when the system gives 0 for a file that holds bytes all the same (its own
  // files, such as those under /proc): such a file is read to its end.
  std::int64_t SizeToRead() const;
  // Reads up to out.size() bytes at `offset`; returns the number read (short at the end, or
  // where the disk failed to give the bytes: ReadFailed tells the two apart).
  std::size_t ReadAt(std::int64_t offset, std::span<std::uint8_t> out) const;
  // Writes all bytes at `offset`; false when not all could be written (WriteErrno says why).
  bool WriteAt(std::int64_t offset, std::span<const std::uint8_t> data);
  // Sequential read and write from the current position. After a failed read every further
  // read gives nothing, so a reader that stops at "nothing more" must ask ReadFailed whether
  // that was the end of the file.
  std::size_t Read(std::span<std::uint8_t> out);
  bool Write(std::span<const std::uint8_t> data);
  bool Write(std::string_view text);
  // Flushes what the file holds to the disk itself.
  bool Sync();
  // From now on the disk starts writing what was written, a few MiB at a time, while the
  // writer goes on: a later Sync finds little left to wait for, and a large file never piles
  // up in memory waiting to be written. Nothing waits here.
  void WriteBehind() { behind_ = 0; }
  // Closes the file; false when closing reported an error.
  bool Close();
  // True once a read failed (an I/O error of the disk): what was read is not the whole file.
  bool ReadFailed() const { return readErrno_ != 0; }
  // The system's error number of the last write, flush or close that failed; 0 while none did.
  int WriteErrno() const { return writeErrno_; }
  int Descriptor() const { return fd_; }
  // Takes ownership of an open descriptor.
  static File Adopt(int fd) {
    File f;
    f.fd_ = fd;
    return f;
  }

 private:
  // Keeps the error number of a failed write; gives false.
  bool WriteFailed(int errorNumber);
  // After a write that ended at `end`: hands what lies before it to the disk in large steps.
  void Written(std::int64_t end);

  int fd_ = -1;
  std::int64_t behind_ = -1;  // with WriteBehind: where the part not yet handed on begins
  mutable int readErrno_ = 0;
  int writeErrno_ = 0;
};

// A file that could be opened but not read to its end. Shown by the handler's guard, it ends
// the operation before anything made from the cut contents is written.
class ReadError : public std::runtime_error {
 public:
  explicit ReadError(std::string_view winPath);
};

// The text of that failure, naming the file as the program names it.
std::string CannotReadText(std::string_view winPath);

// Why the system refused a file, in a few plain words ("permission denied", "no space left on
// the disk"), for a message that names the file; the system's own words for the rarer errors,
// and nothing for 0 (no reason known).
std::string SystemReasonText(int errorNumber);
// "Cannot write Z:\notes.txt: permission denied." (without a reason when the number is 0).
std::string CannotWriteText(std::string_view winPath, int errorNumber);

// The whole content of a file, or nothing when it cannot be opened; ReadError when it cannot
// be read to its end.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(std::string_view winPath);

// The first line of a text file, up to its first CR or LF, at most maxChars bytes and never
// ending inside a UTF-8 character; nothing when the file cannot be opened; ReadError when
// it cannot be read.
std::optional<std::string> ReadFirstLine(std::string_view winPath, std::size_t maxChars);

// A file written whole through a temporary file in the target's own folder (so the final
// rename never crosses file systems): Commit puts it in place of the target by a rename once
// every byte is on the disk; dropped without Commit, the temporary goes and the target is left
// as it was.
// Whom a file made whole belongs to: the program's own files (key set, code book, sites,
// working files) stay the owner's alone; the user's files (downloads and their decryptions)
// get the mode the user's umask gives a new file, or keep the mode of the file they replace.
enum class NewFileMode { OwnerOnly, Usual };

class WholeFileWriter {
 public:
  // `durable`: the data reaches the disk before the rename, so that a crash never leaves an
  // empty target where a whole one stood; a working file that is made again at will may skip it.
  explicit WholeFileWriter(std::string_view winPath, bool durable = true,
                           NewFileMode mode = NewFileMode::OwnerOnly);
  // A target named by its host path, for a file already found on the host (a link's target).
  struct OnHost {
    std::filesystem::path path;
  };
  explicit WholeFileWriter(OnHost target, bool durable = true,
                           NewFileMode mode = NewFileMode::OwnerOnly);
  ~WholeFileWriter();
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  explicit operator bool() const { return file_.IsOpen(); }
  File& Out() { return file_; }
  // The system's error number of what failed: making the temporary, a write into it, its
  // flush, or putting it in place; 0 while nothing did.
  int Errno() const;
  // The temporary's host path while it is being written.
  const std::string& TemporaryPath() const { return temp_; }
  // False, with the target untouched, when the data could not be flushed or put in place.
  bool Commit();

 private:
  std::string target_;
  std::string temp_;
  File file_;
  bool durable_ = true;
  NewFileMode mode_ = NewFileMode::OwnerOnly;
  bool committed_ = false;
  int errno_ = 0;
};

// Writes a file whole: the data goes to a temporary file beside the target, which then
// replaces the target by a rename. The target is left untouched when anything fails.
// `error`, when given, takes the system's number of what failed.
bool WriteWholeFile(std::string_view winPath, std::span<const std::uint8_t> data,
                    int* error = nullptr);
bool WriteWholeFile(std::string_view winPath, std::string_view text, int* error = nullptr);

bool FileExists(std::string_view winPath);
bool IsFolder(std::string_view winPath);
bool CanOpenForReading(std::string_view winPath);
// A pipe, a device or a socket (links followed): opening one for reading may wait for a
// writer, and reading it to its end may never end.
bool IsSpecialFile(std::string_view winPath);
bool RemoveFile(std::string_view winPath);
// Renames over an existing target (an atomic replace on one file system).
bool RenameFile(std::string_view fromWin, std::string_view toWin);
// Creates one folder: owner-only for the program's own folders; a user's folder gets what the
// umask leaves, as a new file of theirs does.
bool MakeFolder(std::string_view winPath, NewFileMode mode = NewFileMode::OwnerOnly);

}  // namespace corvane::drive

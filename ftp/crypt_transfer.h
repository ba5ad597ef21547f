// The main road at the speed of the wire: the cipher runs on a thread of its own while the
// component moves the bytes. A decrypting download decrypts the bytes as they arrive and
// writes only the decryption; an encrypted upload sends the encrypted transfer file as
// it is made. The results are those of the whole-file routines, byte for byte; the user sees
// the same steps, boxes and files. The component's thread hands the bytes to and from the
// cipher's, while the window's thread runs the component's events, so the windows stay
// painted; what the threads share is a few buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ftp/transfer.h"
#include "platform/ftpclient/nmftp.h"

namespace corvane::transfer {

// Given to the component's Download of one file. The file's first bytes decide: with the
// signature the setup of the chosen mode is loaded (a failure is told only by Finish, in its
// place after the download, and the file is written as it came) and a worker thread decrypts
// the rest as it arrives into the download's file, which then holds only the decryption:
// the encrypted stream never reaches the disk. Without the signature, or in a file shorter
// than it, the tap does nothing and the download is written as it came.
class DecryptingDownload : public ftp::DownloadTap {
 public:
  explicit DecryptingDownload(std::string localPath);
  ~DecryptingDownload() override;
  DecryptingDownload(const DecryptingDownload&) = delete;
  DecryptingDownload& operator=(const DecryptingDownload&) = delete;

  bool Take(const char* data, std::size_t size, drive::File& file) override;
  // Flushed to the disk by the worker, so that the window's thread need not wait for it.
  bool Written() override;
  void Abandon() override { Stop(); }

  // After the download: a failed setup shows its box now; a decryption that could not be
  // written (the target stays as it was) is told as the whole-file routine tells it.
  CryptResult Finish();

 private:
  enum class State { Heading, Running, Plain, SetupFailed };
  void Start(drive::File& file, std::size_t writtenBefore);
  void Stop();

  std::string path_;
  State state_ = State::Heading;
  std::string head_;
  struct Work;
  std::unique_ptr<Work> work_;
  bool decrypted_ = false;  // Written's verdict
  struct Boxes;
  std::unique_ptr<Boxes> boxes_;
};

// One file's encrypted upload: Prepare loads the setup and opens the files (telling the user
// what fails, as the whole-file routine does), then the component reads Source() while the
// encryption runs, and Finish puts crypt.dat in place.
class EncryptingUpload {
 public:
  explicit EncryptingUpload(std::string localPath);
  ~EncryptingUpload();
  EncryptingUpload(const EncryptingUpload&) = delete;
  EncryptingUpload& operator=(const EncryptingUpload&) = delete;

  CryptResult Prepare();
  // The encrypted transfer file's size (-1 for a file read to its end whatever the size the
  // system gives, which is 0), and its bytes as they are made (runs the encryption). The
  // source throws ftp::UploadReadError when the file cannot be read to its end.
  std::int64_t Size() const { return size_; }
  ftp::UploadSource Source();
  // After the upload: crypt.dat holds what was sent. A crypt.dat that could not be written is
  // told (the file itself was sent).
  void Finish();
  // The user stopped the upload: the encryption ends now rather than make crypt.dat whole,
  // and crypt.dat goes, as after any file sent in part without one.
  void Abandon();

 private:
  std::size_t Read(char* buffer, std::size_t capacity);

  std::string path_;
  std::int64_t size_ = 0;
  struct Work;
  std::unique_ptr<Work> work_;
};

}  // namespace corvane::transfer

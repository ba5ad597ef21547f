// The encrypted upload and the decrypting download at the speed of the wire: the cipher runs
// on threads of its own while the component moves the bytes. A decrypting download decrypts
// the bytes as they arrive and writes only the decryption; an encrypted upload sends the
// encrypted transfer file as it is made. The results are those of the whole-file routines,
// byte for byte; the user sees the same steps, boxes and files.
//
// Which thread runs what
//
//   window's thread      the FTP window's handler: Prepare, Finish and the destructors; it
//                        waits beside the window (platform/core/beside_the_window.h) for the
//                        component's request and for the worker's Done, so the windows stay
//                        painted; it alone shows boxes.
//   component's thread   libcurl's callbacks (platform/ftpclient/curl_session.h): the
//                        download's Take and Written, the upload's Read.
//   worker               one per transfer: feeds the cipher (the download: buffers taken from
//                        the pipe; the upload: the plain file read into ReadBuffers), ends it,
//                        puts the result in place, then says Done.
//   cipher's threads     FileEncryption/FileDecryption (cipher/side_by_side.h): a crew of
//                        helpers enciphers a lent piece where it stands, and one hand-on
//                        thread gives the results, in order, to the sink (the download's file,
//                        crypt.dat, or the upload's pipe) and gives each lent piece back.
//   crypt.dat's writer   upload only, where crypt.dat cannot be read back while it is written:
//                        the pipe's second reader, writing crypt.dat from memory.
//
// Who owns which buffer (ftp/byte_pipe.h)
//
//   download: the component's thread copies each piece into the pipe's current buffer (the
//     producer's alone); a full buffer is handed on to the worker, which lends it to the
//     decryption; the hand-on thread gives it back to the pipe (BytePipe::Give) once its
//     decryption is written, and it is free for the component again.
//   upload: the worker reads the plain file into ReadBuffers and lends each to the encryption,
//     whose hand-on thread runs the release that makes it readable into again. The encrypted
//     bytes go to crypt.dat, which the component's thread reads behind the writer; should
//     crypt.dat take no more (or not be readable back), they go through the pipe, each buffer
//     free again once the upload and crypt.dat's writer (each a reader) have given it back or
//     left.
//
// A lent buffer always comes back: the cipher runs its release once on every way out, and a
// reader that leaves (BytePipe::Leave) gives back all it holds; a stopped pipe ends every wait,
// so that a transfer that ends half way leaves no thread waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ftp/transfer.h"
#include "platform/ftpclient/nmftp.h"

namespace corvane::ftp {

// Given to the component's Download of one file. The file's first bytes decide: with the
// signature the setup of the chosen mode is loaded (a failure is told only by Finish, in its
// place after the download, and the file is written as it came) and a worker thread decrypts
// the rest as it arrives into the download's file, which then holds only the decryption:
// the encrypted stream never reaches the disk. Without the signature, or in a file shorter
// than it, the tap does nothing and the download is written as it came.
class DecryptingDownload : public ftpclient::DownloadTap {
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
  int writeError_ = 0;      // why the decryption could not be written (the system's number)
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
  // source throws ftpclient::UploadReadError when the file cannot be read to its end.
  std::int64_t Size() const { return size_; }
  ftpclient::UploadSource Source();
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

}  // namespace corvane::ftp

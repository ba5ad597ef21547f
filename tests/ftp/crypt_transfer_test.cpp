// The encrypted upload and the decrypting download with the cipher running during the
// transfer, against the whole-file routines they replace: the same bytes on the server, in
// crypt.dat and in the downloaded file, for a table of keys, modes, expansion choices and sizes
// around every buffer the work passes through. A real server on loopback; the real component.
#include "ftp/crypt_transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "cipher/cipher_setup.h"
#include "cipher/file_crypt.h"
#include "ftp/transfer.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/ftpclient/nmftp.h"
#include "system/records/key_records.h"
#include "system/records/record_file.h"
#include "system/records/text_alphabet.h"
#include "tests/ftp/key_set_fixture.h"
#include "tests/support/ftp_server.h"
#include "tests/support/host_file.h"
#include "tests/support/hostile_ftp_server.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/small_fs.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using ftp::CryptResult;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A parameter record whose triggers are all 1: every wheel moves at every step, the cipher's
// worst case. Appended to both parameter files; returns its record number.
std::string AddEveryWheelMovesRecord() {
  std::string number;
  for (std::string_view file : {drive::kK3Txt, drive::kK3Bin}) {
    auto first = records::ReadRecord(file, 1, records::ParameterRecord::kSize);
    EXPECT_TRUE(first);
    auto record = records::ParameterRecord::Decode(*first);
    record.Trigger.fill(1);
    auto bytes = drive::ReadWholeFile(file).value();
    const auto encoded = record.Encode();
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    EXPECT_TRUE(drive::WriteWholeFile(file, bytes));
    number = std::to_string(bytes.size() / records::ParameterRecord::kSize);
  }
  return number;
}

Bytes Pattern(std::size_t size, bool text, std::uint32_t seed) {
  Bytes out(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    // Text: the alphabet without its carriage return (line ends come below).
    out[i] = text ? records::kTextAlphabet[x % 93] : static_cast<std::uint8_t>(x);
  }
  if (text) {
    // Line ends of every kind, one of them across the pipe's and the reads' buffer boundary.
    for (std::size_t i = 40; i + 1 < size; i += 97) out[i] = '\n';
    for (std::size_t i = 71; i + 1 < size; i += 89) out[i] = '\r';
    for (std::size_t at : {kMiB - 1, std::size_t{4095}, std::size_t{255}})
      if (at + 1 < size) {
        out[at] = '\r';
        out[at + 1] = '\n';
      }
  }
  return out;
}

std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// The component logged in to a misbehaving server, with a short timeout.
void ConnectTo(ftpclient::TNMFTP& ftp, const test::HostileFtpServer& server) {
  ftp.Host = server.Address();
  ftp.Port = server.Port();
  ftp.UserID = "user";
  ftp.Password = "secret";
  ftp.TimeoutMs = 5000;
  ftp.Connect();
}

class CryptTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::MakeKeySet());
    for (const char* folder : {"c:\\out", "c:\\in", "c:\\seq"})
      std::filesystem::create_directories(drive.Host(folder));
    ftp.Host = server.Address();
    ftp.UserID = test::FtpServer::kUser;
    ftp.Password = test::FtpServer::kPassword;
    ftp.Connect();
  }

  test::TempDriveC drive;
  test::ScriptedAnswers user;
  test::FtpServer server;
  ftpclient::TNMFTP ftp;
};

struct Key {
  std::string wheelSet, scheme, parameters, shift;
};

// A key and a mode per test, so that the table runs side by side.
struct Road {
  int key;  // typical, a second wheel set with a large Shift, every wheel moving at every step
  bool text;
  bool large = false;  // only the files around the pipe's and the reads' buffers
};
void PrintTo(const Road& road, std::ostream* out) {
  *out << "key " << road.key << (road.text ? " Text" : " Binary") << (road.large ? " large" : "");
}

class CryptTransferRoads : public CryptTransfer, public ::testing::WithParamInterface<Road> {};

TEST_P(CryptTransferRoads, GiveTheWholeFileRoadsBytesForEveryExpansionAndSize) {
  const auto [k, text, large] = GetParam();
  const auto wheelSets = records::ReadWheelSetNames();
  ASSERT_EQ(wheelSets.size(), 2u);
  const Key key = k == 0   ? Key{wheelSets[0], "1", "1", "7"}
                  : k == 1 ? Key{wheelSets[1], "3", "2", "254"}
                           : Key{wheelSets[0], "2", AddEveryWheelMovesRecord(), "1"};
  const std::vector<std::size_t> small = {0, 1, 9, 10, 11, 255, 256, 257, 4095, 4096, 4097};
  const std::vector<std::size_t> around = {kMiB - 1, kMiB, kMiB + 1};
  int file = 0;
  for (bool expansion : {false, true}) {
    if (large && expansion) continue;
    ftp::FillCipherSettings({key.wheelSet, key.scheme, key.parameters, key.parameters, key.shift,
                             text ? "Text" : "Binary", expansion});
    // The pipe's and the reads' buffer boundaries once per mode; with expansion, a file
    // that runs through the expansion table more than once.
    std::vector<std::size_t> sizes = large ? around : small;
    if (k == 0 && expansion) sizes.push_back(45001);
    for (std::size_t size : sizes) {
      const std::string what = "key " + std::to_string(k) + (text ? " Text" : " Binary") +
                               (expansion ? " expansion " : " ") + std::to_string(size);
      SCOPED_TRACE(what);
      const std::string name = "f" + std::to_string(++file) + ".dat";
      const std::string local = "c:\\out\\" + name;
      const Bytes plain = Pattern(size, text, static_cast<std::uint32_t>(1000 * k + file));
      drive.Write(local, plain);

      // The whole-file road: crypt.dat, then its decryption in place.
      ASSERT_EQ(ftp::EncryptForUpload(local), CryptResult::Done);
      const Bytes encrypted = drive.Read(drive::kCryptDat);
      drive.Write("c:\\seq\\" + name, encrypted);
      ASSERT_EQ(ftp::DecryptDownload("c:\\seq\\" + name), CryptResult::Done);
      const Bytes decrypted = drive.Read("c:\\seq\\" + name);
      if (!text) {
        ASSERT_EQ(decrypted, plain);
      }
      drive.Write(drive::kCryptDat, std::string_view("not this file's"));

      // The road at the speed of the wire.
      {
        ftp::EncryptingUpload upload(local);
        ASSERT_EQ(upload.Prepare(), CryptResult::Done);
        EXPECT_EQ(upload.Size(), static_cast<std::int64_t>(encrypted.size()));
        ftp.Upload(upload.Source(), upload.Size(), name);
        upload.Finish();
      }
      ASSERT_EQ(test::ReadHostFile<Bytes>(server.Root() / name), encrypted);
      ASSERT_EQ(drive.Read(drive::kCryptDat), encrypted) << "crypt.dat holds what was sent";
      EXPECT_EQ(ftp.GetBytesSent(), static_cast<std::int64_t>(encrypted.size()));
      {
        ftp::DecryptingDownload decryption("c:\\in\\" + name);
        ftp.Download(name, "c:\\in\\" + name, &decryption);
        ASSERT_EQ(drive.Read("c:\\in\\" + name), decrypted) << "only the decryption is written";
        ASSERT_EQ(decryption.Finish(), CryptResult::Done);
      }
      ASSERT_EQ(drive.Read("c:\\in\\" + name), decrypted);
      ASSERT_TRUE(user.Boxes().empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(KeysAndModes, CryptTransferRoads,
                         ::testing::Values(Road{0, false}, Road{0, true}, Road{0, false, true},
                                           Road{0, true, true}, Road{1, false}, Road{1, true},
                                           Road{2, false}, Road{2, true}),
                         [](const ::testing::TestParamInfo<Road>& info) {
                           return "Key" + std::to_string(info.param.key) +
                                  (info.param.text ? "Text" : "Binary") +
                                  (info.param.large ? "Large" : "");
                         });

// The encryption does not wait for the wire: before the component has taken a byte, crypt.dat
// (under its temporary name, then its own) grows to the whole encrypted file, far more than
// the memory between the cipher and the upload holds; the upload then sends it as it is.
TEST_F(CryptTransfer, TheEncryptionRunsAheadOfTheWire) {
  ftp::FillCipherSettings(
      {records::ReadWheelSetNames().at(0), "1", "1", "1", "7", "Binary", false});
  const Bytes plain = Pattern(12 * kMiB + 5, false, 3);
  drive.Write("c:\\out\\ahead.dat", plain);
  drive.Write(drive::kCryptDat, std::string_view("the previous file's crypt.dat"));
  ftp::EncryptingUpload upload("c:\\out\\ahead.dat");
  ASSERT_EQ(upload.Prepare(), CryptResult::Done);
  const auto whole = static_cast<std::uintmax_t>(upload.Size());
  const std::filesystem::path ftpFolder = drive.Host("c:\\quorix\\ftp");
  auto written = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(ftpFolder))
      if (entry.is_regular_file() && entry.file_size() == whole) return true;
    return false;
  };
  // Only a bound against a hang: the verdict is the file, not the time.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!written() && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(written()) << "crypt.dat was not made ahead of the upload";
  ftp.Upload(upload.Source(), upload.Size(), "ahead.dat");
  upload.Finish();
  const Bytes sent = test::ReadHostFile<Bytes>(server.Root() / "ahead.dat");
  EXPECT_EQ(sent.size(), whole);
  EXPECT_TRUE(sent == drive.Read(drive::kCryptDat));
  EXPECT_TRUE(user.Boxes().empty());
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// A downloaded file, plain or decrypted, is the user's: a new one gets the mode the umask
// gives, a replaced one keeps its mode. The program's own working file stays the owner's.
TEST_F(CryptTransfer, DownloadsGetTheUsersModeAndReplacedFilesKeepTheirs) {
  ftp::FillCipherSettings(
      {records::ReadWheelSetNames().at(0), "1", "1", "1", "7", "Binary", false});
  drive.Write("c:\\out\\p.txt", std::string_view("plain text"));
  ftp.Upload("c:\\out\\p.txt", "p.txt");
  ftp::EncryptingUpload upload("c:\\out\\p.txt");
  ASSERT_EQ(upload.Prepare(), CryptResult::Done);
  ftp.Upload(upload.Source(), upload.Size(), "e.txt");
  upload.Finish();
  EXPECT_EQ(ModeOf(drive.Host(drive::kCryptDat)), 0600u);

  const mode_t before = ::umask(022);
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
    ::umask(mask);
    SCOPED_TRACE("umask " + std::to_string(mask));
    for (const bool encrypted : {false, true}) {
      const std::string remote = encrypted ? "e.txt" : "p.txt";
      for (const bool replaced : {false, true}) {
        const std::string local = "c:\\in\\" + remote;
        std::filesystem::remove(drive.Host(local));
        if (replaced) {
          drive.Write(local, std::string_view("old"));
          std::filesystem::permissions(drive.Host(local),
                                       static_cast<std::filesystem::perms>(0604));
        }
        ftp::DecryptingDownload decryption(local);
        ftp.Download(remote, local, &decryption);
        const mode_t wanted = replaced ? 0604 : (0666 & ~mask);
        EXPECT_EQ(ModeOf(drive.Host(local)), wanted) << remote << " downloaded";
        if (encrypted) {
          ASSERT_EQ(decryption.Finish(), CryptResult::Done);
          EXPECT_EQ(drive.ReadText(local), "plain text");
          EXPECT_EQ(ModeOf(drive.Host(local)), wanted) << remote << " decrypted";
        }
      }
    }
  }
  ::umask(before);
}

// The download's file is made by the drive layer's writer: a short temporary of its own, so
// a name of the longest length a folder allows comes down, plain and decrypted; a failure
// names the file as the program names it.
TEST_F(CryptTransfer, ANameOf255BytesComesDownAndAFailureNamesTheDrivePath) {
  ftp::FillCipherSettings({records::ReadWheelSetNames().at(0), "1", "1", "1", "7", "Text", true});
  // 84 letters of two bytes and 87 of one: 255 bytes.
  std::string longName;
  for (int i = 0; i < 84; ++i) longName += "\xc3\xa9";
  longName += std::string(87, 'n');
  ASSERT_EQ(longName.size(), 255u);
  drive.Write("c:\\out\\" + longName, std::string_view("line\r\n"));
  ftp.Upload("c:\\out\\" + longName, longName);
  ftp.Download(longName, "c:\\in\\" + longName);
  EXPECT_EQ(drive.ReadText("c:\\in\\" + longName), "line\r\n");

  ftp::EncryptingUpload upload("c:\\out\\" + longName);
  ASSERT_EQ(upload.Prepare(), CryptResult::Done);
  ftp.Upload(upload.Source(), upload.Size(), "x" + longName.substr(1));
  upload.Finish();
  {
    ftp::DecryptingDownload decryption("c:\\seq\\" + longName);
    ftp.Download("x" + longName.substr(1), "c:\\seq\\" + longName, &decryption);
    EXPECT_EQ(decryption.Finish(), CryptResult::Done);
  }
  EXPECT_EQ(drive.ReadText("c:\\seq\\" + longName), "line\r\n");
  for (const auto& folder : {"c:\\in", "c:\\seq"})
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive.Host(folder)),
                            std::filesystem::directory_iterator{}),
              1)
        << "no temporary left in " << folder;

  try {
    ftp.Download(longName, "c:\\missing\\" + longName);
    ADD_FAILURE() << "a download into a missing folder succeeded";
  } catch (const ftpclient::FtpError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot write c:\\missing\\" + longName + ": the folder does not exist.");
  }
}

// Only the decryption reaches the download folder: with expansion the encrypted stream is
// many times the plain file, yet a disk with room for the plain file and a little more takes
// the download. On a disk without room for the plain file the file that stood there stays,
// nothing else is left, the connection is kept and the user is told as the whole-file
// routine tells it.
TEST_F(CryptTransfer, ADecryptingDownloadWritesOnlyTheDecryption) {
  ftp::FillCipherSettings({records::ReadWheelSetNames().at(0), "1", "1", "1", "7", "Binary", true});
  const Bytes plain = Pattern(256 * 1024, false, 21);
  drive.Write("c:\\out\\big.dat", plain);
  {
    ftp::EncryptingUpload upload("c:\\out\\big.dat");
    ASSERT_EQ(upload.Prepare(), CryptResult::Done);
    ASSERT_GT(upload.Size(), static_cast<std::int64_t>(10 * plain.size()));
    ftp.Upload(upload.Source(), upload.Size(), "big.dat");
    upload.Finish();
  }
  const std::string local = "c:\\in\\big.dat";
  const struct {
    const char* disk;
    bool fits;
  } cases[] = {{"300k", true}, {"128k", false}};
  for (const auto& [size, fits] : cases) {
    SCOPED_TRACE(std::string("a disk of ") + size);
    MOUNT_OR_SKIP(disk, drive.Host("c:\\in"), size);
    drive.Write(local, std::string_view("the old file"));
    const std::size_t boxes = user.Boxes().size();
    ftp::DecryptingDownload decryption(local);
    ftp.Download("big.dat", local, &decryption);
    EXPECT_EQ(disk.Names(), (std::vector<std::string>{"big.dat"})) << "nothing left behind";
    if (fits) {
      EXPECT_EQ(decryption.Finish(), CryptResult::Done);
      EXPECT_TRUE(drive.Read(local) == plain);
      EXPECT_EQ(user.Boxes().size(), boxes);
    } else {
      EXPECT_EQ(drive.ReadText(local), "the old file");
      user.Ok("File Error");
      EXPECT_EQ(decryption.Finish(), CryptResult::FileFailed);
      ASSERT_EQ(user.Boxes().size(), boxes + 1);
      EXPECT_EQ(user.Boxes().back().text,
                "The decrypted file could not replace " + local + ": no space left on the disk.");
      EXPECT_EQ(drive.ReadText(local), "the old file");
    }
  }
  EXPECT_TRUE(ftp.Connected());
}

// A decrypting download cut off half way, or shorter than announced, leaves the file that
// stood there and nothing else.
TEST(CryptTransferFailure, ACutDecryptingDownloadKeepsTheOldFileAndLeavesNothing) {
  test::TempDriveC drive;
  test::ScriptedAnswers user;
  ASSERT_TRUE(test::MakeKeySet());
  std::filesystem::create_directories(drive.Host("c:\\out"));
  std::filesystem::create_directories(drive.Host("c:\\in"));
  ftp::FillCipherSettings(
      {records::ReadWheelSetNames().at(0), "1", "1", "1", "7", "Binary", false});
  drive.Write("c:\\out\\big.dat", Pattern(3 * kMiB, false, 5));
  ASSERT_EQ(ftp::EncryptForUpload("c:\\out\\big.dat"), CryptResult::Done);
  const Bytes encrypted = drive.Read(drive::kCryptDat);
  const std::string local = "c:\\in\\big.dat";
  for (const char* scenario : {"reset", "short"}) {
    SCOPED_TRACE(scenario);
    test::HostileFtpServer server(scenario);
    server.Put("big.dat", std::string(encrypted.begin(), encrypted.end()));
    ftpclient::TNMFTP ftp;
    ConnectTo(ftp, server);
    drive.Write(local, std::string_view("the old file"));
    ftp::DecryptingDownload decryption(local);
    EXPECT_THROW(ftp.Download("big.dat", local, &decryption), ftpclient::FtpError);
    EXPECT_EQ(drive.ReadText(local), "the old file");
    EXPECT_EQ(Names(drive.Host("c:\\in")), std::set<std::string>{"big.dat"});
  }
  EXPECT_TRUE(user.Boxes().empty());
}

// The tap's decision on the first bytes, whatever pieces they come in (the component writes
// what the tap does not take): a file with the signature, in any letter case, becomes its
// decryption alone; one without it, or shorter than it, is written as it came.
TEST_F(CryptTransfer, TheFirstBytesDecideInPiecesOfAnySize) {
  ftp::FillCipherSettings({records::ReadWheelSetNames().at(0), "1", "1", "1", "7", "Text", false});
  drive.Write("c:\\out\\a.txt", std::string_view("abc"));
  ASSERT_EQ(ftp::EncryptForUpload("c:\\out\\a.txt"), CryptResult::Done);
  std::string signedLower = drive.ReadText(drive::kCryptDat);
  for (std::size_t i = 0; i < cipher::kCryptSignature.size(); ++i)
    signedLower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(signedLower[i])));
  const struct {
    std::string content, written;
  } files[] = {
      {signedLower, "abc"},
      {"no signature here", "no signature here"},
      {"RVKQM27XH", "RVKQM27XH"},
      {"RVKQM", "RVKQM"},
      {"", ""},
  };
  for (const auto& [content, wanted] : files) {
    for (std::size_t piece : {1, 4, 9, 10, 11, 64}) {
      SCOPED_TRACE(content + " in pieces of " + std::to_string(piece));
      const std::string local = "c:\\in\\f.txt";
      {
        drive::WholeFileWriter part(local, /*durable=*/false);
        ASSERT_TRUE(part);
        ftp::DecryptingDownload decryption(local);
        bool taken = false;
        for (std::size_t at = 0; at < content.size(); at += piece) {
          const std::string_view bytes = std::string_view(content).substr(at, piece);
          if (decryption.Take(bytes.data(), bytes.size(), part.Out())) {
            taken = true;
          } else {
            ASSERT_FALSE(taken);
            ASSERT_TRUE(part.Out().WriteAt(
                static_cast<std::int64_t>(at),
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size())));
          }
        }
        ASSERT_TRUE(!taken || decryption.Written());
        ASSERT_TRUE(part.Commit());
        EXPECT_EQ(decryption.Finish(), CryptResult::Done);
      }
      EXPECT_EQ(drive.ReadText(local), wanted);
    }
  }
  EXPECT_TRUE(user.Boxes().empty());
}

// An upload that fails midway still leaves crypt.dat holding this file's encryption whole,
// as it would stand had the file been encrypted before the upload: never the previous file's
// crypt.dat claiming to be this one. The file is larger than the work the encryption may do
// ahead of the upload, so the failure comes in the middle of it.
TEST(CryptTransferFailure, AnUploadThatFailsMidwayLeavesCryptDatHoldingThisFileWhole) {
  test::TempDriveC drive;
  test::ScriptedAnswers user;
  ASSERT_TRUE(test::MakeKeySet());
  std::filesystem::create_directories(drive.Host("c:\\out"));
  const std::string local = "c:\\out\\big.dat";
  // Refused before any byte is sent, and cut off after some.
  const struct {
    const char* scenario;
    bool text;
  } cases[] = {{"stor-550", true}, {"stor-cut-426", false}};
  for (const auto& [scenario, text] : cases) {
    SCOPED_TRACE(std::string(scenario) + (text ? " Text" : " Binary"));
    ftp::FillCipherSettings(
        {records::ReadWheelSetNames().at(0), "1", "1", "1", "7", text ? "Text" : "Binary", false});
    drive.Write(local, Pattern(8 * kMiB + 3, text, text ? 7u : 8u));
    ASSERT_EQ(ftp::EncryptForUpload(local), CryptResult::Done);
    const Bytes whole = drive.Read(drive::kCryptDat);
    drive.Write(drive::kCryptDat, std::string_view("the previous file's crypt.dat"));

    test::HostileFtpServer server(scenario);
    ftpclient::TNMFTP ftp;
    ConnectTo(ftp, server);
    {
      ftp::EncryptingUpload upload(local);
      ASSERT_EQ(upload.Prepare(), CryptResult::Done);
      EXPECT_THROW(ftp.Upload(upload.Source(), upload.Size(), "big.dat"), ftpclient::FtpError);
    }
    EXPECT_TRUE(drive.Read(drive::kCryptDat) == whole) << "crypt.dat holds this file whole";
    EXPECT_TRUE(user.Boxes().empty());
  }
}

// When crypt.dat cannot be made (the disk fills while the file is sent), the file is still
// sent whole and the user is told; the previous file's crypt.dat does not stay behind
// claiming to be this one's.
TEST(CryptTransferFailure, ACryptDatThatCannotBeWrittenIsToldAndThePreviousOneGoes) {
  test::TempDriveC drive;
  test::ScriptedAnswers user;
  // The ftp folder, the key set's folder within it, on a small disk of its own.
  ASSERT_TRUE(test::MakeKeySet());
  const std::filesystem::path ftpFolder = drive.Host("c:\\quorix\\ftp");
  const std::filesystem::path keys = drive.Host("c:\\keys");
  std::filesystem::copy(ftpFolder, keys, std::filesystem::copy_options::recursive);
  test::SmallFileSystem small(ftpFolder, "2m");
  ASSERT_TRUE(small.Mounted()) << small.Reason();
  std::filesystem::copy(keys, ftpFolder, std::filesystem::copy_options::recursive);
  test::FtpServer server;
  ftpclient::TNMFTP ftp;
  ftp.Host = server.Address();
  ftp.UserID = test::FtpServer::kUser;
  ftp.Password = test::FtpServer::kPassword;
  ftp.Connect();
  std::filesystem::create_directories(drive.Host("c:\\out"));
  ftp::FillCipherSettings(
      {records::ReadWheelSetNames().at(0), "1", "1", "1", "7", "Binary", false});
  const Bytes plain = Pattern(6 * kMiB, false, 11);
  drive.Write("c:\\out\\big.dat", plain);
  const std::set<std::string> before = Names(ftpFolder);
  drive.Write(drive::kCryptDat, std::string_view("the previous file's crypt.dat"));
  user.Ok("File Error");
  {
    ftp::EncryptingUpload upload("c:\\out\\big.dat");
    ASSERT_EQ(upload.Prepare(), CryptResult::Done);
    ftp.Upload(upload.Source(), upload.Size(), "big.dat");
    upload.Finish();
  }
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text, "The file " + std::string(drive::kCryptDat) +
                                      " could not be written: no space left on the disk.");
  // What was sent is the file's encryption, byte for byte, through crypt.dat and then memory.
  const Bytes sent = test::ReadHostFile<Bytes>(server.Root() / "big.dat");
  ASSERT_TRUE(cipher::LoadBinarySetup(cipher::BinaryEngine));
  Bytes expected;
  {
    cipher::FileEncryption encryption(false, [&](std::span<const std::uint8_t> bytes) {
      expected.insert(expected.end(), bytes.begin(), bytes.end());
      return true;
    });
    ASSERT_TRUE(encryption.Put(std::span<const std::uint8_t>(plain)));
    ASSERT_TRUE(encryption.End());
  }
  ASSERT_EQ(sent.size(), plain.size() + cipher::kCryptSignature.size());
  EXPECT_TRUE(sent == expected);
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].caption, "File Error");
  EXPECT_FALSE(drive.Exists(drive::kCryptDat));
  EXPECT_EQ(Names(ftpFolder), before) << "no temporary left";
}

}  // namespace
}  // namespace corvane

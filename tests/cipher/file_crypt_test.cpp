// Whole files through the encrypted transfer file and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "cipher/cipher_setup.h"
#include "cipher/expansion.h"
#include "cipher/file_crypt.h"
#include "cipher/wheel_engine.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/records/text_alphabet.h"
#include "tests/cipher/key_fixture.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/small_fs.h"
#include "tests/support/temp_drive.h"

namespace corvane::cipher_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kPlain = "c:\\quorix\\ftp\\letter.txt";
constexpr std::string_view kDownload = "c:\\quorix\\ftp\\download.txt";

Bytes B(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

Bytes Read(std::string_view path) {
  return drive::ReadWholeFile(path).value_or(Bytes{});
}

// Encrypts `plain` as the FTP window does (setup, then the routine) and returns crypt.dat.
Bytes Encrypt(bool text, const Bytes& plain) {
  WriteOrThrow(kPlain, plain);
  EXPECT_TRUE(LoadSetupOf(text));
  EXPECT_TRUE(
      cipher::Tell(text ? cipher::EncryptTextFile(kPlain) : cipher::EncryptBinaryFile(kPlain)));
  return Read(drive::kCryptDat);
}

// Decrypts an encrypted transfer file downloaded as `download` and returns what replaced it.
Bytes Decrypt(bool text, const Bytes& encrypted, std::string_view download = kDownload) {
  WriteOrThrow(download, encrypted);
  const auto cryptDat = drive::ReadWholeFile(drive::kCryptDat);
  EXPECT_TRUE(LoadSetupOf(text));
  EXPECT_TRUE(
      cipher::Tell(text ? cipher::DecryptTextFile(download) : cipher::DecryptBinaryFile(download)));
  EXPECT_EQ(drive::ReadWholeFile(drive::kCryptDat), cryptDat) << "the upload's crypt.dat stays";
  return Read(download);
}

// Stream length for `symbols` plain symbols under the current table.
std::size_t StreamBytes(std::size_t symbols) {
  std::size_t n = 10;
  for (std::size_t p = 0; p < symbols; ++p) n += 1 + cipher::ExpansionTable[p % 20000];
  return n;
}

Bytes TextPlain(std::size_t bytes, std::uint64_t seed) {
  Generator g(seed);
  Bytes out;
  while (out.size() < bytes) {
    if (g.Uniform(0, 30) == 0) {
      out.push_back('\r');
      out.push_back('\n');
    } else {
      std::uint8_t c = records::kTextAlphabet[g.Uniform(0, 92)];  // not the carriage return
      out.push_back(c);
    }
  }
  return out;
}

class CipherFileTest : public ::testing::Test {
 protected:
  void Use(bool expansion, const std::string& shift = "7", std::uint64_t seed = 11) {
    set_ = MakeKeySet(seed, 2, 2);
    set_.Write();
    ChooseFirstRecords(set_, shift, expansion);
  }
  test::TempDriveC drive_;
  test::ScriptedAnswers user_;
  KeySet set_;
};

TEST_F(CipherFileTest, RoundTripsInEveryModeWithAndWithoutExpansion) {
  for (bool expansion : {false, true}) {
    Use(expansion);
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64},
                             std::size_t{65}, std::size_t{20001}, std::size_t{45000}}) {
      const std::string what = std::to_string(size) + (expansion ? " expansion" : "");
      // Binary: every byte value.
      Generator g(size);
      const Bytes binary = g.Bytes(size);
      const Bytes encrypted = Encrypt(false, binary);
      ASSERT_EQ(encrypted.size(), StreamBytes(size)) << what;
      ASSERT_TRUE(std::equal(cipher::kCryptSignature.begin(), cipher::kCryptSignature.end(),
                             encrypted.begin()))
          << what;
      if (size > 100 && !expansion) {
        EXPECT_NE(Bytes(encrypted.begin() + 10, encrypted.end()), binary) << what;
      }
      ASSERT_EQ(Decrypt(false, encrypted), binary) << what;
      // Text: the alphabet with carriage return and line feed line ends.
      const Bytes text = TextPlain(size, size + 1);
      const Bytes textEncrypted = Encrypt(true, text);
      for (std::size_t i = 10; i < textEncrypted.size(); ++i)
        ASSERT_TRUE(records::InTextAlphabet(textEncrypted[i])) << what << " byte " << i;
      ASSERT_EQ(Decrypt(true, textEncrypted), text) << what;
    }
  }
}

// What a routine leaves in the engine and the expansion index, for comparing two runs.
struct EngineAfter {
  std::array<std::int32_t, cipher::kMaxWheels> counters, offsets;
  std::uint8_t symbol;
  std::int32_t expansionIndex;
  bool operator==(const EngineAfter&) const = default;
};
EngineAfter After(bool text) {
  const cipher::WheelEngine& e = text ? cipher::TextEngine : cipher::BinaryEngine;
  return {e.StepCounters, e.Offsets, e.CurrentSymbol, cipher::ExpansionIndex};
}

// Piece sizes: all ones, small, or up to a large size, from a seed.
std::vector<std::size_t> Pieces(std::size_t total, int kind) {
  Generator g(static_cast<std::uint64_t>(kind) * 977 + total);
  std::vector<std::size_t> out;
  for (std::size_t at = 0; at < total;) {
    std::size_t n = kind == 0 ? 1 : static_cast<std::size_t>(g.Uniform(0, kind == 1 ? 13 : 70000));
    n = std::min(n, total - at);
    out.push_back(n);
    at += n;
  }
  return out;
}

// The stream forms, fed in pieces of any size (single bytes, pieces that part a carriage
// return from its line feed or cut the signature), give the whole-file routines' bytes and
// leave the engine where they leave it; the encrypted size is known ahead.
TEST_F(CipherFileTest, PiecesOfAnySizeGiveTheWholeFileResults) {
  for (bool expansion : {false, true}) {
    Use(expansion);
    for (bool text : {false, true})
      for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{300},
                               std::size_t{20001}, std::size_t{70000}, std::size_t{300001}}) {
        // A piece this long is parted between threads by the whole-file routine; small pieces
        // are enciphered in one run each: the two must agree.
        if (size > 70000 && expansion) continue;
        const std::string what =
            std::to_string(size) + (text ? " text" : " binary") + (expansion ? " expansion" : "");
        Generator g(size);
        const Bytes plain = text ? TextPlain(size, size + 5) : g.Bytes(size);
        const Bytes whole = Encrypt(text, plain);
        const EngineAfter encrypted = After(text);
        const Bytes back = Decrypt(text, whole);
        const EngineAfter decrypted = After(text);
        for (int kind : {0, 1, 2}) {
          if (kind == 0 && size > 20001) continue;
          SCOPED_TRACE(what + " pieces " + std::to_string(kind));
          ASSERT_TRUE(LoadSetupOf(text));
          cipher::TextSymbolCount count(text ? cipher::TextEngine : cipher::BinaryEngine);
          Bytes out;
          cipher::FileEncryption encryption(text, [&](std::span<const std::uint8_t> bytes) {
            out.insert(out.end(), bytes.begin(), bytes.end());
            return true;
          });
          ASSERT_TRUE(encryption.Started());
          std::size_t at = 0;
          for (std::size_t n : Pieces(plain.size(), kind)) {
            const std::span<const std::uint8_t> piece(plain.data() + at, n);
            count.Put(piece);
            ASSERT_TRUE(encryption.Put(piece));
            at += n;
          }
          ASSERT_TRUE(encryption.End());
          EXPECT_EQ(out, whole);
          EXPECT_TRUE(After(text) == encrypted);
          EXPECT_EQ(cipher::EncryptedSize(text ? count.Symbols() : size), whole.size());

          ASSERT_TRUE(LoadSetupOf(text));
          out.clear();
          cipher::FileDecryption decryption(text, [&](std::span<const std::uint8_t> bytes) {
            out.insert(out.end(), bytes.begin(), bytes.end());
            return true;
          });
          Bytes work = whole;
          at = 0;
          for (std::size_t n : Pieces(work.size(), kind)) {
            ASSERT_TRUE(decryption.Put(std::span<std::uint8_t>(work.data() + at, n)));
            at += n;
          }
          ASSERT_TRUE(decryption.End());
          EXPECT_EQ(out, back);
          EXPECT_TRUE(After(text) == decrypted);
        }
      }
  }
}

// A sink that refuses ends the work: the rest is not made, and End says so.
TEST_F(CipherFileTest, ARefusingSinkEndsTheStream) {
  Use(false);
  // A short stream is enciphered where it is handed in, a long one by the cipher's threads.
  for (const std::size_t size : {std::size_t{1000}, std::size_t{3} << 20}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(LoadSetupOf(false));
    int calls = 0;
    cipher::FileEncryption encryption(false, [&](std::span<const std::uint8_t>) {
      return ++calls < 2;  // the signature goes, nothing after it
    });
    const Bytes plain(size, 0x41);
    EXPECT_FALSE(encryption.Put(std::span<const std::uint8_t>(plain)));
    EXPECT_FALSE(encryption.Put(std::span<const std::uint8_t>(plain)));
    EXPECT_FALSE(encryption.End());
    EXPECT_EQ(calls, 2);
  }
  // Lent pieces come back all the same, once each: after a refusal (a download whose result
  // cannot be written goes on, its buffers given back), and from a run dropped before its end
  // with pieces still in flight. Two buffers are lent in turn, each only once it is back.
  const Bytes encrypted = Encrypt(false, Generator(6 << 20).Bytes(6 << 20));
  constexpr std::size_t kPiece = 1 << 20;
  for (const int refuseAt : {1, 4, 1000}) {
    SCOPED_TRACE(refuseAt);
    ASSERT_TRUE(LoadSetupOf(false));
    std::vector<Bytes> buffers(2, Bytes(kPiece));
    std::mutex mutex;
    std::condition_variable back;
    std::vector<bool> out(2, false);
    int calls = 0, lent = 0, givenBack = 0;
    {
      cipher::FileDecryption decryption(
          false, [&](std::span<const std::uint8_t>) { return ++calls < refuseAt; });
      for (std::size_t at = 0; at < encrypted.size(); at += kPiece) {
        const std::size_t slot = lent % 2, n = std::min(kPiece, encrypted.size() - at);
        {
          std::unique_lock lock(mutex);
          // Only a fault keeps it away: the bound ends the test instead of hanging it.
          ASSERT_TRUE(back.wait_for(lock, std::chrono::minutes(1), [&] { return !out[slot]; }))
              << "a lent piece never came back";
          out[slot] = true;
        }
        std::copy_n(encrypted.begin() + static_cast<std::ptrdiff_t>(at), n, buffers[slot].begin());
        ++lent;
        decryption.Lend(std::span<std::uint8_t>(buffers[slot].data(), n), [&, slot] {
          std::lock_guard lock(mutex);
          out[slot] = false;
          ++givenBack;
          back.notify_all();
        });
      }
      if (refuseAt < 1000) {
        EXPECT_FALSE(decryption.End());
      }
    }
    EXPECT_EQ(givenBack, lent);
  }
  // Without a setup nothing starts, and a lent piece comes back at once.
  cipher::FileDecryption without(false, [](std::span<const std::uint8_t>) { return true; });
  EXPECT_FALSE(without.Started());
  Bytes piece(10);
  bool back = false;
  EXPECT_FALSE(without.Lend(std::span<std::uint8_t>(piece), [&] { back = true; }));
  EXPECT_TRUE(back);
}

TEST_F(CipherFileTest, PlainSymbol20001TakesTheFillersOfSymbol1) {
  Use(true);
  ASSERT_TRUE(LoadSetupOf(false));
  const std::int32_t first = cipher::ExpansionTable[0];
  ASSERT_NE(first, cipher::ExpansionTable[19999]);
  const Bytes plain(20001, 0x41);
  const std::size_t before = StreamBytes(20000);
  const Bytes encrypted = Encrypt(false, plain);
  ASSERT_EQ(encrypted.size(), before + 1 + static_cast<std::size_t>(first));
  EXPECT_EQ(cipher::ExpansionIndex, 1);
  // Decryption ends exactly at the file's end, also when it ends inside the fillers.
  EXPECT_EQ(Decrypt(false, encrypted), plain);
  Bytes cut(encrypted.begin(), encrypted.end() - 1);
  EXPECT_EQ(Decrypt(false, cut), plain);
}

TEST_F(CipherFileTest, TextLineEnds) {
  Use(false);
  struct Case {
    std::string plain;
    std::size_t symbols;
    std::string decrypted;
  };
  const std::vector<Case> cases{
      {"AB\r\nC\r\n", 5, "AB\r\nC\r\n"},
      {"AB\r\nC", 4, "AB\r\nC"},
      {"one\ntwo\rthree\r\r\n", 15, "one\r\ntwo\r\nthree\r\n\r\n"},
      {std::string(3000, 'x') + "\r\n" + std::string(5000, 'y'), 8001,
       std::string(3000, 'x') + "\r\n" + std::string(5000, 'y')},
  };
  for (const auto& c : cases) {
    const Bytes encrypted = Encrypt(true, B(c.plain));
    EXPECT_EQ(encrypted.size(), 10 + c.symbols) << c.plain.substr(0, 20);
    EXPECT_EQ(Decrypt(true, encrypted), B(c.decrypted)) << c.plain.substr(0, 20);
  }
}

TEST_F(CipherFileTest, DroppedCharactersAreReportedAfterTheFileIsWritten) {
  Use(false);
  std::string plain = "a\tb";
  plain += static_cast<char>(188);
  plain += "_c\t_";
  plain += std::string{'\0', '\x1a', static_cast<char>(255), '`', '\x7f', '\x01', '_', 'd'};
  user_.Ok("Errors Detected");
  const Bytes encrypted = Encrypt(true, B(plain));
  ASSERT_EQ(user_.Boxes().size(), 1u);
  const auto& box = user_.Boxes()[0];
  EXPECT_EQ(box.flags, 0);
  EXPECT_EQ(box.text,
            "Errors were detected.  Be sure to check the file for characters not supported in "
            "Text mode.  Those characters in error will not be decrypted and will be missing from "
            "the decrypted file. The Errors found were:\n"
            ". # errors 2 / Tab Key Invalid     \n"
            ". # errors 1 / Invalid Character   \n"
            "_ # errors 3 / Not in Character Set\n"
            "` # errors 1 / Not in Character Set\n"
            "\x7f # errors 1 / Not in Character Set\n"
            ". # errors 1 / Invalid Character   \n");
  // The stream carries a, b, c, d only, as the file without the dropped bytes would.
  EXPECT_EQ(encrypted, Encrypt(true, B("abcd")));
  EXPECT_EQ(Decrypt(true, encrypted), B("abcd"));
}

TEST_F(CipherFileTest, ShiftsThatLeaveTheWheelsInPlace) {
  const Bytes text =
      B("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\r\nthe same line\r\nthe same line\r\n");
  Use(false, "0");
  const Bytes still = Encrypt(true, text);
  // Shift 0: no wheel ever moves, so equal plain symbols give equal cipher symbols.
  for (std::size_t i = 11; i < 50; ++i) EXPECT_EQ(still[i], still[10]) << i;
  for (const std::string shift : {"94", "188", "-3"}) {
    ChooseFirstRecords(set_, shift, false);
    EXPECT_EQ(Encrypt(true, text), still) << "Shift " << shift;
  }
  ChooseFirstRecords(set_, "1", false);
  const Bytes moving = Encrypt(true, text);
  EXPECT_NE(moving, still);
  // Binary: no Shift from 1 to 254 brings a wheel back.
  Generator g(3);
  const Bytes binary(300, 0x55);
  ChooseFirstRecords(set_, "0", false);
  const Bytes binaryStill = Encrypt(false, binary);
  for (int shift : {1, 2, 128, 254}) {
    ChooseFirstRecords(set_, std::to_string(shift), false);
    EXPECT_NE(Encrypt(false, binary), binaryStill) << shift;
  }
}

TEST_F(CipherFileTest, WheelCount25ActsAs20) {
  Use(true);
  const Bytes text = TextPlain(2000, 5);
  Generator g(8);
  const Bytes binary = g.Bytes(2000);
  const Bytes text20 = Encrypt(true, text);
  const Bytes binary20 = Encrypt(false, binary);
  set_.schemes[0].WheelCount = 25;
  set_.Write();
  EXPECT_EQ(Encrypt(true, text), text20);
  EXPECT_EQ(Encrypt(false, binary), binary20);
  EXPECT_EQ(Decrypt(false, binary20), binary);
}

TEST_F(CipherFileTest, OtherKeyComponentsGiveWrongContentWithoutAnError) {
  Use(false);
  Generator g(9);
  const Bytes binary = g.Bytes(5000);
  const Bytes encrypted = Encrypt(false, binary);
  cipher::CipherSettings.SchemeNumber = "2";
  const Bytes wrong = Decrypt(false, encrypted);
  EXPECT_EQ(wrong.size(), binary.size());
  EXPECT_NE(wrong, binary);
}

// A later file of a batch that cannot be read leaves the previous file's crypt.dat, the one
// that was uploaded, as it was.
TEST_F(CipherFileTest, AFailedEncryptionKeepsThePreviousCryptDat) {
  Use(false);
  for (bool text : {true, false}) {
    const Bytes previous = Encrypt(text, B("the file sent before"));
    const auto before = Names(drive::kFtpFolder);
    ASSERT_EQ(previous.size(), 30u);
    user_.Ok("File Error");
    ASSERT_TRUE(LoadSetupOf(text));
    EXPECT_FALSE(cipher::Tell(text ? cipher::EncryptTextFile("c:\\quorix\\ftp\\missing.txt")
                                   : cipher::EncryptBinaryFile("c:\\quorix\\ftp\\missing.txt")));
    EXPECT_EQ(Read(drive::kCryptDat), previous);
    EXPECT_NE(user_.Boxes().back().text.find("missing.txt"), std::string::npos);
    EXPECT_EQ(Names(drive::kFtpFolder), before);
  }
}

// A download folder on another file system (a USB stick, a tmpfs, a share): the plain result
// is built there and replaces the download, leaving nothing else behind.
TEST_F(CipherFileTest, ADownloadOnAnotherFileSystemIsDecryptedInPlace) {
  Use(true);
  MOUNT_OR_SKIP(stick, drive_.Host("C:\\usb"), "1m");
  Generator g(5);
  const Bytes binary = g.Bytes(5000);
  const Bytes text = TextPlain(3000, 6);
  const std::string download = "C:\\usb\\report.dat";
  EXPECT_EQ(Decrypt(false, Encrypt(false, binary), download), binary);
  EXPECT_EQ(Decrypt(true, Encrypt(true, text), download), text);
  EXPECT_EQ(stick.Names(), std::vector<std::string>{"report.dat"});
  // A download whose name has the longest length a folder allows is replaced as well.
  const std::string longName(255, 'n');
  EXPECT_EQ(Decrypt(false, Encrypt(false, binary), "C:\\usb\\" + longName), binary);
  EXPECT_EQ(stick.Names(), (std::vector<std::string>{longName, "report.dat"}));
}

TEST_F(CipherFileTest, AResultThatCannotBeWrittenLeavesItsTargetAsItWas) {
  Use(false);
  Generator g(4);
  const Bytes plain = g.Bytes(20000);
  const Bytes encrypted = Encrypt(false, plain);
  MOUNT_OR_SKIP(stick, drive_.Host("C:\\usb"), "64k");
  const std::string download = "C:\\usb\\report.dat";
  WriteOrThrow(download, encrypted);
  stick.Fill();
  for (bool text : {true, false}) {
    user_.Ok("File Error");
    ASSERT_TRUE(LoadSetupOf(text));
    EXPECT_FALSE(cipher::Tell(text ? cipher::DecryptTextFile(download)
                                   : cipher::DecryptBinaryFile(download)));
    EXPECT_EQ(Read(download), encrypted);
    EXPECT_EQ(stick.Names(), std::vector<std::string>{"report.dat"});
    EXPECT_EQ(user_.Boxes().back().text,
              "The decrypted file could not replace " + download + ": no space left on the disk.");
  }
  // crypt.dat cannot be replaced while a folder stands in its place.
  ASSERT_TRUE(drive::RemoveFile(drive::kCryptDat));
  ASSERT_TRUE(drive::MakeFolder(drive::kCryptDat));
  const auto before = Names(drive::kFtpFolder);
  for (bool text : {true, false}) {
    user_.Ok("File Error");
    ASSERT_TRUE(LoadSetupOf(text));
    EXPECT_FALSE(
        cipher::Tell(text ? cipher::EncryptTextFile(kPlain) : cipher::EncryptBinaryFile(kPlain)));
    EXPECT_TRUE(drive::IsFolder(drive::kCryptDat));
  }
  EXPECT_EQ(Names(drive::kFtpFolder), before);
  std::filesystem::remove(drive::HostPath(drive::kCryptDat));
  // A download that cannot be read is reported too.
  user_.Ok("File Error");
  ASSERT_TRUE(LoadSetupOf(false));
  EXPECT_FALSE(cipher::Tell(cipher::DecryptBinaryFile("c:\\quorix\\ftp\\gone.dat")));
}

// A routine runs only on a fresh successful setup of its mode: never after a failed one, nor
// a second time on wheels that the first file turned.
TEST_F(CipherFileTest, NoFileRunsWithoutItsOwnSuccessfulSetup) {
  Use(false);
  const Bytes encrypted = Encrypt(false, B("first file"));
  Bytes download = encrypted;
  WriteOrThrow(kDownload, download);
  EXPECT_FALSE(cipher::Tell(cipher::EncryptBinaryFile(kPlain)))
      << "the setup was used by the first file";
  EXPECT_FALSE(cipher::Tell(cipher::DecryptBinaryFile(kDownload)));
  ASSERT_TRUE(LoadSetupOf(true));
  EXPECT_FALSE(cipher::Tell(cipher::EncryptBinaryFile(kPlain)))
      << "a text setup does not serve binary files";
  user_.Ok("Bad Setup");
  cipher::CipherSettings.SchemeNumber = "0";
  EXPECT_FALSE(LoadSetupOf(false));
  EXPECT_FALSE(cipher::Tell(cipher::DecryptBinaryFile(kDownload)));
  EXPECT_EQ(Read(drive::kCryptDat), encrypted) << "crypt.dat untouched";
  EXPECT_EQ(Read(kDownload), download) << "the downloaded file untouched";
}

TEST_F(CipherFileTest, DecryptingCryptDatItselfIsRefusedWithoutLosingIt) {
  Use(false);
  const Bytes encrypted = Encrypt(false, B("hello"));
  user_.Ok("File Error");
  ASSERT_TRUE(LoadSetupOf(false));
  EXPECT_FALSE(cipher::Tell(cipher::DecryptBinaryFile("C:\\QUORIX\\FTP\\CRYPT.DAT")));
  EXPECT_EQ(Read(drive::kCryptDat), encrypted);
}

}  // namespace
}  // namespace corvane::cipher_test

// A disk that fails to give a file's bytes part way (EIO, injected under the program by the
// preloaded read-error library): no reader takes what it got for the whole file, every one
// says which file it could not read, and nothing made from the cut contents replaces anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cipher/file_crypt.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/code_book.h"
#include "system/records/key_records.h"
#include "system/records/record_file.h"
#include "tests/cipher/key_fixture.h"
#include "tests/support/read_error.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/temp_drive.h"

namespace corvane::cipher_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::ReadErrorAfter;

constexpr std::string_view kFile = "c:\\quorix\\ftp\\report.bin";
constexpr std::size_t kSize = 300 * 1000;

class ReadErrors : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(ReadErrorAfter::Loaded()) << "the library is not preloaded"; }
  test::TempDriveC c;
  test::ScriptedAnswers user;
};

// The failure the drive layer reports, at the start, inside the first buffer and after many.
TEST_F(ReadErrors, TheDriveLayerTellsAReadErrorFromTheEnd) {
  const Bytes content = Generator(3).Bytes(kSize);
  WriteOrThrow(kFile, content);
  ASSERT_EQ(drive::ReadWholeFile(kFile), content);  // whole while nothing fails
  for (std::size_t after :
       {std::size_t{0}, std::size_t{1000}, std::size_t{65536}, std::size_t{200000}}) {
    SCOPED_TRACE(after);
    ReadErrorAfter failing(c.Host(kFile), after);
    try {
      (void)drive::ReadWholeFile(kFile);
      ADD_FAILURE() << "a cut file was taken for a whole one";
    } catch (const drive::ReadError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot read file \"" + std::string(kFile) + "\"");
    }
    drive::File f(kFile, drive::OpenMode::Read);
    Bytes buffer(kSize);
    EXPECT_EQ(f.Read(buffer), after);
    EXPECT_TRUE(f.ReadFailed());
    EXPECT_EQ(f.Read(buffer), 0u) << "no read after a failure";
    drive::File g(kFile, drive::OpenMode::Read);
    EXPECT_EQ(g.ReadAt(0, buffer), after);
    EXPECT_TRUE(g.ReadFailed());
  }
  // A one-line hand-over file cut before its line's end.
  constexpr std::string_view kLine = "c:\\quorix\\ftp\\ren.dat";
  WriteOrThrow(kLine, Bytes{'n', 'e', 'w', '.', 't', 'x', 't'});
  {
    ReadErrorAfter failing(c.Host(kLine), 4);
    EXPECT_THROW((void)drive::ReadFirstLine(kLine, 80), drive::ReadError);
  }
  EXPECT_EQ(drive::ReadFirstLine(kLine, 80), "new.txt");
  // A short file read to its end is no failure.
  drive::File f(kFile, drive::OpenMode::Read);
  Bytes buffer(kSize + 10);
  EXPECT_EQ(f.Read(buffer), kSize);
  EXPECT_FALSE(f.ReadFailed());
}

// Record files (key set, code book, sites): a record the disk cannot give is no missing
// record, and a cut file does not hold fewer records.
TEST_F(ReadErrors, RecordReadersFailRatherThanSeeFewerRecords) {
  const KeySet set = MakeKeySet(5, 3, 2);
  set.Write();
  const std::size_t size = records::SchemeRecord::kSize;
  ASSERT_EQ(records::ReadAllRecords(drive::kK2Dat, size).size(), 3u);
  ReadErrorAfter failing(c.Host(drive::kK2Dat), size + 5);
  EXPECT_TRUE(records::ReadRecord(drive::kK2Dat, 1, size).has_value());
  EXPECT_THROW((void)records::ReadRecord(drive::kK2Dat, 2, size), drive::ReadError);
  EXPECT_THROW((void)records::ReadAllRecords(drive::kK2Dat, size), drive::ReadError);
}

// The cipher setup: a wheel or record the disk fails to give names its file.
TEST_F(ReadErrors, TheSetupNamesTheKeyFileItCannotRead) {
  const KeySet set = MakeKeySet(21, 2, 2);
  set.Write();
  ChooseFirstRecords(set, "7", false);
  for (bool text : {true, false}) {
    const std::string wheels =
        text ? records::TextWheelFile(set.name) : records::BinaryWheelFile(set.name);
    for (const std::string& file : {wheels, std::string(drive::kK2Dat)}) {
      SCOPED_TRACE(file);
      ReadErrorAfter failing(c.Host(file), 20);
      try {
        (void)LoadSetupOf(text);
        ADD_FAILURE() << "no error";
      } catch (const drive::ReadError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot read file \"" + file + "\"");
      }
    }
    EXPECT_TRUE(LoadSetupOf(text));
  }
}

// The code book: a cut file is not taken for a shorter book, so neither a new entry nor a
// deletion writes a book that lacks the entries the disk failed to give.
TEST_F(ReadErrors, TheCodeBookIsNotWrittenFromACutRead) {
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(system::SaveCodeBookEntry({"Name " + std::to_string(i), "Gd01", "1", "1", "1"}),
              system::CodeBookSave::Added);
  const auto book = drive::ReadWholeFile(drive::kCodeBookDat).value();
  {
    ReadErrorAfter failing(c.Host(drive::kCodeBookDat), 10 * system::CodeBookRecord::kSize);
    EXPECT_THROW((void)system::SaveCodeBookEntry({"Name 39", "Gd02", "2", "2", "2"}),
                 drive::ReadError);
    EXPECT_THROW((void)system::SaveCodeBookEntry({"New", "Gd02", "2", "2", "2"}), drive::ReadError);
    EXPECT_THROW((void)system::DeleteCodeBookEntries("Name 3"), drive::ReadError);
    EXPECT_THROW((void)system::ReadCodeNames(), drive::ReadError);
  }
  EXPECT_EQ(drive::ReadWholeFile(drive::kCodeBookDat), book);
}

class CipherReadErrors : public ReadErrors,
                         public ::testing::WithParamInterface<std::tuple<bool, bool>> {
 protected:
  bool Text() const { return std::get<0>(GetParam()); }
  bool Expansion() const { return std::get<1>(GetParam()); }
  void SetUp() override {
    ReadErrors::SetUp();
    set = MakeKeySet(17, 2, 2);
    set.Write();
    ChooseFirstRecords(set, "7", Expansion());
  }
  // Smaller with fillers, where each plain byte costs many steps.
  std::size_t PlainSize() const { return Expansion() ? 20000 : kSize; }
  Bytes Plain() const {
    Bytes plain = Generator(9).Bytes(PlainSize());
    if (Text())
      for (std::uint8_t& b : plain) b = static_cast<std::uint8_t>('A' + b % 26);
    return plain;
  }
  bool Encrypt(std::string_view path) {
    EXPECT_TRUE(LoadSetupOf(Text()));
    return cipher::Tell(Text() ? cipher::EncryptTextFile(path) : cipher::EncryptBinaryFile(path));
  }
  bool Decrypt(std::string_view path) {
    EXPECT_TRUE(LoadSetupOf(Text()));
    return cipher::Tell(Text() ? cipher::DecryptTextFile(path) : cipher::DecryptBinaryFile(path));
  }
  KeySet set;
};

// The decrypting download: a download that cannot be read to its end stays as it was, byte
// for byte, and the user is told which file it is.
TEST_P(CipherReadErrors, ADownloadThatFailsToReadIsNotReplaced) {
  constexpr std::string_view kDownload = "c:\\quorix\\ftp\\tmp\\download.dat";
  WriteOrThrow(kFile, Plain());
  ASSERT_TRUE(Encrypt(kFile));
  const Bytes encrypted = drive::ReadWholeFile(drive::kCryptDat).value();
  for (std::size_t after : {std::size_t{4}, encrypted.size() / 2, encrypted.size() - 1}) {
    SCOPED_TRACE(after);
    WriteOrThrow(kDownload, encrypted);
    const auto before = Names(drive::kTmpFolder);
    user.Ok("File Error");
    {
      ReadErrorAfter failing(c.Host(kDownload), after);
      EXPECT_FALSE(Decrypt(kDownload));
    }
    EXPECT_EQ(user.Boxes().back().text,
              "The file " + std::string(kDownload) + " could not be read.");
    EXPECT_EQ(drive::ReadWholeFile(kDownload), encrypted);
    EXPECT_EQ(Names(drive::kTmpFolder), before) << "no temporary stays behind";
  }
  // Read whole, the same download decrypts to the plain file.
  WriteOrThrow(kDownload, encrypted);
  ASSERT_TRUE(Decrypt(kDownload));
  EXPECT_EQ(drive::ReadWholeFile(kDownload), Plain());
}

// The upload's encryption: a plain file cut by a read error leaves the previous crypt.dat.
TEST_P(CipherReadErrors, APlainFileThatFailsToReadLeavesCryptDat) {
  WriteOrThrow(kFile, Plain());
  ASSERT_TRUE(Encrypt(kFile));
  const Bytes previous = drive::ReadWholeFile(drive::kCryptDat).value();
  WriteOrThrow(kFile, Generator(10).Bytes(PlainSize()));
  const auto before = Names(drive::kFtpFolder);
  user.Ok("File Error");
  {
    ReadErrorAfter failing(c.Host(kFile), PlainSize() / 2);
    EXPECT_FALSE(Encrypt(kFile));
  }
  EXPECT_EQ(user.Boxes().back().text, "The file " + std::string(kFile) + " could not be read.");
  EXPECT_EQ(drive::ReadWholeFile(drive::kCryptDat), previous);
  EXPECT_EQ(Names(drive::kFtpFolder), before);
}

INSTANTIATE_TEST_SUITE_P(EveryMode, CipherReadErrors,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Text" : "Binary") +
                                  (std::get<1>(info.param) ? "Expansion" : "Plain");
                         });

}  // namespace
}  // namespace corvane::cipher_test

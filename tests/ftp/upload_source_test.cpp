// What an upload takes from files that are not plain bytes of a known size: a file whose size
// the system gives as 0 though it holds bytes (its own files under /proc) is sent whole,
// plain and encrypted, as the whole-file routine reads it; a pipe is refused with a word
// before it is opened (opening it would wait for a writer). And crypt.dat is made whatever
// temporaries a killed run left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ftp/crypt_transfer.h"
#include "ftp/transfer.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/ftpclient/ftp_text.h"
#include "platform/ftpclient/nmftp.h"
#include "system/records/key_records.h"
#include "tests/ftp/key_set_fixture.h"
#include "tests/support/host_file.h"
#include "tests/support/hostile_ftp_server.h"
#include "tests/support/next_temporaries.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using ftp::CryptResult;

class UploadSource : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::MakeKeySet());
    ftp.Host = server.Address();
    ftp.Port = server.Port();
    ftp.UserID = "user";
    ftp.Password = "secret";
    ftp.Connect();
  }
  void Settings(bool text) {
    ftp::FillCipherSettings(
        {records::ReadWheelSetNames().at(0), "1", "1", "1", "7", text ? "Text" : "Binary", true});
  }
  // The encrypted upload of `local` under `name`; the result of its Prepare.
  CryptResult SendEncrypted(const std::string& local, const std::string& name) {
    ftp::EncryptingUpload upload(local);
    const CryptResult prepared = upload.Prepare();
    if (prepared != CryptResult::Done) return prepared;
    ftp.Upload(upload.Source(), upload.Size(), name);
    upload.Finish();
    return prepared;
  }

  test::TempDriveC drive;
  test::ScriptedAnswers user;
  test::HostileFtpServer server{"normal"};
  ftpclient::TNMFTP ftp;
};

TEST_F(UploadSource, AFileWhoseSizeReadsZeroIsSentWhole) {
  constexpr std::string_view kFile = "z:\\proc\\version";
  ASSERT_EQ(fs::file_size("/proc/version"), 0u) << "the system gives its size as 0";
  std::ifstream in("/proc/version", std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(content.empty());

  ftp.Upload(kFile, "version.txt");
  EXPECT_EQ(server.Read("version.txt"), content);

  // Text mode drops what its alphabet lacks (the underscores of a kernel's name, say) and
  // says so, on either road.
  const bool drops = content.find_first_of("_`\t") != std::string::npos ||
                     std::any_of(content.begin(), content.end(), [](char c) {
                       return static_cast<unsigned char>(c) > 126 ||
                              (static_cast<unsigned char>(c) < 32 && c != '\n' && c != '\r');
                     });
  for (bool text : {false, true}) {
    SCOPED_TRACE(text ? "Text" : "Binary");
    Settings(text);
    if (text && drops) user.Ok("Errors Detected").Ok("Errors Detected");
    // The whole-file routine reads the file to its end: the upload sends the same bytes.
    ASSERT_EQ(ftp::EncryptForUpload(kFile), CryptResult::Done);
    const std::string whole = test::ReadHostFile<std::string>(drive.Host(drive::kCryptDat));
    ASSERT_GT(whole.size(), content.size());
    drive.Write(drive::kCryptDat, std::string_view("not this file's"));
    ASSERT_EQ(SendEncrypted(std::string(kFile), "version.dat"), CryptResult::Done);
    EXPECT_EQ(server.Read("version.dat"), whole);
    EXPECT_EQ(test::ReadHostFile<std::string>(drive.Host(drive::kCryptDat)), whole);
  }
  // An empty file is still an empty file, of a known size.
  drive.Write("c:\\empty.txt", std::string_view());
  Settings(false);
  {
    ftp::EncryptingUpload upload("c:\\empty.txt");
    ASSERT_EQ(upload.Prepare(), CryptResult::Done);
    EXPECT_EQ(upload.Size(), 10);
    ftp.Upload(upload.Source(), upload.Size(), "empty.dat");
    upload.Finish();
  }
  EXPECT_EQ(server.Read("empty.dat"), "RVKQM27XHZ");
  EXPECT_EQ(user.Boxes().size(), drops ? 2u : 0u);
}

TEST_F(UploadSource, APipeIsRefusedWithAWordAndNothingIsSent) {
  const std::string pipe = "c:\\quorix\\ftp\\tmp\\pipe";
  fs::create_directories(drive.Host("c:\\quorix\\ftp\\tmp"));
  ASSERT_EQ(::mkfifo(drive.Host(pipe).c_str(), 0600), 0);
  const std::string words = ftpclient::NotAnOrdinaryFileText(pipe);
  EXPECT_EQ(words, "The file " + pipe +
                       " is a pipe or a device, not an ordinary file, and cannot be sent.");
  try {
    ftp.Upload(pipe, "pipe");
    ADD_FAILURE() << "a pipe was sent";
  } catch (const ftpclient::FtpError& e) {
    EXPECT_EQ(std::string(e.what()), words);
  }
  for (bool text : {false, true}) {
    SCOPED_TRACE(text ? "Text" : "Binary");
    Settings(text);
    user.Ok("File Error");
    EXPECT_EQ(SendEncrypted(pipe, "pipe"), CryptResult::FileFailed);
    ASSERT_FALSE(user.Boxes().empty());
    EXPECT_EQ(user.Boxes().back().text, words);
  }
  EXPECT_TRUE(server.LogWith("STOR").empty());
  EXPECT_TRUE(ftp.Connected());
}

TEST_F(UploadSource, CryptDatIsMadeWhateverTemporariesAKilledRunLeftBesideIt) {
  drive.Write("c:\\report.dat", std::string_view("a report of some length"));
  Settings(false);
  const auto left = test::NextTemporaries(drive.Host("c:\\quorix\\ftp"), 3);
  for (const auto& path : left) std::ofstream(path) << "left by a killed run";
  ASSERT_EQ(SendEncrypted("c:\\report.dat", "report.dat"), CryptResult::Done);
  const std::string sent = server.Read("report.dat");
  EXPECT_EQ(sent.substr(0, 10), "RVKQM27XHZ");
  EXPECT_EQ(test::ReadHostFile<std::string>(drive.Host(drive::kCryptDat)), sent);
  for (const auto& path : left)
    EXPECT_EQ(test::ReadHostFile<std::string>(path), "left by a killed run");
  EXPECT_TRUE(user.Boxes().empty());
}

}  // namespace
}  // namespace corvane

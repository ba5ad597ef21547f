// An upload whose file the disk fails to give whole (EIO half way, injected under the program
// by the preloaded read-error library). The file is sent while it is read, so the server has
// part of it by then: the data connection must end as a failed transfer, never as the end of
// the file, so that the server keeps its previous copy; and the user is told that the file
// could not be read and that the server may hold part of it. Plain and encrypted uploads.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ftp/crypt_transfer.h"
#include "ftp/transfer.h"
#include "platform/drive/known_paths.h"
#include "platform/ftpclient/nmftp.h"
#include "system/records/key_records.h"
#include "tests/ftp/key_set_fixture.h"
#include "tests/support/hostile_ftp_server.h"
#include "tests/support/read_error.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using test::ReadErrorAfter;

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::string_view kLocal = "c:\\out\\report.dat";

std::string Pattern(std::size_t size, unsigned seed) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    out[i] = static_cast<char>((i * 131 + i / 7 + seed) & 0xff);
  return out;
}

class UploadReadErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ReadErrorAfter::Loaded()) << "the library is not preloaded";
    ASSERT_TRUE(test::MakeKeySet());
    std::filesystem::create_directories(drive.Host("c:\\out"));
    ftp::FillCipherSettings(
        {records::ReadWheelSetNames().at(0), "1", "1", "1", "7", "Binary", false});
  }

  test::TempDriveC drive;
  test::ScriptedAnswers user;
};

TEST_F(UploadReadErrors, AFileThatFailsToReadHalfWayIsCutOffAndTheServerKeepsItsCopy) {
  const std::string previous = Pattern(5 * kMiB, 1);  // the server's good copy
  const std::string file = Pattern(3 * kMiB + 17, 2);
  const std::string cryptDat = "the previous file's crypt.dat";
  for (bool encrypted : {false, true}) {
    for (std::size_t after : {kMiB, 2 * kMiB}) {
      SCOPED_TRACE((encrypted ? "encrypted, EIO after " : "plain, EIO after ") +
                   std::to_string(after));
      test::HostileFtpServer server("normal");
      server.Put("report.dat", previous);
      drive.Write(kLocal, file);
      drive.Write(drive::kCryptDat, cryptDat);
      ftpclient::TNMFTP ftp;
      ftp.Host = server.Address();
      ftp.Port = server.Port();
      ftp.UserID = "user";
      ftp.Password = "secret";
      ftp.Connect();
      std::string said;
      {
        ReadErrorAfter failing(drive.Host(kLocal), after);
        try {
          if (encrypted) {
            ftp::EncryptingUpload upload(std::string{kLocal});
            ASSERT_EQ(upload.Prepare(), ftp::CryptResult::Done);
            ftp.Upload(upload.Source(), upload.Size(), "report.dat");
          } else {
            ftp.Upload(kLocal, "report.dat");
          }
          ADD_FAILURE() << "the upload was taken for whole";
        } catch (const ftpclient::FtpError& e) {
          said = e.what();
        }
      }
      EXPECT_EQ(said, "The file " + std::string(kLocal) +
                          " could not be read during the transfer of report.dat.  The server "
                          "may hold part of the file.  You are no longer connected.");
      EXPECT_FALSE(ftp.Connected());
      // The server saw its data connection reset, not ended, and kept its copy.
      const auto ended = server.HowTheDataEnded();
      ASSERT_EQ(ended.size(), 1u) << testing::PrintToString(server.Log());
      EXPECT_TRUE(ended[0].starts_with("data reset after ")) << ended[0];
      EXPECT_TRUE(server.Read("report.dat") == previous) << "the server's copy was replaced";
      // crypt.dat was never made from the cut file.
      EXPECT_EQ(drive.ReadText(drive::kCryptDat), cryptDat);
      EXPECT_EQ(drive.ReadText(kLocal), file);
      EXPECT_TRUE(user.Boxes().empty());
    }
  }
}

}  // namespace
}  // namespace corvane

// Names with blanks from the key set to the download: encrypted upload, the listing read back with
// whole names, decrypting download, and a folder whose name holds a blank.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cipher/file_crypt.h"
#include "tests/ftp/forms/transfer_fixture.h"

namespace corvane {
namespace {

using Texts = std::vector<std::string>;
using test::SelectAll;

class BlankNames : public test::TransferWindowTest {};

TEST_F(BlankNames, DownloadAndDecryptFilesWhoseNamesHoldBlanks) {
  ASSERT_TRUE(test::MakeKeySet());
  const Texts names = {"  two leading.txt", "my secret report.txt", "name  double.bin"};
  for (const std::string& name : names) drive.Write("c:\\plain\\" + name, "contents of " + name);
  // A plain file of the same last word, which a name cut to its last word would fetch instead.
  server.Put("report.txt", "the wrong file");
  server.Put("old reports/inner.txt", "inner");
  Connect();
  LocalFolder("c:\\plain");
  SelectAll(window->FileListBox1, names);
  user.Answer(core::IDYES, "Are you Sure?");
  window->SpeedButton2Click();
  ExpectIdle();
  for (const std::string& name : names)
    EXPECT_EQ(Server(name).substr(0, cipher::kCryptSignature.size()), cipher::kCryptSignature)
        << name;

  // The lists as the server lists them.
  window->Button5Click();
  EXPECT_EQ(window->ListBox1->Texts(), (Texts{"..", "old reports"}));
  EXPECT_EQ(window->ListBox2->Texts(),
            (Texts{"  two leading.txt", "my secret report.txt", "name  double.bin", "report.txt"}));

  LocalFolder("c:\\back");
  SelectAll(window->ListBox2, names);
  user.Answer(core::IDYES, "Are you Sure?");
  window->SpeedButton4Click();
  ExpectIdle();
  for (const std::string& name : names)
    EXPECT_EQ(drive.ReadText("c:\\back\\" + name), "contents of " + name) << name;
  EXPECT_FALSE(drive.Exists("c:\\back\\report.txt"));
  EXPECT_EQ(user.Boxes().size(), 2u);

  RemoteFolder("old reports");
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"inner.txt"}));
}

}  // namespace
}  // namespace corvane

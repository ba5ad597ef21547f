// The system's main road (the way every user goes, which must never break: key set, site,
// connection, encrypted upload, decrypting download), end to end against a real FTP server:
// a key set made by Create System, a site, a connection, encrypted uploads in both modes with and
// without expansion, what the server stores, decrypting downloads into another folder, plain
// transfers, and a batch with a refused name in the middle.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cipher/file_crypt.h"
#include "platform/drive/known_paths.h"
#include "tests/ftp/forms/transfer_fixture.h"

namespace corvane {
namespace {

using test::CrLfLineEnds;
using test::SelectAll;

constexpr std::string_view kSignature = cipher::kCryptSignature;

std::string AllBytes(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t x = 12345;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<char>(x >> 23);
  }
  for (int v = 0; v < 256; ++v) bytes[v] = static_cast<char>(v);  // every byte value
  return bytes;
}

struct Road {
  const char* mode;
  bool expansion;
  const char* folder;  // remote folder and local download folder
  std::vector<std::string> files;
};

class MainRoad : public test::TransferWindowTest {};

TEST_F(MainRoad, EncryptedUploadAndDecryptingDownloadInBothModes) {
  ASSERT_TRUE(test::MakeKeySet());
  const std::map<std::string, std::string> plain = {
      {"letter.txt", "Dear reader,\r\nthe wheels turn {~}!\r\n\r\nLast line without end"},
      {"unix.txt", "one\ntwo\rthree\n"},
      {"data.bin", AllBytes(70000)},
      {"empty.bin", ""},
  };
  for (const auto& [name, content] : plain) drive.Write("c:\\plain\\" + name, content);
  const Road roads[] = {
      {"Text", false, "t0", {"letter.txt", "unix.txt"}},
      {"Text", true, "t1", {"letter.txt", "unix.txt"}},
      {"Binary", false, "b0", {"data.bin", "empty.bin", "letter.txt"}},
      {"Binary", true, "b1", {"data.bin", "empty.bin", "letter.txt"}},
  };
  for (const Road& road : roads) server.Put(std::string(road.folder) + "/keep", "");
  Connect();
  // The code book is empty: the boxes show the first key components; pick others.
  window->ComboBox1->setEditText("Road02");
  window->ComboBox2->setEditText("2");
  window->ComboBox3->setEditText("3");
  window->ComboBox4->setEditText("2");
  window->ComboBox5->setEditText("37");

  for (const Road& road : roads) {
    SCOPED_TRACE(road.folder);
    RemoteFolder(road.folder);
    SetMode(road.mode, road.expansion);
    LocalFolder("c:\\plain");
    SelectAll(window->FileListBox1, road.files);
    user.Answer(core::IDYES, "Are you Sure?");
    window->SpeedButton2Click();
    ExpectIdle();
    EXPECT_TRUE(window->FileListBox1->SelectedTexts().empty());
    EXPECT_EQ(window->Label4->text().toStdString(), "");

    for (const std::string& name : road.files) {
      const std::string stored = Server(std::string(road.folder) + "/" + name);
      const std::string& original = plain.at(name);
      EXPECT_EQ(stored.substr(0, kSignature.size()), kSignature) << name;
      if (!original.empty()) {
        EXPECT_NE(stored.substr(kSignature.size()), original) << name;
      }
      if (std::string(road.mode) == "Binary" && !road.expansion) {
        EXPECT_EQ(stored.size(), original.size() + kSignature.size()) << name;
      }
      if (road.expansion && !original.empty()) {
        EXPECT_GT(stored.size(), original.size() + kSignature.size()) << name;
      }
      EXPECT_GE(window->ListBox2->FindText(name), 0) << name;
    }
    // crypt.dat stays behind, holding the last file sent.
    EXPECT_EQ(drive.ReadText(drive::kCryptDat),
              Server(std::string(road.folder) + "/" + road.files.back()));

    // Download into another folder and decrypt there.
    const std::string back = std::string("c:\\back\\") + road.folder;
    LocalFolder(back);
    SelectAll(window->ListBox2, road.files);
    user.Answer(core::IDYES, "Are you Sure?");
    window->SpeedButton4Click();
    ExpectIdle();
    EXPECT_TRUE(window->ListBox2->SelectedTexts().empty());
    for (const std::string& name : road.files) {
      const std::string& original = plain.at(name);
      const std::string expected =
          std::string(road.mode) == "Text" ? CrLfLineEnds(original) : original;
      EXPECT_EQ(drive.ReadText(back + "\\" + name), expected) << name;
      EXPECT_EQ(
          window->FileListBox1->findItems(QString::fromStdString(name), Qt::MatchExactly).size(), 1)
          << name;
    }
    RemoteFolder("..");
  }
  // Only the many-files questions were asked: no report, no setup failure.
  EXPECT_EQ(user.Boxes().size(), 8u);
  EXPECT_EQ(user.PendingAnswers(), 0u);
}

TEST_F(MainRoad, PlainUploadAndDownloadCarryTheBytesUnchanged) {
  ASSERT_TRUE(test::MakeKeySet());
  const std::string data = AllBytes(200000);
  drive.Write("c:\\out\\data.bin", data);
  drive.Write("c:\\out\\lines.txt", "a\r\nb\nc");
  Connect();
  LocalFolder("c:\\out");
  SelectAll(window->FileListBox1, {"data.bin", "lines.txt"});
  window->SpeedButton1Click();  // no question for plain transfers
  ExpectIdle();
  EXPECT_EQ(Server("data.bin"), data);
  EXPECT_EQ(Server("lines.txt"), "a\r\nb\nc");
  EXPECT_EQ(window->ListBox2->Texts(), (std::vector<std::string>{"data.bin", "lines.txt"}));
  EXPECT_FALSE(drive.Exists(drive::kCryptDat));

  LocalFolder("c:\\in");
  SelectAll(window->ListBox2, {"data.bin", "lines.txt"});
  window->SpeedButton3Click();
  ExpectIdle();
  EXPECT_EQ(drive.ReadText("c:\\in\\data.bin"), data);
  EXPECT_EQ(drive.ReadText("c:\\in\\lines.txt"), "a\r\nb\nc");
  EXPECT_EQ(window->FileListBox1->Texts(), (std::vector<std::string>{"data.bin", "lines.txt"}));
  EXPECT_TRUE(user.Boxes().empty());
}

// A name of the longest length a folder allows (255 bytes: 82 letters of three bytes and 9
// of one) goes up and comes down by all four buttons; no temporary is left beside it.
TEST_F(MainRoad, ANameOf255BytesTravelsBothWaysPlainAndEncrypted) {
  ASSERT_TRUE(test::MakeKeySet());
  std::string longName;
  for (int i = 0; i < 82; ++i) longName += "\xe6\xbc\xa2";
  longName += "123456789";
  ASSERT_EQ(longName.size(), 255u);
  const std::string data = AllBytes(5000);
  drive.Write("c:\\out\\" + longName, data);
  server.Put("enc/keep", "");
  Connect();
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "plain");
    if (encrypted) RemoteFolder("enc");
    LocalFolder("c:\\out");
    SelectAll(window->FileListBox1, {longName});
    encrypted ? window->SpeedButton2Click() : window->SpeedButton1Click();
    ExpectIdle();
    const std::string sent = Server((encrypted ? "enc/" : "") + longName);
    EXPECT_EQ(sent.substr(0, encrypted ? 10 : std::string::npos),
              encrypted ? std::string(kSignature) : data);

    const std::string folder = encrypted ? "c:\\dec" : "c:\\in";
    LocalFolder(folder);
    SelectAll(window->ListBox2, {longName});
    encrypted ? window->SpeedButton4Click() : window->SpeedButton3Click();
    ExpectIdle();
    EXPECT_EQ(drive.ReadText(folder + "\\" + longName), data);
    EXPECT_EQ(window->FileListBox1->Texts(), (std::vector<std::string>{longName}));
  }
  EXPECT_TRUE(user.Boxes().empty()) << user.Boxes().front().text;
}

TEST_F(MainRoad, ARefusedNameInTheMiddleOfABatchIsSkippedAndTheRestArrives) {
  ASSERT_TRUE(test::MakeKeySet());
  drive.Write("c:\\send\\first.txt", "first file");
  drive.Write("c:\\send\\last.txt", "last file");
  server.Put("..\\x.txt", "outside");  // a back slash and two dots: a legal name on the server
  server.Put("a..b.txt", "dots");
  Connect();
  LocalFolder("c:\\send");
  SetMode("Binary", true);
  SelectAll(window->FileListBox1, {"first.txt", "last.txt"});
  user.Answer(core::IDYES, "Are you Sure?");
  window->SpeedButton2Click();
  // A name that only a listing of another kind could give.
  window->ListBox2->AddName("a/b");

  LocalFolder("c:\\get");
  SelectAll(window->ListBox2, {"first.txt", "..\\x.txt", "a/b", "a..b.txt", "last.txt"});
  user.Answer(core::IDYES, "Are you Sure?")
      .Ok("Invalid File Name")
      .Ok("Invalid File Name")
      .Ok("Invalid File Name");
  window->SpeedButton4Click();
  ExpectIdle();
  ASSERT_EQ(user.Boxes().size(), 5u);
  EXPECT_EQ(user.Boxes()[2].text,
            "The remote file name ..\\x.txt cannot be used as a local file name: it holds a back "
            "slash, a slash, two dots in a row or a control character.  This file has not been "
            "downloaded.");
  EXPECT_EQ(user.Boxes()[2].cursor, core::Cursor::Default);
  EXPECT_EQ(drive.ReadText("c:\\get\\first.txt"), "first file");
  EXPECT_EQ(drive.ReadText("c:\\get\\last.txt"), "last file");
  EXPECT_EQ(window->FileListBox1->Texts(), (std::vector<std::string>{"first.txt", "last.txt"}));
  EXPECT_FALSE(drive.Exists("c:\\x.txt"));

  // The plain download refuses the same names and goes on.
  LocalFolder("c:\\plainget");
  SelectAll(window->ListBox2, {"a..b.txt", "last.txt"});
  user.Ok("Invalid File Name");
  window->SpeedButton3Click();
  EXPECT_EQ(window->FileListBox1->Texts(), (std::vector<std::string>{"last.txt"}));
  EXPECT_EQ(drive.ReadText("c:\\plainget\\last.txt"), Server("last.txt"));
}

}  // namespace
}  // namespace corvane

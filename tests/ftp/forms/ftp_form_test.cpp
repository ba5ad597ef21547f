// The FTP window: connection and listings, against a real server on loopback.
#include "ftp/forms/ftp_form.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ftp/site_setup.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "system/code_book.h"
#include "system/records/record_file.h"
#include "tests/ftp/forms/transfer_fixture.h"
#include "tests/support/hostile_ftp_server.h"

namespace corvane {
namespace {

using test::FtpServer;
using test::ScriptedUser;
using test::SelectAll;
using test::TempDriveC;

using Texts = std::vector<std::string>;

std::string Text(const QLabel* label) {
  return label->text().toStdString();
}
std::string Text(const QComboBox* box) {
  return box->currentText().toStdString();
}

// The user double-clicks the entry of a remote list that shows `text`.
void DoubleClick(forms::TNameList* list, const std::string& text) {
  // FindText searches by shown text. On a miss, ASSERT_GE returns from this helper early, before
  // any click is sent.
  const int row = list->FindText(text);
  ASSERT_GE(row, 0) << text;
  const QModelIndex entry = list->model()->index(row, 0);
  // Scrolling first brings the row into the viewport, so its visualRect centre can actually be
  // clicked.
  list->scrollTo(entry);
  // As the system delivers one: the first click, then the second one as a double click.
  const QPoint at = list->visualRect(entry).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

class FtpWindowTest : public test::TransferWindowTest {
 protected:
  void DefineServerSites() {
    // Mine uses ServerSite's defaults, and Anon logs in with the anonymous user name and password
    // given.
    Define(ServerSite("Mine"));
    Define(ServerSite("Anon", "anonymous", "ANONYMOUS"));
  }

  bool RemoteModifyEnabled() const {
    // Returns whether all five buttons are enabled. A mix of enabled and disabled fails the check.
    bool all = true, none = true;
    for (QPushButton* b :
         {window->Button6, window->Button7, window->Button8, window->Button9, window->Button10}) {
      all = all && b->isEnabled();
      none = none && !b->isEnabled();
    }
    EXPECT_TRUE(all || none) << "the five buttons go together";
    return all;
  }
};

TEST_F(FtpWindowTest, WithoutSetupsActivationSaysSoAndLoadsNothing) {
  // k1.dat gets one 8-byte entry.
  records::Bytes keys(8, 0);
  records::PutText(keys, "Jw01");
  drive.Write(drive::kK1Dat, keys);
  user.Ok("No Setups Defined");
  window->Show();
  EXPECT_EQ(user.Boxes().at(0).text,
            "No Setups have been defined.  Please define the FTP sites you wish to connect with.");
  for (QComboBox* box : {window->ComboBox1, window->ComboBox2, window->ComboBox3, window->ComboBox4,
                         window->ComboBox5, window->ComboBox6}) {
    EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(Text(box), "");
  }
  EXPECT_EQ(window->ListBox4->Count(), 0);
  EXPECT_EQ(window->ListBox3->Count(), 0);
  EXPECT_EQ(Text(window->Label3), "Select Defined Setup to Connect.");
  EXPECT_EQ(Text(window->Label14), "<Not Connected>");
  EXPECT_EQ(Text(window->Label15), "<Not Connected>");

  // Disconnect and Reload are gated; Exit just hides the window.
  user.Ok("No Connection").Ok("No Connection");
  window->Button1Click();
  window->Button5Click();
  EXPECT_EQ(user.Boxes().at(1).text, "You are not connected to a FTP Server.");
  window->Button2Click();
  EXPECT_FALSE(window->isVisible());
}

TEST_F(FtpWindowTest, ConnectsListsWalksReloadsAndDisconnects) {
  server.Put("b.txt", "b");
  server.Put("A.txt", "a");
  server.Put("my notes.txt", "n");
  server.Put("docs/inner.txt", "i");
  DefineServerSites();
  window->Show();
  // The site list keeps the order in which the sites were defined.
  EXPECT_EQ(window->ListBox3->Texts(), (Texts{"Mine", "Anon"}));

  ClickSite("Mine");
  EXPECT_TRUE(window->IsConnected());
  EXPECT_EQ(Text(window->Label3), "Connected.  Retrieving Files.");
  EXPECT_EQ(Text(window->Label15), server.Address());
  EXPECT_FALSE(Text(window->Label14).empty());
  // Memo1 holds one listing line for each of the four root entries: three files and docs.
  EXPECT_EQ(window->Memo1.Count(), 4u);
  EXPECT_EQ(window->ListBox1->Texts(), (Texts{"..", "docs"}));
  // The file list is sorted regardless of case, so A.txt comes before b.txt.
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"A.txt", "b.txt", "my notes.txt"}));
  EXPECT_EQ(user.CurrentCursor(), core::Cursor::Default);

  DoubleClick(window->ListBox1, "docs");
  EXPECT_EQ(window->ListBox1->Texts(), (Texts{".."}));
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"inner.txt"}));
  // Selecting ".." and double-clicking goes back up to the root listing.
  SelectAll(window->ListBox1, {".."});
  window->ListBox1DblClick();
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"A.txt", "b.txt", "my notes.txt"}));

  // A folder that went away meanwhile: the server's refusal is shown, the lists stay.
  server.Put("gone/x", "x");
  // The reload shows "gone", and it is then removed on the server before the double-click.
  window->Button5Click();
  std::filesystem::remove_all(server.Root() / "gone");
  SelectAll(window->ListBox1, {"gone"});
  user.Ok();
  forms::RunGuarded([&] { window->ListBox1DblClick(); });
  EXPECT_EQ(user.Boxes().back().text.substr(0, 4), "550 ");
  EXPECT_EQ(user.Boxes().back().cursor, core::Cursor::Default);
  EXPECT_EQ(window->ListBox1->Texts(), (Texts{"..", "docs", "gone"}));
  EXPECT_TRUE(window->IsConnected());

  server.Put("c.txt", "c");
  window->Button5Click();
  EXPECT_EQ(Text(window->Label3), "Reloading Files.");
  EXPECT_EQ(Text(window->Label5), "");
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"A.txt", "b.txt", "c.txt", "my notes.txt"}));
  EXPECT_EQ(window->ListBox3->Texts(), (Texts{"Mine", "Anon"}));

  // The local label is unchanged by the disconnect.
  std::string local = Text(window->Label14);
  window->Button1Click();
  EXPECT_EQ(Text(window->Label3), "Disconnected.");
  EXPECT_EQ(Text(window->Label15), "<Not Connected>");
  EXPECT_EQ(Text(window->Label14), local);
  EXPECT_FALSE(window->IsConnected());
  EXPECT_FALSE(window->NMFTP1.Connected());
  EXPECT_EQ(window->ListBox1->Count(), 0);
  EXPECT_EQ(window->ListBox2->Count(), 0);
  EXPECT_TRUE(window->Memo1.Empty());
}

TEST_F(FtpWindowTest, AWrongPasswordIsShownWithTheArrowCursor) {
  Define(ServerSite("Good", FtpServer::kUser, FtpServer::kPassword));
  Define(ServerSite("Bad", FtpServer::kUser, "wrong"));
  window->Show();
  ClickSite("Good");
  ASSERT_NE(Text(window->Label15), "<Not Connected>");
  user.Ok();
  // Clicking Bad on the open Good connection gets the 530 reply, shown with the arrow cursor.
  forms::RunGuarded([&] { ClickSite("Bad"); });
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text.substr(0, 4), "530 ");
  EXPECT_EQ(user.Boxes()[0].cursor, core::Cursor::Default);
  EXPECT_FALSE(window->IsConnected());
  EXPECT_EQ(window->ListBox1->Texts(), (Texts{".."}));
  // The status lines say so: not "Connecting...", and no remote address.
  EXPECT_EQ(Text(window->Label3), "Connection failed.");
  EXPECT_EQ(Text(window->Label15), "<Not Connected>");
}

TEST_F(FtpWindowTest, AnonymousSitesDisableTheRemoteModifyButtons) {
  DefineServerSites();
  window->Show();
  EXPECT_TRUE(RemoteModifyEnabled());
  ClickSite("Anon");
  EXPECT_TRUE(window->IsConnected());
  EXPECT_FALSE(RemoteModifyEnabled());
  // Reset, Button17 and Reload stay enabled for anonymous sites.
  for (QPushButton* b : {window->Button12, window->Button17, window->Button5})
    EXPECT_TRUE(b->isEnabled());
  // Picking Mine enables the five buttons again on the same open connection.
  ClickSite("Mine");  // on the open connection, no Disconnect first
  EXPECT_TRUE(RemoteModifyEnabled());
  EXPECT_TRUE(window->IsConnected());
}

TEST_F(FtpWindowTest, ActivationReloadsTheBoxesButKeepsTheConnection) {
  server.Put("f.txt", "f");
  // k1.dat gets two 8-byte entries and k2.dat three 104-byte blocks. ComboBox2 then offers three
  // entries, starting at 1.
  records::Bytes keys(16, 0);
  records::PutText(std::span(keys).first(8), "Jw01");
  records::PutText(std::span(keys).subspan(8), "Kx02");
  drive.Write(drive::kK1Dat, keys);
  drive.Write(drive::kK2Dat, std::string(3 * 104, '\0'));
  system::CodeBookRecord entry;
  entry.CodeName = "Friday";
  entry.WheelSetName = "Kx02";
  entry.SchemeNumber = "3";
  entry.TextParameterNumber = "7";
  entry.BinaryParameterNumber = "9";
  // Picking the Friday entry later fills ComboBox1 to ComboBox4 with its wheel set and numbers.
  ASSERT_EQ(system::SaveCodeBookEntry(entry), system::CodeBookSave::Added);
  DefineServerSites();

  window->Show();
  EXPECT_EQ(window->ComboBox5->count(), 254);
  EXPECT_EQ(Text(window->ComboBox5), "1");
  EXPECT_EQ(Text(window->ComboBox6), "Binary");
  EXPECT_EQ(Text(window->ComboBox1), "Jw01");
  EXPECT_EQ(Text(window->ComboBox2), "1");
  EXPECT_EQ(window->ComboBox2->count(), 3);
  EXPECT_EQ(Text(window->ComboBox3), "");

  ClickSite("Mine");
  // The connection count is kept so the end of the test can show that no new control connection
  // was made.
  size_t connections = server.ClientAddresses().size();

  SelectAll(window->ListBox4, {"Friday"});
  window->ListBox4Click();
  EXPECT_EQ(Text(window->ComboBox1), "Kx02");
  EXPECT_EQ(Text(window->ComboBox2), "3");
  EXPECT_EQ(Text(window->ComboBox3), "7");
  EXPECT_EQ(Text(window->ComboBox4), "9");
  window->ComboBox5->setEditText("7");
  window->ComboBox6->setEditText("Text");
  window->CheckBox1->setChecked(true);
  window->Label4->setText("busy");

  // A modal window over it (the rename dialog, say) closes: the window is activated again.
  forms::TForm dialog("Rename");
  user.CloseModal();
  dialog.ShowModal();

  // Activation puts the combo boxes back to their defaults and blanks Label4, but CheckBox1 stays
  // checked.
  EXPECT_EQ(Text(window->ComboBox1), "Jw01");
  EXPECT_EQ(Text(window->ComboBox2), "1");
  EXPECT_EQ(Text(window->ComboBox4), "");
  EXPECT_EQ(Text(window->ComboBox5), "1");
  EXPECT_EQ(Text(window->ComboBox6), "Binary");
  EXPECT_TRUE(window->CheckBox1->isChecked());
  EXPECT_EQ(Text(window->Label4), "");
  EXPECT_EQ(window->ListBox4->Texts(), (Texts{"Friday"}));
  EXPECT_EQ(window->ListBox3->Texts(), (Texts{"Mine", "Anon"}));
  EXPECT_EQ(window->ComboBox5->count(), 254);

  // Still connected, on the same control connection, with the remote lists as they were.
  EXPECT_TRUE(window->IsConnected());
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"f.txt"}));
  server.Put("g.txt", "g");
  window->Button5Click();
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"f.txt", "g.txt"}));
  EXPECT_EQ(server.ClientAddresses().size(), connections);
}

// The FTP window never logs in with a password it could not read: picking the site shows
// why, and no connection is made.
TEST_F(FtpWindowTest, DoesNotConnectWithAnUnreadablePassword) {
  Define(ServerSite("Mine"));
  window->Show();
  // The site key is removed after Show, so the password read fails only at the click.
  std::filesystem::remove(drive.Host(drive::kSiteKey));

  auto items = window->ListBox3->findItems("Mine", Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1);
  items.front()->setSelected(true);
  user.Ok();
  // The signal is emitted directly, as the list does for a real click.
  emit window->ListBox3->itemClicked(items.front());  // as the list reports a click
  ASSERT_FALSE(user.Boxes().empty());
  EXPECT_EQ(user.Boxes().back().text,
            "The saved password of Mine cannot be read.  Open Define FTP Sites and enter the "
            "password again.");
  EXPECT_FALSE(window->IsConnected());
  EXPECT_EQ(window->Label3->text().toStdString(), "Select Defined Setup to Connect.");
  EXPECT_EQ(window->Label14->text().toStdString(), "<Not Connected>");
}

TEST_F(FtpWindowTest, AnOlderClearPasswordRecordStillConnects) {
  records::Bytes record(ftp::SiteSetupRecord::kSize, 0);
  // The record is written field by field. The name is 40 bytes at 0, the address 80 at 40, the
  // user 40 at 120, and the clear password 20 at 160. The proxy server and port are single blanks.
  auto put = [&](size_t offset, size_t width, std::string_view text) {
    records::PutText(std::span(record).subspan(offset, width), text);
  };
  put(0, 40, "Old");
  put(40, 80, server.Address());
  put(120, 40, FtpServer::kUser);
  put(160, 20, FtpServer::kPassword);
  put(180, 80, " ");
  put(260, 5, " ");
  drive.Write(drive::kSetupDat, record);
  server.Put("x.txt", "x");
  window->Show();
  ClickSite("Old");
  EXPECT_TRUE(window->IsConnected());
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"x.txt"}));
}

TEST_F(FtpWindowTest, ASiteWithAProxyConnectsThroughIt) {
  server.Put("p.txt", "p");
  int port = server.StartProxy();
  ftp::SiteSetupRecord proxied = ServerSite("Proxied");
  proxied.ProxyServer = server.Address();
  proxied.ProxyPort = std::to_string(port);
  Define(proxied);
  ftp::SiteSetupRecord noPort = proxied;
  noPort.SetupName = "NoPort";
  noPort.ProxyPort = "";  // stored as a single blank
  Define(noPort);
  Define(ServerSite("Direct"));
  window->Show();

  ClickSite("Proxied");
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"p.txt"}));
  // The last client address recorded is the server's own address, which is what the test expects
  // when going through the proxy.
  EXPECT_EQ(server.ClientAddresses().back(), server.Address());

  // A site without a proxy does not go through the one an earlier site used.
  ClickSite("Direct");
  EXPECT_EQ(server.ClientAddresses().back(), "127.0.0.1");

  // A proxy with no port: the number is refused before anything is connected.
  size_t connections = server.ClientAddresses().size();
  user.Ok();
  forms::RunGuarded([&] { ClickSite("NoPort"); });
  // The blank port fails to convert to an integer, and the connection count below is unchanged.
  EXPECT_EQ(user.Boxes().back().text, "' ' is not a valid integer value.");
  EXPECT_EQ(server.ClientAddresses().size(), connections);
}

TEST_F(FtpWindowTest, ExitDisconnectsAndKeepsTheLists) {
  server.Put("k.txt", "k");
  DefineServerSites();
  window->Show();
  ClickSite("Mine");
  window->Button2Click();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(Text(window->Label3), "Disconnected.");
  EXPECT_FALSE(window->IsConnected());
  EXPECT_FALSE(window->NMFTP1.Connected());
  EXPECT_EQ(window->ListBox2->Texts(), (Texts{"k.txt"}));
  // The remote address label keeps its value after Exit.
  EXPECT_EQ(Text(window->Label15), server.Address());
}

TEST_F(FtpWindowTest, DownloadProgressMovesTheGauge) {
  server.Put("two-k.bin", std::string(2048, 'z'));
  DefineServerSites();
  window->Show();
  ClickSite("Mine");
  std::vector<int> seen;
  window->NMFTP1.OnPacketRecvd = [&] {
    window->NMFTP1PacketRecvd();
    seen.push_back(window->CGauge1->Progress());
  };
  // Image mode is set before the download.
  window->NMFTP1.Mode(ftpclient::MODE_IMAGE);
  window->NMFTP1.Download("two-k.bin", "c:\\quorix\\ftp\\two-k.bin");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), 100);
  // Percent truncates: 512 of 2048 gives 25, and 2047 of 2048 gives 99, not 100.
  EXPECT_EQ(forms::TCGauge::Percent(512, 2048), 25);
  EXPECT_EQ(forms::TCGauge::Percent(2047, 2048), 99);
}

// The gauge comes with each file and goes at the end of the batch; the column above it keeps
// its place meanwhile, drawn where it was.
TEST_F(FtpWindowTest, TheRightColumnStaysPutWhileTheGaugeComesAndGoes) {
  // 2 << 20 bytes is 2 MiB, enough for the gauge to show during the transfer.
  server.Put("big.bin", std::string(2 << 20, 'z'));
  DefineServerSites();
  window->Show();
  ClickSite("Mine");
  ASSERT_TRUE(window->DirectoryListBox1->SetDirectory("c:\\quorix\\ftp"));
  SelectAll(window->ListBox2, {"big.bin"});
  const std::vector<QWidget*> column{window->Panel5, window->Panel6, window->Panel8};
  auto places = [&] {
    std::vector<QRect> out;
    for (QWidget* w : column) out.push_back(w->geometry());
    return out;
  };
  auto picture = [&] { return window->Panel6->grab().toImage(); };
  QCoreApplication::processEvents();  // the window laid out as it is first seen
  const auto idle = places();
  const QImage idlePicture = picture();
  std::vector<QRect> during;
  QImage duringPicture;
  bool gaugeShown = false;
  window->NMFTP1.OnPacketRecvd = [&] {
    window->NMFTP1PacketRecvd();
    // Places and the picture are captured at the first packet where the gauge is visible; earlier
    // packets record again until then.
    if (gaugeShown) return;
    gaugeShown = window->CGauge1->isVisible();
    during = places();
    duringPicture = picture();
  };
  window->SpeedButton3->click();
  ASSERT_TRUE(gaugeShown);
  EXPECT_EQ(during, idle);
  EXPECT_EQ(duringPicture, idlePicture);
  EXPECT_TRUE(window->CGauge1->isHidden());
  EXPECT_EQ(places(), idle);
  // The gauge's place is where it shows, below the column, not over it.
  for (QWidget* w : column) EXPECT_FALSE(w->geometry().intersects(window->CGauge1->geometry()));
}

// The listing parse over the lines the server might send (no server needed).
TEST(FtpWindowListing, ParsesFoldersFilesAndSkipsEmptyNames) {
  TempDriveC drive;
  ScriptedUser user;
  forms::Application.ResetForTests();
  ftp_forms::TFTPCon window;
  // The listing lines are placed in Memo1 directly, so parsing runs with no connection.
  window.Memo1 = {
      "total 12",
      "drwxr-xr-x   2 ftp  ftp   512 Jan  5 10:00 docs",
      "-rw-r--r--   1 ftp  ftp  1024 Jan  5 10:00 my notes.txt",
      "lrwxrwxrwx   1 ftp  ftp     4 Jan  5 10:00 link -> docs",
      "Drwxr-xr-x   2 ftp  ftp   512 Jan  5 10:00 upper",
      "01-05-24  10:00AM       <DIR>          dosstyle",
      "-rw-r--r--   1 ftp  ftp     0 Jan  5 10:00 ",
      "-rw-r--r--   1 ftp  ftp     9 Jan  5 10:00 Zeta",
      "-rw-r--r--   1 ftp  ftp     9 Jan  5 10:00 alpha",
      "drwxr-xr-x   2 ftp  ftp   512 Jan  5 10:00 ..",
      "-nospace",
  };
  window.ListBox1->Clear();
  window.ListBox1->AddName("..");
  window.ListBox2->Clear();
  window.ParseListingLines();
  window.SkipEmptyFileNames();
  // Only the lines starting with a lowercase d become folders. The ".." line is added again after
  // the one put in by hand, and the link, "upper", the DOS line and "-nospace" are listed nowhere.
  EXPECT_EQ(window.ListBox1->Texts(), (Texts{"..", "docs", ".."}));
  // The empty name from the line with no name stays first, and the rest sort regardless of case.
  // SkipEmptyFileNames sets the top row to 1, past that empty entry.
  EXPECT_EQ(window.ListBox2->Texts(), (Texts{"", "alpha", "my notes.txt", "Zeta"}));
  EXPECT_EQ(window.ListBox2->TopIndex(), 1);
  forms::Application.ResetForTests();
}

TEST(FtpWindowLocal, FileListFollowsTheFolderList) {
  TempDriveC drive;
  forms::Application.ResetForTests();
  drive.Write("c:\\data\\b.txt", "b");
  drive.Write("c:\\data\\A.txt", "a");
  drive.Write("c:\\data\\.hidden", "h");
  drive.Write("c:\\data\\sub\\inner.txt", "i");
  ftp_forms::TFTPCon window;
  EXPECT_EQ(window.DirectoryListBox1->Directory(), "C:\\");
  EXPECT_EQ(window.FileListBox1->Directory(), "C:\\");
  // The path is given in another case, and both lists show the folder as it is stored on disk.
  ASSERT_TRUE(window.DirectoryListBox1->SetDirectory("c:\\DATA"));
  EXPECT_EQ(window.FileListBox1->Directory(), "C:\\data");
  // The hidden file and the sub folder are left out of the file list.
  EXPECT_EQ(window.FileListBox1->Texts(), (Texts{"A.txt", "b.txt"}));
  EXPECT_EQ(window.FileListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
  window.FileListBox1->item(0)->setSelected(true);
  window.FileListBox1->item(1)->setSelected(true);
  EXPECT_EQ(window.FileListBox1->SelectedTexts(), (Texts{"A.txt", "b.txt"}));
  EXPECT_EQ(window.FileListBox1->FilePath("A.txt"), "C:\\data\\A.txt");
  drive.Write("c:\\data\\c.txt", "c");
  // Update reads the folder again and picks up c.txt.
  window.FileListBox1->Update();
  EXPECT_EQ(window.FileListBox1->Count(), 3);
  forms::Application.ResetForTests();
}

TEST(FtpWindowStatus, BlinkAlternatesTheLineWithAStar) {
  TempDriveC drive;
  forms::Application.ResetForTests();
  ftp_forms::TFTPCon window;
  window.Label5->setText("Downloading a.txt");
  // Each tick swaps between the plain line and the line with " *"; four ticks alternate, starting
  // with the plain text.
  window.StatusBlink.Restart(3);
  std::vector<std::string> shown;
  for (int tick = 0; tick < 4; ++tick) {
    window.Timer1Timer();
    shown.push_back(window.Label5->text().toStdString());
  }
  EXPECT_EQ(shown, (Texts{"Downloading a.txt", "Downloading a.txt *", "Downloading a.txt",
                          "Downloading a.txt *"}));
  window.Label4->setText("Uploading b");
  window.StatusBlink.Restart(2);
  window.Timer1Timer();
  window.Timer1Timer();
  // After the second Restart, two ticks put the star on Label4, while Label5 keeps what the
  // earlier ticks left.
  EXPECT_EQ(window.Label4->text().toStdString(), "Uploading b *");
  EXPECT_EQ(window.Label5->text().toStdString(), "Downloading a.txt *");
  forms::Application.ResetForTests();
}

// A connection the server closes (421) is gone for the window as for the component: the
// next command meets the window's own connection gate, and nothing is written for it.
TEST(FtpWindowDropped, AConnectionTheServerClosedIsNoLongerConnected) {
  forms::Application.ResetForTests();
  TempDriveC drive;
  ScriptedUser user;
  test::HostileFtpServer server("421");
  auto window = std::make_unique<ftp_forms::TFTPCon>();
  user.Ok("No Setups Defined");
  window->Show();
  // The site click always dials port 21; the scripted server listens elsewhere, so the
  // component is connected as the click would connect it.
  window->NMFTP1.Host = server.Address();
  window->NMFTP1.Port = server.Port();
  window->NMFTP1.UserID = "user";
  window->NMFTP1.Password = "secret";
  window->NMFTP1.Connect();
  ASSERT_TRUE(window->IsConnected());

  user.Ok();
  // The reload meets the 421 reply, which drops the connection.
  forms::RunGuarded([&] { window->Button5Click(); });
  ASSERT_EQ(user.Boxes().size(), 2u);
  // Said in the program's words, the server's reply after them.
  const std::string said = user.Boxes()[1].text;
  const std::string words = "The server closed the connection.  You are no longer connected.";
  EXPECT_EQ(said.substr(0, words.size()), words) << said;
  EXPECT_NE(said.find("  Details: 421 "), std::string::npos) << said;
  EXPECT_FALSE(window->IsConnected());

  user.Ok("No Connection");
  forms::RunGuarded([&] { window->Button17Click(); });
  ASSERT_EQ(user.Boxes().size(), 3u);
  EXPECT_EQ(user.Boxes()[2].text, "You are not connected to a FTP Server.");
  // The refused command writes no current-state file.
  EXPECT_FALSE(drive.Exists(drive::kCurrentSt));
  // The window is destroyed before the application is reset.
  window.reset();
  forms::Application.ResetForTests();
}

}  // namespace
}  // namespace corvane

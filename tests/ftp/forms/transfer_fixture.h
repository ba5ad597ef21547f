// What the FTP window's tests share: the window on a fresh drive C with a real server on
// loopback and sites defined for it; for the transfers, a real key set made by Create System's
// generator and files read whole.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ftp/forms/ftp_form.h"
#include "ftp/site_setup.h"
#include "platform/forms/application.h"
#include "tests/ftp/key_set_fixture.h"
#include "tests/support/ftp_server.h"
#include "tests/support/host_file.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_drive.h"

namespace corvane::test {

// Every line end (CR LF, a lone LF, a lone CR) as CR LF: what a Text-mode round trip gives.
inline std::string CrLfLineEnds(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      out += "\r\n";
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

inline void SelectAll(forms::TNameList* list, const std::vector<std::string>& texts) {
  list->clearSelection();
  for (const auto& text : texts) {
    const int row = list->FindText(text);
    ASSERT_GE(row, 0) << text;
    list->SetSelected(row, true);
  }
}

inline void SelectAll(forms::TListBox* list, const std::vector<std::string>& texts) {
  list->clearSelection();
  for (const auto& text : texts) {
    auto items = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << text;
    items.front()->setSelected(true);
  }
}

// The FTP window on a fresh drive C and a server of its own; activation comes from Show, as
// when the main window shows it.
class TransferWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::Application.ResetForTests();
    window = std::make_unique<ftp_forms::TFTPCon>();
  }
  void TearDown() override {
    window.reset();
    forms::Application.ResetForTests();
  }

  // Defines the site "Road", shows the window (activation fills the lists) and connects.
  void Connect(const std::string& user = FtpServer::kUser,
               const std::string& password = FtpServer::kPassword) {
    DefineSite(user, password);
    window->Show();
    ClickSite("Road");
    ASSERT_TRUE(window->IsConnected());
  }

  // A site named `name` on the fixture's server.
  ftp::SiteSetupRecord ServerSite(const std::string& name,
                                  const std::string& user = FtpServer::kUser,
                                  const std::string& password = FtpServer::kPassword) const {
    ftp::SiteSetupRecord site;
    site.SetupName = name;
    site.Host = server.Address();
    site.UserId = user;
    site.Password = password;
    return site;
  }
  void Define(const ftp::SiteSetupRecord& site) {
    ASSERT_EQ(ftp::SaveSiteSetup(site), ftp::SiteSave::Added);
  }
  // Defines the site "Road" for the server.
  void DefineSite(const std::string& user = FtpServer::kUser,
                  const std::string& password = FtpServer::kPassword) {
    Define(ServerSite("Road", user, password));
  }
  // Picks a site in the window's list, as a click on it does.
  void ClickSite(const std::string& name) {
    SelectAll(window->ListBox3, {name});
    window->ListBox3Click();
  }

  // Makes a local folder the window's local side.
  void LocalFolder(const std::string& winPath) {
    std::filesystem::create_directories(drive.Host(winPath));
    ASSERT_TRUE(window->DirectoryListBox1->SetDirectory(winPath));
  }

  // Opens a remote folder as the user does, by a double click in the folder list.
  void RemoteFolder(const std::string& name) {
    SelectAll(window->ListBox1, {name});
    window->ListBox1DblClick();
  }

  void SetMode(const std::string& mode, bool expansion) {
    window->ComboBox6->setEditText(QString::fromStdString(mode));
    window->CheckBox1->setChecked(expansion);
  }

  std::string Server(const std::string& relative) const {
    return ReadHostFile<std::string>(server.Root() / relative);
  }

  // The state a batch leaves behind when it ran to its end (or ended at a failure).
  void ExpectIdle() const {
    EXPECT_FALSE(window->Timer1->Enabled());
    EXPECT_TRUE(window->CGauge1->isHidden());
    EXPECT_EQ(user.CurrentCursor(), core::Cursor::Default);
  }

  TempDriveC drive;
  ScriptedUser user;
  FtpServer server;
  std::unique_ptr<ftp_forms::TFTPCon> window;
};

}  // namespace corvane::test

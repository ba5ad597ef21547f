// The FTP window's connection and listings: activation, connecting through a site, the
// remote listing, Reload, Disconnect, Exit, changing the remote folder, the code-book pick,
// the status-line blink, the progress gauge and the local drive and folder.
#include <charconv>
#include <stdexcept>

#include "ftp/forms/ftp_form.h"
#include "ftp/forms/ftp_form_shared.h"
#include "ftp/site_setup.h"
#include "platform/core/ui.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/combo_boxes.h"
#include "platform/ftpclient/ftp_text.h"
#include "system/code_book.h"
#include "system/forms/key_boxes.h"
#include "system/records/key_records.h"
#include "system/records/record_file.h"

namespace corvane::ftp_forms {

namespace {

// The proxy port as the site stores it: decimal text; anything else is refused, like any
// other number the user typed that is not one.
int ProxyPortNumber(const std::string& text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw std::invalid_argument("'" + text + "' is not a valid integer value");
  return value;
}

}  // namespace

void TFTPCon::SetRemoteModifyButtons(bool enabled) {
  for (QPushButton* b : {Button6, Button7, Button8, Button9, Button10}) b->setEnabled(enabled);
}

bool TFTPCon::CheckConnected() {
  if (IsConnected()) return true;
  core::MessageBox(ftpclient::kNotConnectedText, "No Connection", core::MB_OK);
  return false;
}

bool TFTPCon::LoadSitesAndKeys(bool withShiftAndMode) {
  for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) forms::EmptyBox(box);
  if (withShiftAndMode) {
    forms::EmptyBox(ComboBox5);
    forms::EmptyBox(ComboBox6);
  }
  ListBox4->Clear();
  ListBox3->Clear();
  ListBox3->AddAll(ftp::ReadSetupNames());
  if (ListBox3->Count() == 0) {
    core::MessageBox(
        "No Setups have been defined.  Please define the FTP sites you wish to connect with.",
        "No Setups Defined", core::MB_OK);
    return false;
  }
  core::HourGlass hourGlass;
  system_forms::FillKeyComponentBoxes(ComboBox1, ComboBox2, ComboBox3, ComboBox4);
  ListBox4->AddAll(system::ReadCodeNames());
  if (withShiftAndMode) {
    std::vector<std::string> ratios;
    for (int n = 1; n <= 254; ++n) ratios.push_back(std::to_string(n));
    forms::FillBox(ComboBox5, ratios);
    forms::FillBox(ComboBox6, {"Binary", "Text"});
  }
  return true;
}

void TFTPCon::FormActivate() {
  Label3->setText("Select Defined Setup to Connect.");
  Label4->setText("");
  Label5->setText("");
  LoadSitesAndKeys(true);
}

void TFTPCon::ListBox3Click() {
  auto name = ListBox3->FirstSelected();
  if (!name) return;
  auto site = ftp::FindSiteSetup(*name);
  if (!site) {
    // setup.dat changed since the list was filled: nothing to connect to.
    core::MessageBox(*name + " is no longer defined.", "No Setups Defined", core::MB_OK);
    return;
  }
  SetRemoteModifyButtons(!site->IsAnonymous());

  Memo1.Clear();
  ClearRemoteLists();
  forms::ShowStatus(Label3, "Connecting...");
  core::HourGlass hourGlass;
  try {
    ConnectTo(*site);
  } catch (...) {
    // The error tells why; the window shows that it is not connected.
    Label3->setText("Connection failed.");
    if (!IsConnected()) Label15->setText(kNotConnected);
    throw;
  }

  forms::ShowStatus(Label3, "Connected.  Retrieving Files.");
  Label14->setText(forms::ToQ(NMFTP1.GetLocalIP()));
  Label15->setText(forms::ToQ(NMFTP1.GetRemoteIP()));

  try {
    ListRemoteFolder();
  } catch (...) {
    // Connected is connected and listed: a site whose folder cannot be listed is left, and
    // the window says so.
    NMFTP1.Disconnect();
    ShowDisconnected();
    throw;
  }
  ParseListingLines();
  core::SetCursor(core::Cursor::Default);
  SkipEmptyFileNames();
}

void TFTPCon::ConnectTo(const ftp::SiteSetupRecord& site) {
  if (site.UsesProxy()) {
    int port = ProxyPortNumber(site.ProxyPort);
    NMFTP1.Proxy = site.ProxyServer;
    NMFTP1.ProxyPort = port;
  } else {
    // A site without a proxy connects directly, whatever an earlier site used.
    NMFTP1.Proxy.clear();
    NMFTP1.ProxyPort = 0;
  }
  NMFTP1.Host = site.Host;
  NMFTP1.Port = 21;
  NMFTP1.UserID = site.UserId;
  NMFTP1.Password = site.Password;
  NMFTP1.Connect();
}

void TFTPCon::ListRemoteFolder() {
  ftp::ListingMemo shown = std::move(Memo1);
  Memo1.Clear();
  try {
    NMFTP1.List();
  } catch (...) {
    // The lists still show the listing before: Memo1 keeps describing them. No reload runs
    // any more on the remote status line.
    Memo1 = std::move(shown);
    Label5->clear();
    throw;
  }
}

void TFTPCon::NMFTP1ListItem(std::string_view line) {
  Memo1.Append(line);
}

void TFTPCon::ParseListingLines(bool folders) {
  const ftp::ParsedListing parsed = ftp::ParseListing(Memo1);
  if (folders) ListBox1->AddNames(parsed.Folders);
  ListBox2->AddNames(parsed.Files);
}

void TFTPCon::ClearRemoteLists() {
  ListBox1->Clear();
  ListBox1->AddName("..");
  ListBox2->Clear();
}

void TFTPCon::SkipEmptyFileNames() {
  // Empty names sort first; the first real name is shown at the top.
  int row = 0;
  while (row + 1 < ListBox2->Count() && ListBox2->Text(row).empty()) ++row;
  if (row > 0) ListBox2->SetTopIndex(row);
}

void TFTPCon::ResetRemoteLists() {
  ClearRemoteLists();
  ParseListingLines();
  SkipEmptyFileNames();
}

void TFTPCon::Button5Click() {
  if (!CheckConnected()) return;
  forms::ShowStatus(Label5, "Reloading List...");
  {
    core::HourGlass hourGlass;
    forms::ShowStatus(Label3, "Reloading Files.");
    ListRemoteFolder();
    ClearRemoteLists();
    ParseListingLines();
    Label5->setText("");
    SkipEmptyFileNames();
  }
  LoadSitesAndKeys(false);
}

void TFTPCon::Button1Click() {
  if (!CheckConnected()) return;
  forms::ShowStatus(Label3, "Disconnecting...");
  NMFTP1.Disconnect();
  ShowDisconnected();
}

void TFTPCon::NMFTP1ConnectionLost() {
  // The call's error tells what happened; the window shows what is left of the connection.
  ShowDisconnected();
}

void TFTPCon::ShowDisconnected() {
  Label3->setText("Disconnected.");
  Label15->setText(kNotConnected);
  ListBox1->Clear();
  ListBox2->Clear();
  Memo1.Clear();
}

void TFTPCon::Button2Click() {
  if (IsConnected()) {
    forms::ShowStatus(Label3, "Disconnecting...");
    NMFTP1.Disconnect();
    Label3->setText("Disconnected.");
  }
  Close();
}

void TFTPCon::ListBox1DblClick() {
  core::HourGlass hourGlass;
  if (auto folder = ListBox1->FirstSelectedName()) {
    NMFTP1.ChangeDir(*folder);
    ListRemoteFolder();
  }
  ResetRemoteLists();
}

void TFTPCon::ListBox4Click() {
  core::HourGlass hourGlass;
  auto name = ListBox4->FirstSelected();
  if (!name) return;
  if (auto entry = system::FindCodeBookEntry(*name)) {
    ComboBox1->setEditText(forms::ToQ(entry->WheelSetName));
    ComboBox2->setEditText(forms::ToQ(entry->SchemeNumber));
    ComboBox3->setEditText(forms::ToQ(entry->TextParameterNumber));
    ComboBox4->setEditText(forms::ToQ(entry->BinaryParameterNumber));
  }
}

void TFTPCon::Timer1Timer() {
  QLabel* line = StatusBlink.BlinksLocalLine() ? Label4 : Label5;
  line->setText(forms::ToQ(ftp::StatusBlinkTick(StatusBlink, line->text().toStdString())));
}

void TFTPCon::NMFTP1PacketSent() {
  CGauge1->SetProgress(forms::TCGauge::Percent(NMFTP1.GetBytesSent(), NMFTP1.GetBytesTotal()));
}

void TFTPCon::NMFTP1PacketRecvd() {
  CGauge1->SetProgress(forms::TCGauge::Percent(NMFTP1.GetBytesRcvd(), NMFTP1.GetBytesTotal()));
}

void TFTPCon::DriveComboBox1Change() {
  DirectoryListBox1->SetDrive(DriveComboBox1->Drive());
}

void TFTPCon::DirectoryListBox1Change() {
  FileListBox1->SetDirectory(DirectoryListBox1->Directory());
}

}  // namespace corvane::ftp_forms

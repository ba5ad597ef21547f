/*
 * Builds and runs the main FTP window. The constructor lays out the local panel, the transfer
 * strip, the remote panel and the sites-and-settings column, and wires up the buttons, lists and
 * client callbacks. Each activation reloads the site list and the key-component boxes. Clicking a
 * site connects, lists the remote folder into Memo1 and parses those lines into the folder and
 * file lists. IsConnected is the shared flag that every remote action checks first. Each transfer
 * button passes PassTransferGates and then runs its files under a TransferBatch, which restores
 * the window at every exit.
 */
#include "ftp/ftp_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "ftp/site_setup.h"
#include "platform/core/text.h"
#include "platform/core/ui.h"
#include "platform/drive/drive.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "system/code_book.h"
#include "system/kill_system.h"
#include "system/open_restore.h"
#include "system/records/key_records.h"
#include "system/records/record_file.h"
#include "system/records/system_present.h"

namespace corvane {

TFTPCon* FTPCon = nullptr;

namespace {

// Shown in both address labels before a connection, and shown again in the remote one after
// Disconnect.
constexpr const char* kNotConnected = "<Not Connected>";

QComboBox* MakeBox(QWidget* parent) {
  // Editable so that a value not in the list can be typed. With no completer and no insert policy,
  // typing neither autocompletes nor adds to the list.
  auto* box = new QComboBox(parent);
  box->setEditable(true);
  box->setCompleter(nullptr);
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

void Empty(QComboBox* box) {
  // Removes both the items and the edit text.
  box->clear();
  box->setEditText(QString());
}

void SetItems(QComboBox* box, const std::vector<std::string>& items) {
  QStringList list;
  for (const auto& item : items) list << forms::ToQ(item);
  box->addItems(list);
  // Shows the first item, or nothing when the list is empty.
  box->setEditText(list.isEmpty() ? QString() : list.front());
}

// "1" to "n" for a record file of n whole records, showing "1".
void FillNumbers(QComboBox* box, std::string_view winPath, std::size_t recordSize) {
  std::vector<std::string> numbers;
  // A count of 3 gives 1, 2 and 3; a count of zero or less gives an empty box.
  for (std::int64_t n = 1, count = records::RecordCount(winPath, recordSize); n <= count; ++n)
    numbers.push_back(std::to_string(n));
  SetItems(box, numbers);
}

// The proxy port as the site stores it: decimal text; anything else is refused, like any
// other number the user typed that is not one.
int ProxyPortNumber(const std::string& text) {
  int value = 0;
  // from_chars accepts no leading spaces or plus sign, and the end check refuses trailing text. So
  // "8080" gives 8080, while "8080x", an empty string or a value beyond int throws.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw std::invalid_argument("'" + text + "' is not a valid integer value");
  return value;
}

QPushButton* MakeButton(const char* caption, QWidget* parent, QBoxLayout* layout) {
  auto* button = new QPushButton(caption, parent);
  layout->addWidget(button);
  return button;
}

QLabel* MakeLabel(const char* caption, QWidget* parent) {
  return new QLabel(caption, parent);
}

// A message in the middle of a batch: shown with the arrow, then the batch's hourglass again.
void TellDuringBatch(const std::string& text, std::string_view caption) {
  // Returns to the hourglass itself rather than to the cursor shown before, since it is called
  // only inside a batch.
  ui::SetCursor(ui::Cursor::Default);
  ui::MessageBox(text, caption, ui::MB_OK);
  ui::SetCursor(ui::Cursor::HourGlass);
}

std::string BoxText(const QComboBox* box) {
  return box->currentText().toStdString();
}

// One press of a transfer button past its gates: the hourglass, and at every way out the blink
// stopped and the gauge hidden before the cursor returns, so that an error of the component is
// shown over a window that no longer claims to be transferring. A batch that runs to its end
// also clears the source list's selection; one that fails keeps it and shows the step it
// stopped at without the blink's star.
class TransferBatch {
 public:
  // The hourglass member is built before the others, so the wait cursor shows from the first line
  // of the batch.
  TransferBatch(TFTPCon& window, forms::TListBox* source) : window_(window), source_(source) {}
  ~TransferBatch() {
    window_.Timer1->SetEnabled(false);
    if (!ended_) {
      const StatusBlinkState& blink = window_.StatusBlink;
      // The line is rewritten only while the blink is in phase 2, and then with the blink's plain
      // text, so a failed step stays visible without its star.
      if (blink.Phase == 2)
        (blink.BlinksLocalLine() ? window_.Label4 : window_.Label5)
            ->setText(forms::ToQ(blink.PlainText));
    }
    window_.CGauge1->hide();
    if (ended_ && clearSelection_) source_->ClearSelection();
  }
  TransferBatch(const TransferBatch&) = delete;
  TransferBatch& operator=(const TransferBatch&) = delete;

  // Every file was handled.
  void Finish() { ended_ = true; }
  // The cipher setup failed: it fails alike for every file, so the batch ends here and keeps
  // the selection for a second try with other key components.
  void EndAfterSetupFailure() {
    ended_ = true;
    clearSelection_ = false;
  }

 private:
  ui::HourGlass hourGlass_;  // declared first, so the default cursor comes back last
  TFTPCon& window_;
  forms::TListBox* source_;
  bool ended_ = false;
  bool clearSelection_ = true;
};

}  // namespace

TFTPCon::TFTPCon() : TForm("Quorix Encryption FTP v4.0") {
  setWindowState(Qt::WindowMaximized);
  resize(630, 424);

  // Local panel.
  auto* local = new QVBoxLayout;
  Label14 = MakeLabel(kNotConnected, this);
  Label2 = MakeLabel("Local", this);
  DriveComboBox1 = new forms::TDriveComboBox(this);
  DirectoryListBox1 = new forms::TDirectoryListBox(this);
  FileListBox1 = new forms::TFileListBox(this);
  // Stacked top to bottom in this order: local address, heading, drive box, folder list, file
  // list.
  for (QWidget* w : std::initializer_list<QWidget*>{Label14, Label2, DriveComboBox1,
                                                    DirectoryListBox1, FileListBox1})
    local->addWidget(w);
  Panel2 = new forms::TPanel(this);
  auto* panel2 = new QVBoxLayout(Panel2);
  Label4 = MakeLabel("", Panel2);
  panel2->addWidget(Label4);
  auto* localButtons = new QHBoxLayout;
  Button13 = MakeButton("Delete Files", Panel2, localButtons);
  Button14 = MakeButton("Rename Files", Panel2, localButtons);
  Button15 = MakeButton("Make Dir", Panel2, localButtons);
  Button16 = MakeButton("Edit File", Panel2, localButtons);
  Button11 = MakeButton("Reset", Panel2, localButtons);
  panel2->addLayout(localButtons);
  local->addWidget(Panel2);

  // Transfer strip.
  Panel3 = new forms::TPanel(this);
  auto* strip = new QVBoxLayout(Panel3);
  // Adds each glyph button to the strip in call order. The four buttons sit between two stretches,
  // so they stay in the strip's middle.
  auto speedButton = [&](QStyle::StandardPixmap glyph, const char* hint) {
    auto* b = new forms::TSpeedButton(Panel3);
    b->setIcon(style()->standardIcon(glyph));
    b->setToolTip(hint);
    strip->addWidget(b);
    return b;
  };
  strip->addStretch();
  SpeedButton1 = speedButton(QStyle::SP_ArrowRight, "Upload");
  SpeedButton2 = speedButton(QStyle::SP_MediaSeekForward, "Encrypt and Upload");
  SpeedButton3 = speedButton(QStyle::SP_ArrowLeft, "Download");
  SpeedButton4 = speedButton(QStyle::SP_MediaSeekBackward, "Download and Decrypt");
  strip->addStretch();

  // Remote panel.
  Panel4 = new forms::TPanel(this);
  auto* remote = new QVBoxLayout(Panel4);
  Label15 = MakeLabel(kNotConnected, Panel4);
  Label1 = MakeLabel("Remote", Panel4);
  ListBox1 = new forms::TListBox(Panel4);
  ListBox2 = new forms::TListBox(Panel4, true, true);
  for (QWidget* w : std::initializer_list<QWidget*>{Label15, Label1, ListBox1, ListBox2})
    remote->addWidget(w);
  Panel7 = new forms::TPanel(Panel4);
  auto* panel7 = new QVBoxLayout(Panel7);
  Label5 = MakeLabel("", Panel7);
  panel7->addWidget(Label5);
  auto* remoteButtons = new QGridLayout;
  Button7 = new QPushButton("Delete", Panel7);
  Button8 = new QPushButton("Rename", Panel7);
  Button6 = new QPushButton("Edit File", Panel7);
  Button9 = new QPushButton("Make Dir", Panel7);
  Button10 = new QPushButton("Delete Dir", Panel7);
  Button17 = new QPushButton("Dir Stats", Panel7);
  Button12 = new QPushButton("Reset", Panel7);
  int i = 0;
  // Four buttons per row: i / 4 is the row and i % 4 the column. Delete, Rename, Edit File and
  // Make Dir fill row 0; Delete Dir, Dir Stats and Reset fill row 1.
  for (QPushButton* b : {Button7, Button8, Button6, Button9, Button10, Button17, Button12}) {
    remoteButtons->addWidget(b, i / 4, i % 4);
    ++i;
  }
  panel7->addLayout(remoteButtons);
  remote->addWidget(Panel7);

  // Sites and settings.
  auto* right = new QVBoxLayout;
  Panel5 = new forms::TPanel(this);
  auto* panel5 = new QVBoxLayout(Panel5);
  ListBox3 = new forms::TListBox(Panel5);
  Label3 = MakeLabel("", Panel5);
  Label3->setWordWrap(true);
  panel5->addWidget(ListBox3);
  panel5->addWidget(Label3);
  right->addWidget(Panel5);

  Panel6 = new forms::TPanel(this);
  auto* settings = new QGridLayout(Panel6);
  Label6 = MakeLabel("Code Book", Panel6);
  ListBox4 = new forms::TListBox(Panel6);
  settings->addWidget(Label6, 0, 0, 1, 2);
  settings->addWidget(ListBox4, 1, 0, 1, 2);
  // Puts a caption in the given grid cell and its box in the cell below, which is why the rows go
  // 2, 4 and 6.
  auto boxRow = [&](QLabel*& label, const char* caption, QComboBox*& box, int row, int column) {
    label = MakeLabel(caption, Panel6);
    box = MakeBox(Panel6);
    settings->addWidget(label, row, column);
    settings->addWidget(box, row + 1, column);
  };
  boxRow(Label7, "Key Component 1", ComboBox1, 2, 0);
  boxRow(Label8, "Component 2", ComboBox2, 2, 1);
  boxRow(Label9, "Component 3 - Text", ComboBox3, 4, 0);
  boxRow(Label10, "Component 3 - Binary", ComboBox4, 4, 1);
  boxRow(Label11, "Shift Ratio", ComboBox5, 6, 0);
  boxRow(Label13, "Encryption Mode", ComboBox6, 6, 1);
  auto* expansion = new QHBoxLayout;
  CheckBox1 = new QCheckBox(Panel6);
  CheckBox1->setChecked(false);
  Label12 = MakeLabel("Use Expansion", Panel6);
  expansion->addWidget(CheckBox1);
  expansion->addWidget(Label12);
  expansion->addStretch();
  // This row spans both columns; the Kill and Restore buttons take row 9.
  settings->addLayout(expansion, 8, 0, 1, 2);
  Button3 = new QPushButton("&Kill System", Panel6);
  Button4 = new QPushButton("&Restore System", Panel6);
  settings->addWidget(Button3, 9, 0);
  settings->addWidget(Button4, 9, 1);
  right->addWidget(Panel6);

  Panel8 = new forms::TPanel(this);
  auto* panel8 = new QHBoxLayout(Panel8);
  Button5 = MakeButton("Reload", Panel8, panel8);
  Button1 = MakeButton("Disconnect", Panel8, panel8);
  Button2 = MakeButton("E&xit", Panel8, panel8);
  right->addWidget(Panel8);

  CGauge1 = new forms::TCGauge(this);
  CGauge1->hide();
  right->addWidget(CGauge1);

  // The local and remote sides get stretch 3, the settings column gets 2 and the strip none, so
  // the strip stays at its own width.
  auto* top = new QHBoxLayout(this);
  top->addLayout(local, 3);
  top->addWidget(Panel3);
  top->addWidget(Panel4, 3);
  top->addLayout(right, 2);

  Timer1 = new forms::TTimer(this, 1000, false);
  // Each tick of the 1000 ms timer runs Timer1Timer. ShowStep turns the timer on, and the batch's
  // end turns it off.
  Timer1->OnTimer = [this] { Timer1Timer(); };

  NMFTP1.Port = 21;
  NMFTP1.ProxyPort = 0;
  // Each listing line the client reports is appended to Memo1, which ParseListingLines reads
  // later.
  NMFTP1.OnListItem = [this](const std::string& line) { NMFTP1ListItem(line); };
  NMFTP1.OnPacketSent = [this] { NMFTP1PacketSent(); };
  NMFTP1.OnPacketRecvd = [this] { NMFTP1PacketRecvd(); };

  using forms::Guard;
  connect(ListBox3, &QListWidget::itemClicked, this,
          Guard<QListWidgetItem*>([this](QListWidgetItem*) { ListBox3Click(); }));
  connect(ListBox1, &QListWidget::itemDoubleClicked, this,
          Guard<QListWidgetItem*>([this](QListWidgetItem*) { ListBox1DblClick(); }));
  connect(ListBox4, &QListWidget::itemClicked, this,
          Guard<QListWidgetItem*>([this](QListWidgetItem*) { ListBox4Click(); }));
  connect(Button5, &QPushButton::clicked, this, Guard([this] { Button5Click(); }));
  connect(Button1, &QPushButton::clicked, this, Guard([this] { Button1Click(); }));
  connect(Button2, &QPushButton::clicked, this, Guard([this] { Button2Click(); }));
  connect(Button3, &QPushButton::clicked, this, Guard([this] { Button3Click(); }));
  connect(Button4, &QPushButton::clicked, this, Guard([this] { Button4Click(); }));
  connect(Button17, &QPushButton::clicked, this, Guard([this] { Button17Click(); }));
  connect(SpeedButton1, &QToolButton::clicked, this, Guard([this] { SpeedButton1Click(); }));
  connect(SpeedButton2, &QToolButton::clicked, this, Guard([this] { SpeedButton2Click(); }));
  connect(SpeedButton3, &QToolButton::clicked, this, Guard([this] { SpeedButton3Click(); }));
  connect(SpeedButton4, &QToolButton::clicked, this, Guard([this] { SpeedButton4Click(); }));
  // Drive and folder changes run guarded like the button handlers. A drive change moves the folder
  // list, and the folder list's change moves the file list.
  DriveComboBox1->OnChange = [this] { forms::RunGuarded([this] { DriveComboBox1Change(); }); };
  DirectoryListBox1->OnChange = [this] {
    forms::RunGuarded([this] { DirectoryListBox1Change(); });
  };

  // The local side starts where the folder list starts (the root of drive C).
  DriveComboBox1->SetDrive(DirectoryListBox1->Drive());
  FileListBox1->SetDirectory(DirectoryListBox1->Directory());
}

void TFTPCon::SetRemoteModifyButtons(bool enabled) {
  // Dir Stats and Reset stay enabled for every site.
  for (QPushButton* b : {Button6, Button7, Button8, Button9, Button10}) b->setEnabled(enabled);
}

bool TFTPCon::CheckConnected() {
  // Only the value 1 counts as connected.
  if (IsConnected == 1) return true;
  ui::MessageBox("You are not connected to a FTP Server.", "No Connection", ui::MB_OK);
  return false;
}

// Clears the four key boxes, and the shift and mode boxes only when asked, so Reload keeps the
// user's shift ratio and mode. With no setups it tells the user and returns false before filling
// any key box, so those boxes stay empty.
bool TFTPCon::LoadSitesAndKeys(bool withShiftAndMode) {
  for (QComboBox* box : {ComboBox1, ComboBox2, ComboBox3, ComboBox4}) Empty(box);
  if (withShiftAndMode) {
    Empty(ComboBox5);
    Empty(ComboBox6);
  }
  ListBox4->Clear();
  ListBox3->Clear();
  ListBox3->AddAll(ReadSetupNames());
  if (ListBox3->Count() == 0) {
    ui::MessageBox(
        "No Setups have been defined.  Please define the FTP sites you wish to connect with.",
        "No Setups Defined", ui::MB_OK);
    return false;
  }
  // The hourglass starts only after the possible message, so that message shows with the normal
  // cursor.
  ui::HourGlass hourGlass;
  SetItems(ComboBox1, records::ReadWheelSetNames());
  // Each number box lists one number for each whole record in its file.
  FillNumbers(ComboBox2, paths::kK2Dat, records::SchemeRecord::kSize);
  FillNumbers(ComboBox3, paths::kK3Txt, records::ParameterRecord::kSize);
  FillNumbers(ComboBox4, paths::kK3Bin, records::ParameterRecord::kSize);
  ListBox4->AddAll(ReadCodeNames());
  if (withShiftAndMode) {
    std::vector<std::string> ratios;
    // Shift ratios run from 1 to 254, with 1 shown.
    for (int n = 1; n <= 254; ++n) ratios.push_back(std::to_string(n));
    SetItems(ComboBox5, ratios);
    SetItems(ComboBox6, {"Binary", "Text"});
  }
  return true;
}

void TFTPCon::FormActivate() {
  // Each activation starts over. After Restore System closes, the key lists show the restored
  // files, and when setups exist the shift and mode boxes return to 1 and Binary.
  Label3->setText("Select Defined Setup to Connect.");
  Label4->setText("");
  Label5->setText("");
  LoadSitesAndKeys(true);
}

void TFTPCon::ListBox3Click() {
  auto name = ListBox3->FirstSelected();
  // Nothing happens when no site is selected.
  if (!name) return;
  auto site = FindSiteSetup(*name);
  if (!site) {
    // setup.dat changed since the list was filled: nothing to connect to.
    ui::MessageBox(*name + " is no longer defined.", "No Setups Defined", ui::MB_OK);
    return;
  }
  // Anonymous sites get Delete, Rename, Edit File, Make Dir and Delete Dir disabled.
  SetRemoteModifyButtons(!site->IsAnonymous());

  Memo1.Clear();
  ListBox1->Clear();
  ListBox1->Add("..");
  ListBox2->Clear();
  forms::ShowStatus(Label3, "Connecting...");
  ui::HourGlass hourGlass;

  if (site->UsesProxy()) {
    // The port is parsed before the client is touched, so a bad port throws while the client's
    // proxy settings are still as they were.
    int port = ProxyPortNumber(site->ProxyPort);
    NMFTP1.Proxy = site->ProxyServer;
    NMFTP1.ProxyPort = port;
  } else {
    // A site without a proxy connects directly, whatever an earlier site used.
    NMFTP1.Proxy.clear();
    NMFTP1.ProxyPort = 0;
  }
  NMFTP1.Host = site->Host;
  NMFTP1.Port = 21;
  NMFTP1.UserID = site->UserId;
  NMFTP1.Password = site->Password;
  NMFTP1.Connect();

  forms::ShowStatus(Label3, "Connected.  Retrieving Files.");
  Label14->setText(forms::ToQ(NMFTP1.GetLocalIP()));
  Label15->setText(forms::ToQ(NMFTP1.GetRemoteIP()));

  NMFTP1.List();
  // Set only after Connect and List have returned; if either throws, the flag keeps its earlier
  // value.
  IsConnected = 1;
  // The lines gathered in Memo1 during List are parsed into the folder and file lists.
  ParseListingLines();
  ui::SetCursor(ui::Cursor::Default);
  SkipEmptyFileNames();
}

void TFTPCon::NMFTP1ListItem(const std::string& line) {
  Memo1.Append(line);
}

void TFTPCon::ParseListingLines() {
  // Folders are added one at a time after the two-dot entry; files go in with one AddAll.
  ParsedListing parsed = ParseListing(Memo1.Lines);
  for (const auto& folder : parsed.Folders) ListBox1->Add(folder);
  ListBox2->AddAll(std::move(parsed.Files));
}

void TFTPCon::SkipEmptyFileNames() {
  // Empty names sort first; the first real name is shown at the top.
  int row = 0;
  while (row + 1 < ListBox2->Count() && ListBox2->Text(row).empty()) ++row;
  if (row > 0) ListBox2->SetTopIndex(row);
}

// Rebuilds both remote lists from whatever Memo1 now holds, keeping the two-dot entry at the head
// of the folder list.
void TFTPCon::ResetRemoteLists() {
  ListBox1->Clear();
  ListBox1->Add("..");
  ListBox2->Clear();
  ParseListingLines();
  SkipEmptyFileNames();
}

void TFTPCon::Button5Click() {
  if (!CheckConnected()) return;
  forms::ShowStatus(Label5, "Reloading List...");
  {
    ui::HourGlass hourGlass;
    Memo1.Clear();
    forms::ShowStatus(Label3, "Reloading Files.");
    NMFTP1.List();
    ListBox1->Clear();
    ListBox1->Add("..");
    ListBox2->Clear();
    ParseListingLines();
    Label5->setText("");
    SkipEmptyFileNames();
  }
  // False keeps the shift ratio and mode the user chose.
  LoadSitesAndKeys(false);
}

void TFTPCon::Button1Click() {
  if (!CheckConnected()) return;
  forms::ShowStatus(Label3, "Disconnecting...");
  NMFTP1.Disconnect();
  Label3->setText("Disconnected.");
  Label15->setText(kNotConnected);
  // Cleared only after Disconnect returns.
  IsConnected = 0;
  ListBox1->Clear();
  ListBox2->Clear();
  Memo1.Clear();
}

void TFTPCon::Button2Click() {
  // Disconnects only when connected; the window closes either way.
  if (IsConnected == 1) {
    forms::ShowStatus(Label3, "Disconnecting...");
    NMFTP1.Disconnect();
    Label3->setText("Disconnected.");
    IsConnected = 0;
  }
  Close();
}

void TFTPCon::ListBox1DblClick() {
  ui::HourGlass hourGlass;
  // A selected folder, including the two-dot entry, is entered and listed. With nothing selected,
  // the lists are rebuilt from the unchanged Memo1.
  if (auto folder = ListBox1->FirstSelected()) {
    NMFTP1.ChangeDir(*folder);
    Memo1.Clear();
    NMFTP1.List();
  }
  ResetRemoteLists();
}

void TFTPCon::ListBox4Click() {
  ui::HourGlass hourGlass;
  auto name = ListBox4->FirstSelected();
  if (!name) return;
  // Only the four key-component boxes are set; shift ratio, mode and expansion stay as they were.
  // A name not found in the code book changes nothing.
  if (auto entry = FindCodeBookEntry(*name)) {
    ComboBox1->setEditText(forms::ToQ(entry->WheelSetName));
    ComboBox2->setEditText(forms::ToQ(entry->SchemeNumber));
    ComboBox3->setEditText(forms::ToQ(entry->TextParameterNumber));
    ComboBox4->setEditText(forms::ToQ(entry->BinaryParameterNumber));
  }
}

void TFTPCon::Timer1Timer() {
  // Picks the line the same way the batch's end does, so the blink and its clearing touch the same
  // label.
  QLabel* line = StatusBlink.BlinksLocalLine() ? Label4 : Label5;
  line->setText(forms::ToQ(StatusBlinkTick(StatusBlink, line->text().toStdString())));
}

void TFTPCon::NMFTP1PacketSent() {
  // Sent bytes over total drive the gauge during uploads; received bytes over total drive it
  // during downloads.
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

// ---- Transfers --------------------------------------------------------------------------

std::optional<std::vector<std::string>> TFTPCon::PassTransferGates(forms::TListBox* source,
                                                                   const char* cryptWord) {
  // The checks run in order: system files (encrypted only), connection, the list's selection, and
  // then the Yes/No/Cancel question for an encrypted batch of two or more files. Anything but Yes
  // abandons.
  if (cryptWord && !records::IsSystemPresent()) {
    ui::MessageBox(
        "There are currently no System Files available in order to transmit Encrypted.  "
        "Please Create or Restore the System Files before continuing.",
        "No System", ui::MB_OK);
    return std::nullopt;
  }
  if (!CheckConnected()) return std::nullopt;
  std::vector<std::string> names = source->SelectedTexts();
  if (names.empty()) {
    ui::MessageBox("There are no Files selected for transmission.", "No Files Selected", ui::MB_OK);
    return std::nullopt;
  }
  if (cryptWord && names.size() > 1) {
    const std::string question =
        std::string("WARNING: All files selected will be ") + cryptWord +
        " with the current settings and encryption mode specified.  If you want to process "
        "each file with different settings, you should process them seperately.  Do you wish "
        "to Continue with the cryptive transfer?";
    if (ui::MessageBox(question, "Are you Sure?", ui::MB_YESNOCANCEL) != ui::IDYES)
      return std::nullopt;
  }
  return names;
}

transfer::SettingsPanel TFTPCon::SettingsPanelTexts() const {
  transfer::SettingsPanel panel;
  // Edit texts as typed, which are not necessarily listed items.
  panel.WheelSetName = BoxText(ComboBox1);
  panel.SchemeNumber = BoxText(ComboBox2);
  panel.TextParameterNumber = BoxText(ComboBox3);
  panel.BinaryParameterNumber = BoxText(ComboBox4);
  panel.ShiftRatio = BoxText(ComboBox5);
  panel.EncryptionMode = BoxText(ComboBox6);
  panel.UseExpansion = CheckBox1->isChecked();
  return panel;
}

void TFTPCon::ShowStep(QLabel* line, int direction, const std::string& text) {
  forms::ShowStatus(line, text);
  // Direction 2 goes with Label4 and 3 with Label5, matching the line the blink state picks.
  StatusBlink.Restart(direction);
  Timer1->SetEnabled(true);
}

void TFTPCon::ShowGaugeAtZero() {
  // Zeroed before showing, so the previous file's percentage does not flash.
  CGauge1->SetProgress(0);
  CGauge1->show();
}

std::string TFTPCon::LocalPath(const std::string& name) const {
  return drive::JoinWin(DirectoryListBox1->Directory(), name);
}

void TFTPCon::UploadAs(const std::string& localPath, const std::string& name) {
  NMFTP1.Mode(ftp::MODE_IMAGE);
  NMFTP1.Upload(localPath, name);
  // Compares without regard to case: an entry REPORT.TXT already listed stops report.txt from
  // being added again.
  const auto listed = ListBox2->Texts();
  if (std::none_of(listed.begin(), listed.end(),
                   [&](const std::string& entry) { return text::EqualNoCase(entry, name); }))
    ListBox2->Add(name);
}

void TFTPCon::DownloadTo(const std::string& name, const std::string& localPath) {
  NMFTP1.Mode(ftp::MODE_IMAGE);
  NMFTP1.Download(name, localPath);
  // Refreshes the local file list so the new file appears.
  FileListBox1->Update();
}

bool TFTPCon::RefuseRemoteName(const std::string& name) {
  if (!transfer::IsRefusedRemoteName(name)) return false;
  // Told through TellDuringBatch, which returns to the hourglass afterwards; the caller then skips
  // the name.
  TellDuringBatch(transfer::RefusedRemoteNameText(name), transfer::kRefusedRemoteNameCaption);
  return true;
}

void TFTPCon::SpeedButton2Click() {
  auto names = PassTransferGates(FileListBox1, "encrypted");
  if (!names) return;
  // One cipher setup serves the whole batch, which is why several files ask for confirmation
  // first.
  transfer::FillCipherSettings(SettingsPanelTexts());
  TransferBatch batch(*this, FileListBox1);
  for (const std::string& name : *names) {
    ShowStep(Label4, 2, "Encrypting " + name);
    ShowGaugeAtZero();
    // Encrypts the local file into crypt.dat. On Done, crypt.dat is what gets uploaded, under the
    // original name.
    const transfer::CryptResult result = transfer::EncryptForUpload(LocalPath(name));
    if (result != transfer::CryptResult::Done) {
      Label4->setText("");
      // A setup failure ends the batch and keeps the selection; any other failure skips only this
      // file.
      if (result == transfer::CryptResult::SetupFailed) return batch.EndAfterSetupFailure();
      continue;  // the file routine told the user; crypt.dat holds nothing of this file
    }
    ShowStep(Label4, 2, "Sending " + name);
    UploadAs(std::string(paths::kCryptDat), name);
    Label4->setText("");
  }
  batch.Finish();
}

void TFTPCon::SpeedButton4Click() {
  auto names = PassTransferGates(ListBox2, "decrypted");
  if (!names) return;
  transfer::FillCipherSettings(SettingsPanelTexts());
  TransferBatch batch(*this, ListBox2);
  for (const std::string& name : *names) {
    if (RefuseRemoteName(name)) continue;
    const std::string local = LocalPath(name);
    ShowStep(Label5, 3, "Getting " + name);
    ShowGaugeAtZero();
    DownloadTo(name, local);
    forms::ShowStatus(Label5, "Decrypting");
    // Present decrypts the file, Absent leaves it as downloaded, and Unreadable tells the user and
    // goes on to the next file.
    switch (transfer::ReadSignature(local)) {
      case transfer::Signature::Present:
        // A failed decryption leaves the downloaded file as it arrived.
        if (transfer::DecryptDownload(local) == transfer::CryptResult::SetupFailed) {
          Label5->setText("");
          return batch.EndAfterSetupFailure();
        }
        break;
      case transfer::Signature::Absent:
        break;  // a plain file stays as downloaded
      case transfer::Signature::Unreadable:
        TellDuringBatch(
            "The file " + local + " could not be read to check whether it is encrypted.",
            "File Error");
        break;
    }
    Label5->setText("");
  }
  batch.Finish();
}

void TFTPCon::SpeedButton1Click() {
  // With no cryptWord, only the connection and the selection are checked, and no confirmation is
  // asked.
  auto names = PassTransferGates(FileListBox1, nullptr);
  if (!names) return;
  TransferBatch batch(*this, FileListBox1);
  for (const std::string& name : *names) {
    ShowStep(Label4, 2, "Sending " + name);
    ShowGaugeAtZero();
    UploadAs(LocalPath(name), name);
    Label4->setText("");
  }
  batch.Finish();
}

void TFTPCon::SpeedButton3Click() {
  auto names = PassTransferGates(ListBox2, nullptr);
  if (!names) return;
  TransferBatch batch(*this, ListBox2);
  for (const std::string& name : *names) {
    // Refused names are skipped after the user is told.
    if (RefuseRemoteName(name)) continue;
    ShowStep(Label5, 3, "Getting " + name);
    ShowGaugeAtZero();
    DownloadTo(name, LocalPath(name));
    Label5->setText("");
  }
  batch.Finish();
}

void TFTPCon::Button3Click() {
  KillSystemFiles(/*appendLogRecord=*/false);
}

void TFTPCon::Button4Click() {
  // When Restore System closes, this window's activation reloads the key-component lists.
  OpenRestoreSystem();
}

}  // namespace corvane

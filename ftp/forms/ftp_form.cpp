// The FTP window's construction, panel by panel, and the wiring of its handlers.
#include "ftp/forms/ftp_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

#include <initializer_list>

#include "ftp/forms/ftp_form_shared.h"
#include "platform/forms/application.h"
#include "platform/forms/combo_boxes.h"

namespace corvane::ftp_forms {

TFTPCon* FTPCon = nullptr;

namespace {

// Fits a 1024 x 768 screen with room for a title bar and a task bar; holds the right column
// with the gauge's place below it.
constexpr int kLeastHeight = 630;

QPushButton* MakeButton(const char* caption, QWidget* parent, QBoxLayout* layout) {
  auto* button = new QPushButton(caption, parent);
  layout->addWidget(button);
  return button;
}

// A side's file buttons, three to a row: in one row each side's buttons alone would take
// half of a 1024-pixel screen.
QGridLayout* ButtonRows(std::initializer_list<QPushButton*> buttons) {
  constexpr int kPerRow = 3;
  auto* grid = new QGridLayout;
  int i = 0;
  for (QPushButton* b : buttons) {
    grid->addWidget(b, i / kPerRow, i % kPerRow);
    ++i;
  }
  return grid;
}

QLabel* MakeLabel(const char* caption, QWidget* parent) {
  return new QLabel(caption, parent);
}

// A list that shows at least `rows` entries, however the window is sized.
void ShowRows(QListWidget* list, int rows) {
  list->setMinimumHeight(rows * list->fontMetrics().lineSpacing() + 2 * list->frameWidth() + 4);
}

}  // namespace

TFTPCon::TFTPCon() : TForm("Quorix Encryption FTP v4.0") {
  setWindowState(Qt::WindowMaximized);
  resize(630, 424);
  // Shown maximized; where no window manager maximizes it, it still opens tall enough for its
  // lists to show a few entries each and its settings to stand clear of one another.
  setMinimumHeight(kLeastHeight);

  auto* top = new QHBoxLayout(this);
  top->addLayout(BuildLocalPanel(), 3);
  top->addWidget(BuildTransferStrip());
  top->addWidget(BuildRemotePanel(), 3);
  top->addLayout(BuildSitesAndSettings(), 2);

  Timer1 = new forms::TTimer(this, 1000, false);
  Timer1->OnTimer = [this] { Timer1Timer(); };

  NMFTP1.Port = 21;
  NMFTP1.ProxyPort = 0;
  NMFTP1.OnListItem = [this](std::string_view line) { NMFTP1ListItem(line); };
  NMFTP1.OnPacketSent = [this] { NMFTP1PacketSent(); };
  NMFTP1.OnPacketRecvd = [this] { NMFTP1PacketRecvd(); };
  NMFTP1.OnConnectionLost = [this] { NMFTP1ConnectionLost(); };

  WireHandlers();

  // The local side starts where the folder list starts (the root of drive C).
  DriveComboBox1->SetDrive(DirectoryListBox1->Drive());
  FileListBox1->SetDirectory(DirectoryListBox1->Directory());
}

// Drive, folders and files of the local disk, its status line and its file buttons.
QLayout* TFTPCon::BuildLocalPanel() {
  auto* local = new QVBoxLayout;
  Label14 = MakeLabel(kNotConnected, this);
  Label2 = MakeLabel("Local", this);
  DriveComboBox1 = new forms::TDriveComboBox(this);
  DirectoryListBox1 = new forms::TDirectoryListBox(this);
  FileListBox1 = new forms::TFileListBox(this);
  for (QWidget* w : std::initializer_list<QWidget*>{Label14, Label2, DriveComboBox1,
                                                    DirectoryListBox1, FileListBox1})
    local->addWidget(w);
  Panel2 = new forms::TPanel(this);
  auto* panel2 = new QVBoxLayout(Panel2);
  Label4 = MakeLabel("", Panel2);
  panel2->addWidget(Label4);
  Button13 = new QPushButton("Delete Files", Panel2);
  Button14 = new QPushButton("Rename Files", Panel2);
  Button15 = new QPushButton("Make Dir", Panel2);
  Button16 = new QPushButton("Edit File", Panel2);
  Button11 = new QPushButton("Reset", Panel2);
  panel2->addLayout(ButtonRows({Button13, Button14, Button15, Button16, Button11}));
  local->addWidget(Panel2);
  return local;
}

// The four glyph buttons between the two sides.
QWidget* TFTPCon::BuildTransferStrip() {
  Panel3 = new forms::TPanel(this);
  auto* strip = new QVBoxLayout(Panel3);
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
  return Panel3;
}

// Folders and files of the remote side, its status line and its file buttons.
QWidget* TFTPCon::BuildRemotePanel() {
  Panel4 = new forms::TPanel(this);
  auto* remote = new QVBoxLayout(Panel4);
  Label15 = MakeLabel(kNotConnected, Panel4);
  Label1 = MakeLabel("Remote", Panel4);
  ListBox1 = new TRemoteListBox(Panel4);
  ListBox2 = new TRemoteListBox(Panel4, true, true);
  for (QWidget* w : std::initializer_list<QWidget*>{Label15, Label1, ListBox1, ListBox2})
    remote->addWidget(w);
  Panel7 = new forms::TPanel(Panel4);
  auto* panel7 = new QVBoxLayout(Panel7);
  Label5 = MakeLabel("", Panel7);
  panel7->addWidget(Label5);
  Button7 = new QPushButton("Delete", Panel7);
  Button8 = new QPushButton("Rename", Panel7);
  Button6 = new QPushButton("Edit File", Panel7);
  Button9 = new QPushButton("Make Dir", Panel7);
  Button10 = new QPushButton("Delete Dir", Panel7);
  Button17 = new QPushButton("Dir Stats", Panel7);
  Button12 = new QPushButton("Reset", Panel7);
  panel7->addLayout(ButtonRows({Button7, Button8, Button6, Button9, Button10, Button17, Button12}));
  remote->addWidget(Panel7);
  return Panel4;
}

// The site list, the settings panel, Reload / Disconnect / Exit and the gauge.
QLayout* TFTPCon::BuildSitesAndSettings() {
  auto* right = new QVBoxLayout;
  Panel5 = new forms::TPanel(this);
  auto* panel5 = new QVBoxLayout(Panel5);
  ListBox3 = new forms::TListBox(Panel5);
  Label3 = MakeLabel("", Panel5);
  Label3->setWordWrap(true);
  ShowRows(ListBox3, 6);
  panel5->addWidget(ListBox3);
  panel5->addWidget(Label3);
  right->addWidget(Panel5);

  Panel6 = new forms::TPanel(this);
  auto* panel6 = new QVBoxLayout(Panel6);
  Label6 = MakeLabel("Code Book", Panel6);
  ListBox4 = new forms::TListBox(Panel6);
  ShowRows(ListBox4, 4);
  panel6->addWidget(Label6);
  panel6->addWidget(ListBox4);
  auto* settings = new QGridLayout;
  panel6->addLayout(settings);
  forms::AddCaptionedBoxes(settings, Panel6, 0,
                           {{"Key Component 1", Label7, ComboBox1},
                            {"Component 2", Label8, ComboBox2},
                            {"Component 3 - Text", Label9, ComboBox3},
                            {"Component 3 - Binary", Label10, ComboBox4},
                            {"Shift Ratio", Label11, ComboBox5},
                            {"Encryption Mode", Label13, ComboBox6}});
  auto* expansion = new QHBoxLayout;
  CheckBox1 = new QCheckBox(Panel6);
  CheckBox1->setChecked(false);
  Label12 = MakeLabel("Use Expansion", Panel6);
  expansion->addWidget(CheckBox1);
  expansion->addWidget(Label12);
  expansion->addStretch();
  settings->addLayout(expansion, 6, 0, 1, 2);
  Button3 = new QPushButton("&Kill System", Panel6);
  Button4 = new QPushButton("&Restore System", Panel6);
  settings->addWidget(Button3, 7, 0);
  settings->addWidget(Button4, 7, 1);
  right->addWidget(Panel6);

  Panel8 = new forms::TPanel(this);
  auto* panel8 = new QHBoxLayout(Panel8);
  Button5 = MakeButton("Reload", Panel8, panel8);
  Button1 = MakeButton("Disconnect", Panel8, panel8);
  Button2 = MakeButton("E&xit", Panel8, panel8);
  right->addWidget(Panel8);

  CGauge1 = new forms::TCGauge(this);
  // The gauge keeps its place while hidden: the column above it stays put as it comes and goes.
  QSizePolicy keepPlace = CGauge1->sizePolicy();
  keepPlace.setRetainSizeWhenHidden(true);
  CGauge1->setSizePolicy(keepPlace);
  CGauge1->hide();
  right->addWidget(CGauge1);
  return right;
}

void TFTPCon::WireHandlers() {
  using forms::Guard;
  auto onClick = [this](QAbstractButton* button, void (TFTPCon::*handler)()) {
    connect(button, &QAbstractButton::clicked, this,
            Guard([this, handler] { (this->*handler)(); }));
  };
  // Connection and listings.
  connect(ListBox3, &QListWidget::itemClicked, this,
          Guard<QListWidgetItem*>([this](QListWidgetItem*) { ListBox3Click(); }));
  connect(ListBox1, &QAbstractItemView::doubleClicked, this,
          Guard<const QModelIndex&>([this](const QModelIndex&) { ListBox1DblClick(); }));
  connect(ListBox4, &QListWidget::itemClicked, this,
          Guard<QListWidgetItem*>([this](QListWidgetItem*) { ListBox4Click(); }));
  onClick(Button5, &TFTPCon::Button5Click);
  onClick(Button1, &TFTPCon::Button1Click);
  onClick(Button2, &TFTPCon::Button2Click);
  DriveComboBox1->OnChange = [this] { forms::RunGuarded([this] { DriveComboBox1Change(); }); };
  DirectoryListBox1->OnChange = [this] {
    forms::RunGuarded([this] { DirectoryListBox1Change(); });
  };
  // Transfers and the system buttons.
  onClick(SpeedButton1, &TFTPCon::SpeedButton1Click);
  onClick(SpeedButton2, &TFTPCon::SpeedButton2Click);
  onClick(SpeedButton3, &TFTPCon::SpeedButton3Click);
  onClick(SpeedButton4, &TFTPCon::SpeedButton4Click);
  onClick(Button3, &TFTPCon::Button3Click);
  onClick(Button4, &TFTPCon::Button4Click);
  // Directory statistics.
  onClick(Button17, &TFTPCon::Button17Click);
  // File management.
  onClick(Button13, &TFTPCon::Button13Click);
  onClick(Button14, &TFTPCon::Button14Click);
  onClick(Button15, &TFTPCon::Button15Click);
  onClick(Button16, &TFTPCon::Button16Click);
  onClick(Button11, &TFTPCon::Button11Click);
  onClick(Button7, &TFTPCon::Button7Click);
  onClick(Button8, &TFTPCon::Button8Click);
  onClick(Button9, &TFTPCon::Button9Click);
  onClick(Button10, &TFTPCon::Button10Click);
  onClick(Button6, &TFTPCon::Button6Click);
  onClick(Button12, &TFTPCon::Button12Click);
}

}  // namespace corvane::ftp_forms

#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

#include "ftp/file_management.h"
#include "ftp/forms/remote_list.h"
#include "ftp/hand_over.h"
#include "ftp/listing.h"
#include "ftp/site_setup.h"
#include "ftp/status_blink.h"
#include "ftp/transfer.h"
#include "platform/forms/drive_lists.h"
#include "platform/forms/file_list.h"
#include "platform/forms/form.h"
#include "platform/forms/widgets.h"
#include "platform/ftpclient/nmftp.h"

namespace corvane::ftp_forms {

// The FTP window: one site at a time, the local disk and the remote folder side by side, the
// key components for encrypted transfers, transfers and file management.
//
// Where things are: the construction, panel by panel, in ftp_form.cpp; the handlers by what
// they do in ftp_form_connection.cpp (connecting, listings, blink and gauge),
// ftp_form_transfers.cpp (the four transfers and the system buttons), ftp_form_local_files.cpp
// and ftp_form_remote_files.cpp (file management on either side). The logic that needs no
// window lives beside them (listing.h, transfer.h, status_blink.h, file_management.h,
// hand_over.h, remote_names.h).
class TFTPCon : public forms::TForm {
  Q_OBJECT
 public:
  TFTPCon();

  // Connection and listings.
  void FormActivate() override;
  void ListBox3Click();  // connect through a site
  void NMFTP1ListItem(std::string_view line);
  void Button5Click();  // Reload
  void Button1Click();  // Disconnect
  void Button2Click();  // Exit
  void ListBox1DblClick();
  void ListBox4Click();  // code-book pick
  void Timer1Timer();
  void NMFTP1PacketSent();
  void NMFTP1PacketRecvd();
  void NMFTP1ConnectionLost();
  void DriveComboBox1Change();
  void DirectoryListBox1Change();

  // Transfers and the settings panel's system buttons.
  void SpeedButton1Click();  // plain upload
  void SpeedButton2Click();  // encrypted upload
  void SpeedButton3Click();  // plain download
  void SpeedButton4Click();  // decrypting download
  void Button3Click();       // Kill System
  void Button4Click();       // Restore System
  // The title bar's close during a transfer: asks whether to stop it; Yes stops it and the
  // window closes once the transfer's handler has told what became of the file.
  void CloseDuringCall() override;

  // Directory statistics.
  void Button17Click();  // Dir Stats

  // Local file management.
  void Button13Click();  // Delete Files
  void Button14Click();  // Rename Files
  void Button15Click();  // Make Dir
  void Button16Click();  // Edit File
  void Button11Click();  // Reset

  // Remote file management.
  void Button7Click();   // Delete
  void Button8Click();   // Rename
  void Button9Click();   // Make Dir
  void Button10Click();  // Delete Dir
  void Button6Click();   // Edit File
  void Button12Click();  // Reset

  // Steps the transfers and the file management share.
  // Rebuilds the remote lists from Memo1 (the folder list only when `folders`); callers
  // clear ListBox1, add "..", clear ListBox2.
  void ParseListingLines(bool folders = true);
  void SkipEmptyFileNames();
  // Whether a site is connected: the component's connection is the one source (a site
  // whose first listing fails is disconnected again; a connection the server drops is gone).
  bool IsConnected() const { return NMFTP1.Connected(); }
  // The connected gate: true when connected, else tells the user and gives false.
  bool CheckConnected();
  // Lists the current remote folder into Memo1. A listing that fails leaves Memo1 as it was,
  // so that it keeps describing the remote lists, which still show that listing.
  void ListRemoteFolder();
  // The remote lists afresh from the current remote folder.
  void ResetRemoteLists();
  // Empties both remote lists and puts ".." first in the folder list.
  void ClearRemoteLists();

  // Local panel.
  QLabel* Label14;  // local address
  QLabel* Label2;
  forms::TDriveComboBox* DriveComboBox1;
  forms::TDirectoryListBox* DirectoryListBox1;
  forms::TFileListBox* FileListBox1;
  forms::TPanel* Panel2;
  QLabel* Label4;         // local status line
  QPushButton* Button13;  // Delete Files
  QPushButton* Button14;  // Rename Files
  QPushButton* Button15;  // Make Dir
  QPushButton* Button16;  // Edit File
  QPushButton* Button11;  // Reset
  // Transfer strip.
  forms::TPanel* Panel3;
  forms::TSpeedButton* SpeedButton1;  // plain upload
  forms::TSpeedButton* SpeedButton2;  // encrypted upload
  forms::TSpeedButton* SpeedButton3;  // plain download
  forms::TSpeedButton* SpeedButton4;  // decrypting download
  // Remote panel.
  forms::TPanel* Panel4;
  QLabel* Label15;  // remote address
  QLabel* Label1;
  TRemoteListBox* ListBox1;  // remote folders, ".." first
  TRemoteListBox* ListBox2;  // remote files, sorted, several selectable
  forms::TPanel* Panel7;
  QLabel* Label5;         // remote status line
  QPushButton* Button7;   // Delete
  QPushButton* Button8;   // Rename
  QPushButton* Button6;   // Edit File
  QPushButton* Button9;   // Make Dir
  QPushButton* Button10;  // Delete Dir
  QPushButton* Button17;  // Dir Stats
  QPushButton* Button12;  // Reset
  // Sites.
  forms::TPanel* Panel5;
  forms::TListBox* ListBox3;  // site setup names
  QLabel* Label3;             // connection status line
  // Settings panel.
  forms::TPanel* Panel6;
  QLabel* Label6;
  forms::TListBox* ListBox4;  // code names
  QLabel* Label7;
  QComboBox* ComboBox1;  // wheel-set name
  QLabel* Label8;
  QComboBox* ComboBox2;  // scheme number
  QLabel* Label9;
  QComboBox* ComboBox3;  // text parameter number
  QLabel* Label10;
  QComboBox* ComboBox4;  // binary parameter number
  QLabel* Label11;
  QComboBox* ComboBox5;  // shift ratio
  QLabel* Label13;
  QComboBox* ComboBox6;  // encryption mode
  QCheckBox* CheckBox1;  // use expansion
  QLabel* Label12;
  QPushButton* Button3;  // Kill System
  QPushButton* Button4;  // Restore System
  forms::TPanel* Panel8;
  QPushButton* Button5;  // Reload
  QPushButton* Button1;  // Disconnect
  QPushButton* Button2;  // Exit
  forms::TCGauge* CGauge1;
  forms::TTimer* Timer1;

  // The raw lines of the current remote listing (a hidden store, not shown).
  ftp::ListingMemo Memo1;
  ftpclient::TNMFTP NMFTP1;

  // Module state shared by the window's handlers.
  ftp::StatusBlinkState StatusBlink;

 private:
  // Construction, panel by panel (ftp_form.cpp); each returns what the window lays out.
  QLayout* BuildLocalPanel();
  QWidget* BuildTransferStrip();
  QWidget* BuildRemotePanel();
  QLayout* BuildSitesAndSettings();
  void WireHandlers();

  // Fills the site list, and with sites defined the key-component boxes and code names;
  // false (after telling the user) when no site is defined.
  bool LoadSitesAndKeys(bool withShiftAndMode);
  void SetRemoteModifyButtons(bool enabled);
  // Sets the component from a site setup and connects.
  void ConnectTo(const ftp::SiteSetupRecord& site);
  // Status line, remote address and remote lists as the window shows no connection.
  void ShowDisconnected();

  // The gates of a transfer: the system (encrypted transfers only, named by the word the
  // question uses, "encrypted" or "decrypted"), the connection, a selection in `source` and,
  // for several encrypted files, the user's consent. The selected names, or nothing.
  std::optional<std::vector<std::string>> PassTransferGates(std::vector<std::string> selected,
                                                            const char* cryptWord);
  // Writes a step text into a status line and restarts the blink on it.
  void ShowStep(QLabel* line, int direction, const std::string& text);
  void ShowGaugeAtZero();
  std::string LocalPath(const std::string& name) const;
  // Uploads a local file under `name` in image mode and lists the name.
  void UploadAs(const std::string& localPath, const std::string& name);
  // Lists an uploaded name in the remote list unless it is there in any letter case.
  void ListUploaded(const std::string& name);
  // Downloads `name` in image mode into the local folder (each piece also to `tap`, when
  // given) and shows the new file.
  void DownloadTo(const std::string& name, const std::string& localPath,
                  ftpclient::DownloadTap* tap = nullptr);
  // Tells the user a remote name cannot become a local file name; true when it is refused.
  bool RefuseRemoteName(const std::string& name);
  ftp::SettingsPanel SettingsPanelTexts() const;

  // File management (ftp_form_local_files.cpp, ftp_form_remote_files.cpp).
  // The selection gate: true when `selected` holds an entry, else tells the user `none`.
  bool CheckSelected(const std::vector<std::string>& selected, std::string_view none);
  // A file of the current local folder by its full path; nothing (after telling the user)
  // when the path is longer than `limit`.
  std::optional<std::string> LocalFileOrRefuse(const std::string& name,
                                               ftp::PathLimit limit = ftp::kLocalPathLimit);
  // Writes a hand-over file; false after telling the user it could not be written.
  bool HandOver(std::string_view winPath, std::string_view text);
  // The remote edit of one file: download into the tmp folder, the editor, the upload when
  // the editor saved. False when a transfer failed (the user has been told), which ends the
  // run.
  bool EditRemoteFile(const std::string& name);
  // The reload of the remote lists that follows a file operation.
  void ReloadRemote(ftp::RemoteReload how);
};

extern TFTPCon* FTPCon;

}  // namespace corvane::ftp_forms

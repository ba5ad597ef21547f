/*
 * Runs the Define FTP Sites dialog: a list of setup names beside six edit boxes and four buttons.
 * Activation resets the boxes and refills the list from the setup store; a click on a name loads
 * that site into the boxes. Save reads the boxes into a record, checks it, saves it and reports
 * the outcome; Delete removes the selected setup, then refills the list or reports that none are
 * left. Each action calls the ftp/site_setup functions afresh rather than keeping site data
 * between clicks, and the Password box is a subclass that selects its text when focused.
 */
#include "ftp/forms/define_form.h"

#include <QFocusEvent>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "ftp/site_setup.h"
#include "platform/core/ui.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "platform/forms/widgets.h"

namespace corvane::ftp_forms {

TDefine* Define = nullptr;

namespace {

std::string Text(const QLineEdit* edit) {
  // QString::toStdString gives UTF-8, which is the form the site setup functions receive.
  return edit->text().toStdString();
}

// The Password box selects its whole text when it takes the focus, by Tab as by a click, so
// that what the user types replaces the default instead of adding to it. A click would
// otherwise place the cursor where it landed and drop the selection.
class SelectAllOnFocus : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    // Coming back to the window leaves the box as the user left it.
    if (reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
        reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
      selectAll();
    // The release of the very click that gave the focus would place the cursor and drop the
    // selection just made, so that release is flagged to select again.
    selectOnRelease_ = reason == Qt::MouseFocusReason;
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLineEdit::mouseReleaseEvent(event);
    // Only the click that brought the focus; later clicks place the cursor as usual.
    if (selectOnRelease_) selectAll();
    // Cleared on every release, so only the first release after a focusing click selects.
    selectOnRelease_ = false;
  }

 private:
  // True only between a focus-in caused by the mouse and the next mouse release.
  bool selectOnRelease_ = false;
};

}  // namespace

TDefine::TDefine() : TForm("Define FTP Sites") {
  // The bold font is set on the dialog, so every control in it inherits it.
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);

  ListBox1 = new forms::TListBox(this);
  auto* grid = new QGridLayout;
  auto row = [&](QLabel*& label, const char* caption, QLineEdit*& edit, int r, int width,
                 QLineEdit* made = nullptr) {
    label = new QLabel(caption, this);
    edit = made ? made : new QLineEdit(this);
    if (width > 0) edit->setFixedWidth(width);
    grid->addWidget(label, r, 0);
    grid->addWidget(edit, r, 1, Qt::AlignLeft);
    edit->setMinimumWidth(width > 0 ? width : 240);
  };
  row(Label6, "Setup Name", Edit6, 0, 0);
  row(Label1, "Host", Edit1, 1, 0);
  row(Label2, "User ID", Edit2, 2, 0);
  // Edit3 becomes the select-on-focus subclass, and its echo mode is set below once the row
  // exists.
  row(Label3, "Password", Edit3, 3, 0, new SelectAllOnFocus(this));
  row(Label4, "Proxy Server", Edit4, 4, 0);
  row(Label5, "Proxy Port", Edit5, 5, 64);
  Edit3->setEchoMode(QLineEdit::Password);

  Button2 = new QPushButton("&Save", this);
  Button3 = new QPushButton("&Delete", this);
  Button4 = new QPushButton("&Reset", this);
  Button1 = new QPushButton("E&xit", this);
  auto* buttons = new QHBoxLayout;
  // The buttons appear in the order Save, Delete, Reset, Exit, not in the order of their numbers.
  for (QPushButton* b : {Button2, Button3, Button4, Button1}) buttons->addWidget(b);

  auto* right = new QVBoxLayout;
  right->addLayout(grid);
  right->addStretch();
  right->addLayout(buttons);
  auto* top = new QHBoxLayout(this);
  top->addWidget(ListBox1);
  top->addLayout(right);

  connect(ListBox1, &QListWidget::itemClicked, this,
          forms::Guard<QListWidgetItem*>([this](QListWidgetItem*) { ListBox1Click(); }));
  connect(Button2, &QPushButton::clicked, this, forms::Guard([this] { Button2Click(); }));
  connect(Button3, &QPushButton::clicked, this, forms::Guard([this] { Button3Click(); }));
  connect(Button4, &QPushButton::clicked, this, forms::Guard([this] { Button4Click(); }));
  connect(Button1, &QPushButton::clicked, this, forms::Guard([this] { Button1Click(); }));
}

void TDefine::DefaultBoxes() {
  for (QLineEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) edit->clear();
  // All boxes are emptied, then the Password box gets "anonymous" as its default.
  Edit3->setText("anonymous");
}

void TDefine::FillNames() {
  // Clearing first makes the list mirror ReadSetupNames in its order, with no leftovers.
  ListBox1->Clear();
  ListBox1->AddAll(ftp::ReadSetupNames());
}

void TDefine::FormActivate() {
  DefaultBoxes();
  FillNames();
}

void TDefine::ListBox1Click() {
  auto name = ListBox1->FirstSelected();
  if (!name) return;
  auto site = ftp::LoadSiteSetup(*name);
  if (!site) return;  // the file changed since the list was filled: nothing to show
  Edit1->setText(forms::ToQ(site->Host));
  Edit2->setText(forms::ToQ(site->UserId));
  Edit3->setText(forms::ToQ(site->Password));
  Edit4->setText(forms::ToQ(site->ProxyServer));
  Edit5->setText(forms::ToQ(site->ProxyPort));
  Edit6->setText(forms::ToQ(*name));
  // The boxes are still filled, with whatever Password text LoadSiteSetup returned; the message
  // asks for the password again.
  if (site->PasswordUnreadable)
    core::MessageBox(ftp::UnreadablePasswordText(*name) + "  Enter the password again.",
                     "Password Not Read", core::MB_OK);
}

void TDefine::Button2Click() {
  ftp::SiteSetupRecord typed;
  // The name as its field holds it: compared, stored and reported alike.
  typed.SetupName = ftp::StoredSetupName(Text(Edit6));
  typed.Host = Text(Edit1);
  typed.UserId = Text(Edit2);
  typed.Password = Text(Edit3);
  typed.ProxyServer = Text(Edit4);
  typed.ProxyPort = Text(Edit5);
  // A refused record is reported with the returned text, and nothing is saved.
  if (auto problem = ftp::CheckSiteSetup(typed)) {
    core::MessageBox(*problem, "Invalid Setup Data", core::MB_OK);
    return;
  }
  ftp::SiteSaveResult result;
  {
    // The hourglass lives only for this block, so it is gone before any message box opens.
    core::HourGlass hourGlass;
    result = ftp::SaveSiteSetup(typed);
    // Only an added setup brings a new name; an update keeps the list as it is.
    if (result.status == ftp::SiteSave::Added) FillNames();
  }
  switch (result.status) {
    case ftp::SiteSave::Added:
      core::MessageBox(typed.SetupName + " was Added.", "Setup Altered", core::MB_OK);
      break;
    case ftp::SiteSave::Updated:
      core::MessageBox(typed.SetupName + " was Updated.", "Setup Altered", core::MB_OK);
      break;
    case ftp::SiteSave::Failed:
      core::MessageBox(typed.SetupName + " could not be saved.", "Setup Not Saved", core::MB_OK);
      break;
    case ftp::SiteSave::KeyDamaged:
      core::MessageBox(typed.SetupName +
                           " could not be saved.  The key that protects the site "
                           "passwords, " +
                           std::string(drive::kSiteKey) +
                           ", is damaged: put back a whole copy of it, or remove it and enter "
                           "the password of every site again.",
                       "Setup Not Saved", core::MB_OK);
      break;
  }
  // Checked whatever the status, and shown as a separate message after the outcome.
  if (result.earlierPasswordsLost)
    core::MessageBox(
        "The key that protected the passwords saved before was missing, so a new key has been "
        "made.  The passwords of the other sites cannot be read with it: enter the password of "
        "each site again.",
        "Site Passwords", core::MB_OK);
}

void TDefine::Button3Click() {
  auto name = ListBox1->FirstSelected();
  if (!name) return;
  // The number of setups left after the delete; empty when the delete failed, and then the list is
  // left untouched.
  std::optional<std::size_t> left;
  {
    core::HourGlass hourGlass;
    left = ftp::DeleteSiteSetup(*name);
    if (left) ListBox1->Clear();
  }
  if (!left) {
    core::MessageBox(*name + " could not be deleted.", "Setup Not Deleted", core::MB_OK);
    return;
  }
  // With none left, the method returns before FillNames and DefaultBoxes, so the list stays empty
  // and the boxes keep the deleted site's values.
  if (*left == 0) {
    core::MessageBox(
        "All Setups have been Deleted.  You must define a FTP Setup before you can connect and "
        "transfer files.",
        "No Users Defined", core::MB_OK);
    return;
  }
  FillNames();
  DefaultBoxes();
}

void TDefine::Button4Click() {
  DefaultBoxes();
}

void TDefine::Button1Click() {
  Close();
}

}  // namespace corvane::ftp_forms

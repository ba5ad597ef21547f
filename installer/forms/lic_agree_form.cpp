/*
 * Shows the licence text in a list and records the user's choice. Each button passes its fixed
 * answer to Answer, which stores it in the shared AgreementAnswer, writes it to the answer file as
 * one line ended by CR LF, and closes the window. The title window empties AgreementAnswer before
 * showing this window modally, then reads the answer back from the file. A failed write therefore
 * leaves the stored answer empty, which the title window takes as no installation.
 */
#include "installer/forms/lic_agree_form.h"

#include "installer/forms/title_bar.h"
#include "platform/core/ui.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "platform/forms/widgets.h"

namespace corvane::installer_forms {

// Shared with the title window, which empties it before each showing; if it is still empty after
// the window closes, no answer was kept.
std::string AgreementAnswer;
// Set when the application creates the form; the title window's Install button shows it modally.
TLicAgree* LicAgree = nullptr;

// Exactly 39 entries, the bound the header declares; each becomes one list row, and the empty
// strings give blank rows between paragraphs.
const char* const kAgreementLines[39] = {
    "QUORIX ENCRYPTION FTP 4.0 - LICENCE AGREEMENT",
    "",
    "Please read this agreement before you install the program.",
    "By installing or using the program you accept its terms.",
    "",
    "1. Licence. Trennic grants you the right to install and use",
    "one copy of the program on one computer at a time.",
    "",
    "2. Ownership. The program, its cipher and its documentation",
    "remain the property of Trennic and are protected by",
    "copyright law and international treaties.",
    "",
    "3. Restrictions. You may not copy, sell, rent, lend or give",
    "away the program, nor change, translate, disassemble or",
    "decompile it, except as the law expressly allows.",
    "",
    "4. Key sets. You are responsible for the System Control",
    "Files that you create, keep and pass on. Anyone who holds",
    "them can read what was encrypted with them.",
    "",
    "5. Export. You will obey the laws on the export and use",
    "of encryption software that apply where you live.",
    "",
    "6. No warranty. The program is provided as it is, without",
    "warranty of any kind, express or implied, including its",
    "fitness for a particular purpose.",
    "",
    "7. Limitation. Trennic is not liable for any loss of data,",
    "profit or business that arises from the use of the program",
    "or from the inability to use it.",
    "",
    "8. Termination. This licence ends when you break its terms;",
    "you must then destroy every copy of the program.",
    "",
    "If you accept these terms, press \"I Agree\" to go on with",
    "the installation.",
    "",
    "If you do not accept them, press \"I Do Not Agree\"; the",
    "program will not be installed.",
};

TLicAgree::TLicAgree() : TForm("Licence Agreement") {
  // A title bar without system menu, minimise or maximise: the window closes by its answer.
  KeepTitleBarBare(*this);
  setFixedSize(480, 400);
  setAutoFillBackground(true);
  QPalette ground = palette();
  ground.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));  // silver
  setPalette(ground);

  List1 = new QListWidget(this);
  List1->setGeometry(12, 12, 456, 320);
  // The list only displays the text, so clicking a row highlights nothing.
  List1->setSelectionMode(QAbstractItemView::NoSelection);

  // The ampersand marks the letter that acts as the button's keyboard shortcut.
  Command1 = new QPushButton("I &Agree", this);
  Command1->setGeometry(96, 348, 121, 33);
  Command2 = new QPushButton("I &Do Not Agree", this);
  Command2->setGeometry(264, 348, 121, 33);
  connect(Command1, &QPushButton::clicked, this, forms::Guard([this] { Command1Click(); }));
  connect(Command2, &QPushButton::clicked, this, forms::Guard([this] { Command2Click(); }));
}

// Clearing first means a repeated call lists the agreement once, not twice.
void TLicAgree::FormCreate() {
  List1->clear();
  for (const char* line : kAgreementLines) List1->addItem(forms::ToQ(line));
}

void TLicAgree::Command1Click() {
  Answer("OK");
}

void TLicAgree::Command2Click() {
  Answer("Nope");
}

// The answer is kept in memory and on drive C, because the title window decides from the file and
// not from the variable.
void TLicAgree::Answer(std::string_view answer) {
  AgreementAnswer = answer;
  // On a machine where the program never ran, drive C is not there yet.
  bool written = drive::EnsureDriveC() &&
                 drive::WriteWholeFile(drive::kQuorixLis, std::string(answer) + "\r\n");
  // The window closes whether or not the write succeeded, so the title window's modal call returns
  // in either case.
  Close();
  // An answer that could not be written is cleared, so the title window sees an empty answer and
  // ends without installing.
  if (!written) {
    // Without its answer file the installation cannot go on: the installer ends.
    AgreementAnswer.clear();
    forms::Application.MessageBox(
        "The answer file " + std::string(drive::kQuorixLis) + " could not be written.",
        "Installation Failed", core::MB_OK | core::MB_ICONSTOP);
  }
}

}  // namespace corvane::installer_forms

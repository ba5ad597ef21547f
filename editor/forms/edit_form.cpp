#include "editor/forms/edit_form.h"

#include <QMouseEvent>
#include <QPlainTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <stdexcept>

#include "editor/find_text.h"
#include "editor/forms/crypt_form.h"
#include "editor/forms/tool_pictures.h"
#include "editor/save_file.h"
#include "platform/core/text.h"
#include "platform/core/ui.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "platform/qtcore/decode.h"
#include "system/records/system_present.h"

namespace corvane::editor_forms {

TEditFile* EditFile = nullptr;

using forms::Guard;

namespace {

constexpr std::size_t kEditPathChars = 254;
const QColor kSilver(0xC0, 0xC0, 0xC0);

QAction* AddItem(QMenu* menu, const char* caption, std::function<void()> handler) {
  QAction* action = menu->addAction(caption);
  QObject::connect(action, &QAction::triggered, action, Guard(std::move(handler)));
  return action;
}

[[noreturn]] void CannotOpen(const std::string& path) {
  throw std::runtime_error("Cannot open file \"" + qtcore::ReadablePath(path) + "\"");
}

[[noreturn]] void CannotCreate(std::string_view path) {
  throw std::runtime_error("Cannot create file \"" + qtcore::ReadablePath(path) + "\"");
}

// A hand-over or the edited file, written whole; a failure is the platform's file error.
void WriteOrFail(std::string_view winPath, std::string_view content) {
  if (!drive::WriteWholeFile(winPath, content)) CannotCreate(winPath);
}

}  // namespace

std::string EditedPath() {
  auto line = drive::ReadFirstLine(drive::kEditDat, 4 * kEditPathChars);
  if (!line) return {};
  return std::string(core::CutUtf8(*line, kEditPathChars));
}

TEditFile::TEditFile() : TForm("Edit File") {
  setWindowFlag(Qt::Tool, true);
  resize(634, 453);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  MainMenu1 = new QMenuBar(this);
  layout->setMenuBar(MainMenu1);
  Edit1 = MainMenu1->addMenu("&Edit");
  Cut1 = AddItem(Edit1, "Cu&t", [this] { Cut1Click(); });
  Copy1 = AddItem(Edit1, "&Copy", [this] { Copy1Click(); });
  Paste1 = AddItem(Edit1, "&Paste", [this] { Paste1Click(); });
  Save1 = AddItem(Edit1, "&Save", [this] { Save1Click(); });
  N1 = Edit1->addSeparator();
  Exit1 = AddItem(Edit1, "E&xit", [this] { Exit1Click(); });

  Panel1 = new forms::TPanel(this);
  layout->addWidget(Panel1, 1);
  Panel1->OnMouseMove = [this] { Panel1MouseMove(); };

  using editor_forms::Kind;
  struct ToolButton {
    forms::TSpeedButton** button;
    Kind picture;
    void (TEditFile::*click)();
    const char* hint;
    int hintLeft;
  };
  const ToolButton buttons[] = {
      {&SpeedButton1, Kind::Cut, &TEditFile::Cut1Click, " Cut ", 0},
      {&SpeedButton2, Kind::Copy, &TEditFile::Copy1Click, " Copy ", 24},
      {&SpeedButton3, Kind::Paste, &TEditFile::Paste1Click, " Paste ", 48},
      {&SpeedButton4, Kind::Save, &TEditFile::Save1Click, " Save ", 72},
      {&SpeedButton5, Kind::Font, &TEditFile::SpeedButton5Click, " Change Font ", 96},
      {&SpeedButton6, Kind::Colour, &TEditFile::SpeedButton6Click, " Background Color ", 120},
      {&SpeedButton7, Kind::Encrypt, &TEditFile::SpeedButton7Click, " Encrypt ", 144},
      {&SpeedButton8, Kind::Decrypt, &TEditFile::SpeedButton8Click, " Decrypt ", 168},
      // 191, not 192: where the hint has always stood for Find.
      {&SpeedButton9, Kind::Find, &TEditFile::SpeedButton9Click, " Find ", 191},
  };
  int left = 2;
  for (const auto& tool : buttons) {
    auto* button = new forms::TSpeedButton(Panel1);
    // A move over a button is the button's alone: passed on, it would reach Panel1, whose
    // move hides the hint the button has just shown.
    button->setAttribute(Qt::WA_NoMousePropagation);
    button->setGeometry(left, 2, 25, 25);
    button->setIcon(Icon(tool.picture));
    button->setIconSize(QSize(kSize, kSize));
    auto click = tool.click;
    QObject::connect(button, &QToolButton::clicked, button,
                     Guard([this, click] { (this->*click)(); }));
    const std::string hint = tool.hint;
    const int hintLeft = tool.hintLeft;
    button->OnMouseMove = [this, hintLeft, hint] { ShowButtonHint(hintLeft, hint); };
    *tool.button = button;
    left += 24;
  }

  Panel2 = new forms::TPanel(Panel1);
  Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel2->OnMouseMove = [this] { Panel2MouseMove(); };
  Label1 = new QLabel(Panel2);
  Label1->move(0, 1);
  Label1->setAutoFillBackground(true);
  Label1->setStyleSheet("background-color: silver; color: black; font-weight: bold;");
  Label1->hide();

  RichEdit1 = new QPlainTextEdit(Panel1);
  RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);  // both scroll bars
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette palette = RichEdit1->palette();
  palette.setColor(QPalette::Base, kSilver);
  // The window is disabled while the message window or a dialog is open over it; the text
  // stays in its own ink, not the style's grey for a disabled control, which on the silver
  // ground is barely readable.
  palette.setColor(QPalette::Disabled, QPalette::Text,
                   palette.color(QPalette::Active, QPalette::Text));
  RichEdit1->setPalette(palette);
  RichEdit1->viewport()->setMouseTracking(true);
  RichEdit1->viewport()->installEventFilter(this);

  FontDialog1 = new QFontDialog(this);
  ColorDialog1 = new QColorDialog(this);
  FindDialog1 = new forms::TFindDialog(this);
  FindDialog1->OnFind = [this] { FindDialog1Find(); };
}

void TEditFile::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  const int width = Panel1->width();
  Panel2->setGeometry(3, 31, width - 6, 17);
  RichEdit1->setGeometry(3, 56, width - 6, std::max(Panel1->height() - 59, 20));
}

bool TEditFile::eventFilter(QObject* watched, QEvent* e) {
  if (watched == RichEdit1->viewport() && e->type() == QEvent::MouseMove)
    forms::RunGuarded([this] { RichEdit1MouseMove(); });
  return TForm::eventFilter(watched, e);
}

void TEditFile::ShowBytes(std::string_view bytes) {
  editor::Decoded decoded = editor::Decode(bytes);
  form_ = decoded.form;
  // A fresh document laid out as plain text, given to the control while it is still empty:
  // the control lays out what it is given again whenever its width differs from the one the
  // document was laid out for, which for a large file means a layout object for every line.
  // Filled afterwards, the document keeps the control's width and only counts its lines.
  auto* document = new QTextDocument(RichEdit1);
  document->setDocumentLayout(new QPlainTextDocumentLayout(document));
  document->setDefaultFont(RichEdit1->font());
  // The first document belongs to the control, which drops it itself; the later ones are ours.
  QTextDocument* previous = RichEdit1->document();
  const bool ours = previous->parent() == RichEdit1;
  RichEdit1->setDocument(document);
  if (ours) delete previous;
  // The load is not an edit the user could undo.
  document->setUndoRedoEnabled(false);
  document->setPlainText(decoded.text);
  document->setUndoRedoEnabled(true);
  // The control's cursor was carried along to the end of what was put in; the user starts
  // at the top.
  RichEdit1->setTextCursor(QTextCursor(document));
}

std::string TEditFile::TextBytes() const {
  // The raw text keeps what the display would change (a no-break space stays one); its
  // paragraph separators are the line ends.
  QString text = RichEdit1->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QChar('\n'));
  return editor::Encode(text, form_);
}

QColor TEditFile::TextBackground() const {
  return RichEdit1->palette().color(QPalette::Base);
}

void TEditFile::FormActivate() {
  // Encrypt needs a system; Decrypt is always offered (the message window reports the rest).
  SpeedButton7->setEnabled(records::IsSystemPresent());
  SpeedButton8->setEnabled(true);
  RichEdit1->clear();
  const std::string path = EditedPath();
  // The path keeps its bytes; a name in another encoding is shown readably.
  SetCaption("Editing " + qtcore::ReadablePath(path));
  unreadPath_.reset();
  std::optional<std::vector<std::uint8_t>> bytes;
  try {
    bytes = drive::ReadWholeFile(path);
  } catch (const drive::ReadError&) {
    unreadPath_ = path;
    throw;
  }
  if (!bytes) CannotOpen(path);
  ShowBytes(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

void TEditFile::ShowButtonHint(int left, std::string_view text) {
  forms::ShowHint(Label1, left, text);
}

void TEditFile::Panel1MouseMove() {
  Label1->hide();
}
void TEditFile::Panel2MouseMove() {
  Label1->hide();
}
void TEditFile::RichEdit1MouseMove() {
  Label1->hide();
}

void TEditFile::Cut1Click() {
  Label1->hide();
  RichEdit1->cut();
}

void TEditFile::Copy1Click() {
  Label1->hide();
  RichEdit1->copy();
}

void TEditFile::Paste1Click() {
  Label1->hide();
  RichEdit1->paste();
}

void TEditFile::Save1Click() {
  Label1->hide();
  const std::string path = EditedPath();
  // A file shown cut short by a read error is never written back over the whole one.
  if (path == unreadPath_) throw drive::ReadError(path);
  const std::string bytes = TextBytes();
  if (!editor::SaveEditedFile(
          path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))
    CannotCreate(path);
  core::MessageBox("File " + qtcore::ReadablePath(path) + " was Saved.", "Saved", core::MB_OK);
  WriteOrFail(drive::kEditDone, "Done");
  Close();
}

void TEditFile::Exit1Click() {
  Label1->hide();
  Close();
}

void TEditFile::SpeedButton5Click() {
  Label1->hide();
  FontDialog1->setCurrentFont(RichEdit1->font());
  if (FontDialog1->exec() == QDialog::Accepted) RichEdit1->setFont(FontDialog1->selectedFont());
}

void TEditFile::SpeedButton6Click() {
  Label1->hide();
  ColorDialog1->setCurrentColor(TextBackground());
  if (ColorDialog1->exec() != QDialog::Accepted) return;
  QPalette palette = RichEdit1->palette();
  palette.setColor(QPalette::Base, ColorDialog1->selectedColor());
  RichEdit1->setPalette(palette);
}

void TEditFile::SpeedButton7Click() {
  Label1->hide();
  HandOff("Encrypt");
}

void TEditFile::SpeedButton8Click() {
  Label1->hide();
  HandOff("Decrypt");
}

void TEditFile::HandOff(std::string_view mode) {
  WriteOrFail(drive::kCryptTyp, mode);
  WriteOrFail(drive::kCryptTxt, TextBytes());
  Crypt->ShowModal();
  // The activation on the way back has reloaded the file; what the message window left in
  // crypt.txt replaces it. The file's own encoding and mark stay the ones Save writes; the
  // text's stand-ins are crypt.txt's.
  const editor::FileForm fileForm = form_;
  auto bytes = drive::ReadWholeFile(drive::kCryptTxt);
  if (!bytes) CannotOpen(std::string(drive::kCryptTxt));
  ShowBytes(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  form_.encoding = fileForm.encoding;
  form_.byteOrderMark = fileForm.byteOrderMark;
}

void TEditFile::SpeedButton9Click() {
  FindDialog1->Execute(RichEdit1->x() + 242, RichEdit1->y() - 55);
}

void TEditFile::FindDialog1Find() {
  const QTextCursor selection = RichEdit1->textCursor();
  const qsizetype start = selection.selectionStart();
  const qsizetype length = selection.selectionEnd() - start;
  const QString text = RichEdit1->document()->toRawText();
  auto at = editor::FindNext(text, start, length, FindDialog1->FindText());
  if (!at) {
    core::MessageBox("No occurrences found.", "", core::MB_OK);
    FindDialog1->CloseDialog();
    return;
  }
  RichEdit1->setFocus();
  QTextCursor found(RichEdit1->document());
  found.setPosition(static_cast<int>(*at));
  found.setPosition(static_cast<int>(*at + FindDialog1->FindText().size()),
                    QTextCursor::KeepAnchor);
  RichEdit1->setTextCursor(found);
}

}  // namespace corvane::editor_forms

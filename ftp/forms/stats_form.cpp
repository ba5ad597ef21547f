#include "ftp/forms/stats_form.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ftp/dir_stats.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "platform/forms/look.h"
#include "platform/qtcore/qt_string.h"

namespace corvane::ftp_forms {

TStats* Stats = nullptr;

namespace {

// Fixedsys is a 9-point font.
constexpr int kFixedsysPoints = 9;

// The report (UTF-8, see dir_stats.h) as the memo shows it: one memo line per report line, without
// the CR LF ends.
QString ReportText(const std::vector<std::uint8_t>& bytes) {
  QString text =
      qtcore::ToQ(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  return text;
}

}  // namespace

TStats::TStats() : TForm("Current Directory Stats") {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

  Panel1 = new QFrame(this);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Memo1 = new QPlainTextEdit(Panel1);
  // Fixedsys by the program's one table of fonts, not the machine's default fixed font (which
  // may be one Qt does not report as fixed pitch): the same columns on every machine.
  Memo1->setFont(forms::PointFont("Fixedsys", kFixedsysPoints));
  Memo1->setStyleSheet("QPlainTextEdit { background-color: silver; color: black; }");
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* panel = new QVBoxLayout(Panel1);
  panel->setContentsMargins(4, 4, 4, 4);
  panel->addWidget(Memo1);

  Button1 = new QPushButton("E&xit", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addStretch();

  auto* top = new QVBoxLayout(this);
  top->addWidget(Panel1);
  top->addLayout(buttons);

  // Wide enough for a report line beside the scroll bar, with room for sizes a few digits
  // wider than their column, and a screenful of rows.
  const QFontMetrics metrics(Memo1->font());
  const int textWidth = metrics.horizontalAdvance(QString(int(ftp::kLineWidth) + 4, 'M'));
  const int margins =
      2 * (static_cast<int>(Memo1->document()->documentMargin()) + Memo1->frameWidth());
  Memo1->setMinimumSize(textWidth + margins + Memo1->verticalScrollBar()->sizeHint().width(),
                        metrics.lineSpacing() * 20);
  setFixedSize(sizeHint());
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  connect(Button1, &QPushButton::clicked, this, forms::Guard([this] { Button1Click(); }));
}

void TStats::FormActivate() {
  Memo1->clear();
  if (auto bytes = drive::ReadWholeFile(drive::kStatsDat)) Memo1->setPlainText(ReportText(*bytes));
}

void TStats::Button1Click() {
  Close();
}

}  // namespace corvane::ftp_forms

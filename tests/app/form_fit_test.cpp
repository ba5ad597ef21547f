// Every text that a window of the program shows is drawn whole and can be seen: no label or
// button of any form is narrower than its text, none is cut off by the panel or window that
// holds it, and no label's text has the tone of its ground. Every form fits a 1024x768 screen,
// and at its least size no control covers another or is squeezed.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <string>
#include <vector>

#include "app/win_main.h"
#include "platform/forms/application.h"
#include "platform/forms/form.h"
#include "tests/app/rendered.h"
#include "tests/support/temp_drive.h"

using namespace corvane;
using forms::Application;

namespace {

// Stands in for a user who answers whatever a window asks when it is shown, so that every
// form can be shown and activated as the program would; it only records what was asked.
class AnyAnswer : public core::UserInterface, public forms::ModalDriver {
 public:
  AnyAnswer()
      : previousUi_(core::Install(this)), previousDriver_(Application.SetModalDriver(this)) {}
  ~AnyAnswer() override {
    core::Install(previousUi_);
    Application.SetModalDriver(previousDriver_);
  }
  int MessageBox(std::string_view, std::string_view, int flags) override {
    return flags == core::MB_OK      ? core::IDOK
           : flags == core::MB_YESNO ? core::IDNO
                                     : core::IDCANCEL;
  }
  void SetCursor(core::Cursor) override {}
  core::Cursor CurrentCursor() const override { return core::Cursor::Default; }
  void Run(forms::TForm& form) override { form.Close(); }
  void LeftOpen(forms::TForm&) override {}

 private:
  core::UserInterface* previousUi_;
  forms::ModalDriver* previousDriver_;
};

// The text as drawn: an access-key marker is not drawn, a doubled one is drawn once.
QString Drawn(QString text, bool mnemonic) {
  if (!mnemonic) return text;
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The part of a control that its window shows: its own area cut by every parent's area.
QRect ShownPart(const QWidget* control, QRect own) {
  QRect shown(control->mapTo(control->window(), own.topLeft()), own.size());
  for (const QWidget* w = control->parentWidget(); w; w = w->parentWidget()) {
    shown &= QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    if (w->isWindow()) break;
  }
  return shown;
}

std::string Where(const QWidget* control) {
  return control->window()->metaObject()->className() + std::string(" ") +
         control->metaObject()->className() + " \"" +
         (qobject_cast<const QLabel*>(control)
              ? static_cast<const QLabel*>(control)->text()
              : static_cast<const QAbstractButton*>(control)->text())
             .toStdString() +
         "\"";
}

// A control as the reports name it: its window, its class and, where it has one, its text.
std::string Named(const QWidget* control) {
  if (qobject_cast<const QLabel*>(control) || qobject_cast<const QAbstractButton*>(control))
    return Where(control);
  return control->window()->metaObject()->className() + std::string(" ") +
         control->metaObject()->className();
}

// What is missing for a label's text to be drawn whole, or empty when it fits.
std::string LabelShortfall(const QLabel* label) {
  if (label->text().isEmpty() || !label->pixmap().isNull()) return {};
  const QFontMetrics metrics(label->font());
  QRect inside = label->contentsRect();
  int indent = label->indent() >= 0      ? label->indent()
               : label->frameWidth() > 0 ? metrics.horizontalAdvance('x') / 2
                                         : 0;
  inside.adjust(indent, 0, -indent, 0);
  const QRect shown = ShownPart(label, inside);
  const QString text = Drawn(label->text(), label->buddy() != nullptr);
  if (label->wordWrap()) {
    // Wrapped, a text needs the height the label itself asks for at its width, and room for
    // its longest word.
    int needHeight = label->heightForWidth(label->width());
    int shownHeight = ShownPart(label, label->rect()).height();
    if (needHeight > shownHeight)
      return "needs " + std::to_string(needHeight) + " px of height, shows " +
             std::to_string(shownHeight);
    for (const QString& word : text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
      if (metrics.horizontalAdvance(word) > shown.width())
        return "the word \"" + word.toStdString() + "\" needs " +
               std::to_string(metrics.horizontalAdvance(word)) + " px, shows " +
               std::to_string(shown.width());
    }
    return {};
  }
  int need = 0;
  for (const QString& line : text.split('\n'))
    need = std::max(need, metrics.horizontalAdvance(line));
  if (need > shown.width())
    return "needs " + std::to_string(need) + " px, shows " + std::to_string(shown.width());
  return {};
}

std::string ButtonShortfall(const QAbstractButton* button) {
  if (button->text().isEmpty()) return {};
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(button)) contents = QStyle::SE_RadioButtonContents;
  if (auto* push = qobject_cast<const QPushButton*>(button); push && push->isDefault())
    option.features |= QStyleOptionButton::DefaultButton;
  // Push buttons, check boxes and radio buttons draw their text where the style says;
  // other buttons inside their frame.
  const bool styled =
      qobject_cast<const QPushButton*>(button) || contents != QStyle::SE_PushButtonContents;
  QRect inside =
      styled ? button->style()->subElementRect(contents, &option, button) : button->contentsRect();
  const QRect shown = ShownPart(button, inside);
  int need = QFontMetrics(button->font()).horizontalAdvance(Drawn(button->text(), true));
  if (!button->icon().isNull()) need += button->iconSize().width() + 4;
  if (need > shown.width())
    return "needs " + std::to_string(need) + " px, shows " + std::to_string(shown.width());
  return {};
}

// Every label whose text is drawn in about the tone of the ground beneath it: 1.5:1 is far
// below what reads comfortably, but text under it is as good as invisible (white on the
// light default ground gives 1.1:1).
std::vector<std::string> TextsLostInTheirGround(forms::TForm* form) {
  std::vector<std::string> lost;
  const QImage shot = test::Rendered(form);
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(form) || label->text().trimmed().isEmpty()) continue;
    const QRect area = ShownPart(label, label->rect());
    if (area.isEmpty()) continue;
    const QColor ground = test::GroundOf(shot, area);
    const double contrast = test::Contrast(test::InkOf(shot, area, ground), ground);
    if (contrast < 1.5)
      lost.push_back(Where(label) + ": contrast " + std::to_string(contrast) + " on " +
                     ground.name().toStdString());
  }
  return lost;
}

// Every label and button that a form shows, with what its text lacks.
std::vector<std::string> TextsCutIn(forms::TForm* form) {
  std::vector<std::string> cut;
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(form)) continue;
    if (auto lack = LabelShortfall(label); !lack.empty()) cut.push_back(Where(label) + ": " + lack);
  }
  for (QAbstractButton* button : form->findChildren<QAbstractButton*>()) {
    if (!button->isVisibleTo(form)) continue;
    if (auto lack = ButtonShortfall(button); !lack.empty())
      cut.push_back(Where(button) + ": " + lack);
  }
  return cut;
}

// Every pair of controls side by side in one parent that cover one another, and every
// button, box or list squeezed below the least height it can be drawn in.
std::vector<std::string> OverlapsIn(QWidget* form) {
  std::vector<std::string> overlaps;
  for (QWidget* w : form->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                         qobject_cast<QListView*>(w);
    // A least height set on the control itself stands for the one its style suggests.
    const int least = w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height();
    if (control && w->isVisibleTo(form) && w->height() < least)
      overlaps.push_back(Named(w) + " squeezed to " + std::to_string(w->height()) +
                         " px of height at its least size");
  }
  QList<QWidget*> parents = form->findChildren<QWidget*>();
  parents.prepend(form);
  for (QWidget* parent : parents) {
    if (!parent->isVisibleTo(form)) continue;
    std::vector<QWidget*> shown;
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!w->isWindow() && w->isVisibleTo(form)) shown.push_back(w);
    for (std::size_t i = 0; i < shown.size(); ++i)
      for (std::size_t j = i + 1; j < shown.size(); ++j)
        // Buttons drawn edge to edge share a one-pixel border by design.
        if (const QRect both = shown[i]->geometry() & shown[j]->geometry();
            both.width() > 1 && both.height() > 1)
          overlaps.push_back(Named(shown[i]) + " covers " + Named(shown[j]) + " at its least size");
  }
  return overlaps;
}

// What a form needs of a screen that its available area does not give, or empty.
std::string ScreenShortfall(const forms::TForm* form, const QScreen* screen) {
  const QSize need = form->minimumSizeHint().expandedTo(form->minimumSize());
  const QSize room = screen->availableGeometry().size();
  if (need.width() <= room.width() && need.height() <= room.height()) return {};
  return std::string(form->metaObject()->className()) + " needs " + std::to_string(need.width()) +
         "x" + std::to_string(need.height()) + " on a screen of " + std::to_string(room.width()) +
         "x" + std::to_string(room.height());
}

// Shows every form of the program on `screen` as the program shows it, and lists every text
// that is cut or lost in its ground and every form that the screen cannot hold.
std::vector<std::string> WalkEveryForm(QScreen* screen, std::size_t& labels) {
  std::vector<std::string> faults;
  app::CreateAllForms();
  for (forms::TForm* form : Application.Forms()) {
    form->setScreen(screen);
    form->move(screen->availableGeometry().topLeft());
    // Shown and activated as the program shows it, with the texts it sets on activation.
    form->Show();
    // The layouts take in the texts set on activation, as the event loop would have them.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    labels += form->findChildren<QLabel*>().size();
    if (auto lack = ScreenShortfall(form, screen); !lack.empty()) faults.push_back(lack);
    for (auto& line : TextsCutIn(form)) faults.push_back(line);
    for (auto& line : TextsLostInTheirGround(form)) faults.push_back(line);
    // Where nothing maximizes it, a window laid out by its controls opens at its least size:
    // there too every control keeps clear of the others and every text is whole.
    if (form->layout()) {
      form->setWindowState(Qt::WindowNoState);
      form->resize(form->minimumSize());
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      for (auto& line : OverlapsIn(form)) faults.push_back(line);
      for (auto& line : TextsCutIn(form)) faults.push_back(line);
    }
    form->Hide();
  }
  Application.DestroyForms();
  return faults;
}

}  // namespace

// Walked on a laptop's screen and on the smallest screen the program is for, 1024 x 768, where
// a maximized window gets no more than the screen.
TEST(FormFit, EveryTextOfEveryFormIsDrawnWholeAndStandsOut) {
  test::TempDriveC c;
  Application.ResetForTests();
  AnyAnswer user;
  const QList<QScreen*> screens = QGuiApplication::screens();
  ASSERT_TRUE(std::ranges::any_of(screens, [](const QScreen* s) {
    return s->availableGeometry().size() == QSize(1024, 768);
  })) << "the test's screens include no 1024x768 one";
  for (QScreen* screen : screens) {
    const QSize size = screen->availableGeometry().size();
    SCOPED_TRACE("screen " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
    std::size_t labels = 0;
    const std::vector<std::string> faults = WalkEveryForm(screen, labels);
    EXPECT_GT(labels, 20u);  // the walk did reach the forms' controls
    for (const auto& line : faults) ADD_FAILURE() << line;
  }
}

// A maximized window takes the small screen's size, and the walk reports a form that needs
// more than the screen gives.
TEST(FormFit, TheWalkFindsAFormLargerThanItsScreen) {
  QScreen* small = nullptr;
  for (QScreen* s : QGuiApplication::screens())
    if (s->availableGeometry().size() == QSize(1024, 768)) small = s;
  ASSERT_NE(small, nullptr);
  forms::TForm form("Test");
  auto* row = new QHBoxLayout(&form);
  auto* wide = new QLabel("wide", &form);
  wide->setMinimumWidth(1100);
  row->addWidget(wide);
  form.setScreen(small);
  form.move(small->availableGeometry().topLeft());
  form.setWindowState(Qt::WindowMaximized);
  form.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ScreenShortfall(&form, small).empty());
  wide->setMinimumWidth(900);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_EQ(ScreenShortfall(&form, small), "");
  EXPECT_LE(form.width(), 1024);
  form.Hide();
}

// The walk itself finds a text that does not fit, and one cut off by the window's edge.
TEST(FormFit, TheWalkFindsACutText) {
  struct Case {
    const char* what;
    QRect label;
    bool wrap;
    bool cut;
  } cases[] = {
      {"fits", QRect(10, 10, 300, 20), false, false},
      {"too narrow", QRect(10, 10, 40, 20), false, true},
      {"past the window's edge", QRect(150, 10, 300, 20), false, true},
      {"wrapped and too low", QRect(10, 10, 60, 14), true, true},
      {"wrapped and tall enough", QRect(10, 10, 150, 150), true, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    forms::TForm form("Test");
    form.resize(200, 200);
    auto* label = new QLabel("A text of some thirty letters", &form);
    label->setWordWrap(tc.wrap);
    label->setGeometry(tc.label);
    form.show();
    EXPECT_EQ(!TextsCutIn(&form).empty(), tc.cut);
    form.Hide();
  }
  forms::TForm form("Test");
  form.resize(200, 200);
  auto* button = new QPushButton("A long caption for a button", &form);
  button->setGeometry(10, 10, 73, 33);
  form.show();
  EXPECT_EQ(TextsCutIn(&form).size(), 1u);
  button->setText("Done");
  EXPECT_TRUE(TextsCutIn(&form).empty());
  form.Hide();
}

// Controls that cover one another or are squeezed are found; buttons sharing an edge are not.
TEST(FormFit, TheWalkFindsControlsThatCoverOneAnother) {
  struct Case {
    const char* what;
    QRect first, second;
    std::size_t faults;
  } cases[] = {
      {"apart", QRect(10, 10, 73, 25), QRect(90, 10, 73, 25), 0},
      {"sharing an edge", QRect(2, 2, 25, 25), QRect(26, 2, 25, 25), 0},
      {"one over the other", QRect(10, 10, 73, 25), QRect(40, 20, 73, 25), 1},
      {"squeezed", QRect(10, 10, 73, 25), QRect(90, 10, 73, 6), 1},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    forms::TForm form("Test");
    form.resize(200, 100);
    (new QPushButton("One", &form))->setGeometry(tc.first);
    (new QPushButton("Two", &form))->setGeometry(tc.second);
    form.show();
    EXPECT_EQ(OverlapsIn(&form).size(), tc.faults);
    form.Hide();
  }
}

TEST(FormFit, TheWalkFindsATextLostInItsGround) {
  struct Case {
    QColor ground, ink;
    bool lost;
  } cases[] = {
      {QColor(239, 239, 239), Qt::white, true},  // the light default ground
      {QColor(128, 128, 128), QColor(140, 140, 140), true},
      {QColor(128, 128, 128), Qt::white, false},
      {QColor(192, 192, 192), Qt::black, false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.ink.name().toStdString() + " on " + tc.ground.name().toStdString());
    forms::TForm form("Test");
    form.resize(200, 100);
    QPalette palette = form.palette();
    palette.setColor(QPalette::Window, tc.ground);
    palette.setColor(QPalette::WindowText, tc.ink);
    form.setPalette(palette);
    form.setAutoFillBackground(true);
    auto* label = new QLabel("Readable?", &form);
    label->setGeometry(10, 10, 150, 20);
    form.show();
    EXPECT_EQ(TextsLostInTheirGround(&form).size(), tc.lost ? 1u : 0u);
    form.Hide();
  }
}

#include "platform/forms/application.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpacerItem>
#include <QWindow>

#include <algorithm>
#include <iostream>
#include <utility>

#include "platform/drive/drive.h"
#include "platform/forms/form.h"
#include "platform/forms/look.h"
#include "platform/qtcore/qt_string.h"

namespace corvane::forms {

TApplication Application;

namespace {

// Handlers running now, one inside the other (the event's own guard first), and how many ran
// when the current call began: the innermost of them made the call.
int g_guardDepth = 0;
int g_callGuardDepth = 0;

// The framework's exceptions must not cross its event dispatch: catch them at the top.
class GuardedQApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    bool handled = false;
    RunGuarded([&] { handled = QApplication::notify(receiver, event); });
    return handled;
  }
};

// User input that arrives while a blocking call runs is dropped: held back, it would run its
// handlers once the call ends (a Disconnect or Delete clicked during a download, say). A close
// request from the window system (the title bar's close button) is input too: obeyed, it would
// hide the window whose call is running, or end the program under it; the program's own
// windows are told of it and decide (TForm::CloseRequestedDuringCall). Input to a modal window
// opened during the call (a message box) still reaches it.
class InputDropper : public QObject {
 public:
  void Begin() {
    if (depth_++ == 0) {
      g_callGuardDepth = g_guardDepth;
      modalAtStart_ = QApplication::activeModalWidget();
      qApp->installEventFilter(this);
    }
  }
  void End() {
    if (depth_ > 0 && --depth_ == 0) qApp->removeEventFilter(this);
  }
  bool Dropping() const { return depth_ > 0; }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    const bool closeRequest = event->type() == QEvent::Close && event->spontaneous();
    if (!closeRequest && !IsUserInput(event->type())) return false;
    if (OpenedDuringCall(receiver)) return false;
    // An ignored close leaves the window where it is, in the window system too.
    event->ignore();
    if (closeRequest) {
      if (TForm* form = FormOf(receiver)) form->CloseRequestedDuringCall();
    }
    return true;
  }

 private:
  // The receiver belongs to a modal window opened during the call. The window system hands its
  // events to the window's handle first, then to the widgets inside it.
  bool OpenedDuringCall(QObject* receiver) const {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == modalAtStart_) return false;
    if (receiver == modal->windowHandle()) return true;
    auto* widget = qobject_cast<QWidget*>(receiver);
    return widget && (widget == modal || modal->isAncestorOf(widget));
  }

  // The program's window that the receiver is, or whose handle in the window system it is.
  static TForm* FormOf(QObject* receiver) {
    if (auto* form = qobject_cast<TForm*>(receiver)) return form;
    auto* handle = qobject_cast<QWindow*>(receiver);
    if (!handle) return nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* form = qobject_cast<TForm*>(window);
      if (form && window->windowHandle() == handle) return form;
    }
    return nullptr;
  }

  static bool IsUserInput(QEvent::Type type) {
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::Wheel:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::ContextMenu:
      case QEvent::InputMethod:
        return true;
      default:
        return false;
    }
  }

  int depth_ = 0;
  QWidget* modalAtStart_ = nullptr;
};

// A box is as wide as its text and buttons need; a short text under a longer caption would
// leave the window system a title bar too narrow for the caption, which it then cuts. The box
// is made at least as wide as its caption needs.
void KeepCaptionWhole(QMessageBox& box, std::string_view caption) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid || caption.empty()) return;
  const int needed = CaptionWidth(box.font(), caption);
  const QMargins margins = grid->contentsMargins();
  grid->addItem(new QSpacerItem(needed - margins.left() - margins.right(), 0, QSizePolicy::Minimum,
                                QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

// Message boxes and the cursor on the real screen.
class QtUserInterface : public core::UserInterface {
 public:
  int MessageBox(std::string_view text, std::string_view caption, int flags) override {
    QMessageBox::Icon icon = (flags & core::MB_ICONINFORMATION) ? QMessageBox::Information
                             : (flags & core::MB_ICONSTOP)      ? QMessageBox::Critical
                                                                : QMessageBox::NoIcon;
    // The window system shows the program's name in place of an empty title: a blank keeps
    // an empty caption empty.
    const QString title = caption.empty() ? QStringLiteral(" ") : qtcore::ToQ(caption);
    QMessageBox box(icon, title, qtcore::ToQ(text), QMessageBox::NoButton,
                    Application.ActiveForm());
    KeepCaptionWhole(box, caption);
    // The hourglass would hide that the program waits for an answer.
    bool restore = cursor_ == core::Cursor::HourGlass;
    if (restore) QGuiApplication::restoreOverrideCursor();
    int result = core::IDOK;
    switch (flags & core::MB_BUTTONS) {
      case core::MB_YESNOCANCEL: {
        auto* yes = box.addButton(QMessageBox::Yes);
        box.addButton(QMessageBox::No);
        auto* cancel = box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        int r = box.exec();
        result = r == QMessageBox::Yes  ? core::IDYES
                 : r == QMessageBox::No ? core::IDNO
                                        : core::IDCANCEL;
        break;
      }
      case core::MB_YESNO: {
        auto* yes = box.addButton(QMessageBox::Yes);
        auto* no = box.addButton(QMessageBox::No);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        result = box.exec() == QMessageBox::Yes ? core::IDYES : core::IDNO;
        break;
      }
      default:
        box.addButton(QMessageBox::Ok);
        box.exec();
        result = core::IDOK;
        break;
    }
    if (restore) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    return result;
  }

  void SetCursor(core::Cursor cursor) override {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    if (cursor == core::Cursor::HourGlass) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
      QGuiApplication::restoreOverrideCursor();
    }
  }

  core::Cursor CurrentCursor() const override { return cursor_; }

  void ProcessPendingEvents() override {
    // Input is let through the event loop to be dropped there; excluded, it would only wait.
    dropper_.Begin();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    dropper_.End();
  }

  void SetCallRunning(bool running) override {
    if (running) {
      dropper_.Begin();
    } else {
      dropper_.End();
    }
  }

  bool CallRunning() const { return dropper_.Dropping(); }

 private:
  InputDropper dropper_;
  core::Cursor cursor_ = core::Cursor::Default;
};

}  // namespace

void RunGuarded(const std::function<void()>& handler) noexcept {
  const int depth = ++g_guardDepth;
  try {
    handler();
  } catch (const std::exception& e) {
    Application.ShowException(e);
  } catch (...) {
    Application.ShowException(std::runtime_error("An unknown error occurred."));
  }
  --g_guardDepth;
  Application.HandlerReturned(depth);
}

TApplication::TApplication() = default;
TApplication::~TApplication() {
  // Forms must go before the framework; by now both should be gone through Shutdown.
  for (auto& clear : clearInstances_) clear();
  for (auto& form : owned_) (void)form.release();
}

void TApplication::Initialize(int& argc, char** argv) {
  if (!QApplication::instance()) qapp_ = std::make_unique<GuardedQApplication>(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  InstallFontMatches();
  if (!realUi_) realUi_ = std::make_unique<QtUserInterface>();
  core::Install(realUi_.get());
}

void TApplication::SetTitle(std::string title) {
  title_ = std::move(title);
  // The title names the program, not its windows: a display name would be appended to every
  // window's and message box's caption and cut the caption's own words off in small boxes.
  QApplication::setApplicationName(qtcore::ToQ(title_));
}

void TApplication::Adopt(std::unique_ptr<TForm> form, std::function<void()> clearInstance) {
  order_.push_back(form.get());
  owned_.push_back(std::move(form));
  clearInstances_.push_back(std::move(clearInstance));
}

int TApplication::Run() {
  TForm* main = MainForm();
  if (!main || terminated_) return 0;
  running_ = true;
  main->Show();
  if (!terminated_ && main->isVisible()) QApplication::exec();
  running_ = false;
  return 0;
}

void TApplication::Terminate() {
  terminated_ = true;
  for (TForm* form : order_) {
    if (form->IsModal()) form->Close();
  }
  QCoreApplication::exit(0);
}

void TApplication::MainFormClosed() {
  if (running_) QCoreApplication::exit(0);
}

int TApplication::MessageBox(std::string_view text, std::string_view caption, int flags) {
  return core::MessageBox(text, caption, flags);
}

void TApplication::ShowException(const std::exception& e) {
  core::SetCursor(core::Cursor::Default);
  std::string text = e.what();
  if (!text.empty() && text.back() != '.') text += '.';
  core::MessageBox(text, title_, core::MB_OK);
}

bool TApplication::CallRunning() const {
  return realUi_ && static_cast<const QtUserInterface*>(realUi_.get())->CallRunning();
}

void TApplication::CloseAfterCall(TForm* form) {
  // The innermost handler running when the call began made it (or, without one, the next
  // handler to return).
  closeAtGuardDepth_ = std::max(g_callGuardDepth, 1);
  closeAfterCall_.emplace_back(form);
}

void TApplication::HandlerReturned(int depth) {
  // Once the handler that made the call has returned, its error shown.
  if (closeAfterCall_.empty() || depth > closeAtGuardDepth_ || CallRunning()) return;
  for (const QPointer<TForm>& form : std::exchange(closeAfterCall_, {})) {
    if (form) RunGuarded([&form] { form->Close(); });
  }
}

void TApplication::Activate(TForm* form) {
  if (form == active_) return;
  active_ = form;
  if (form) RunGuarded([form] { form->FormActivate(); });
}

void TApplication::FormHidden(TForm* form) {
  if (active_ == form) active_ = nullptr;
}

ModalDriver* TApplication::SetModalDriver(ModalDriver* driver) {
  ModalDriver* previous = modalDriver_;
  modalDriver_ = driver;
  return previous;
}

void TApplication::DestroyForms() {
  active_ = nullptr;
  closeAfterCall_.clear();
  for (auto& clear : clearInstances_) clear();
  clearInstances_.clear();
  order_.clear();
  // Destroy in reverse order of creation.
  while (!owned_.empty()) owned_.pop_back();
}

void TApplication::Shutdown() {
  DestroyForms();
  if (core::Installed() == realUi_.get()) core::Install(nullptr);
  realUi_.reset();
  qapp_.reset();
}

void TApplication::ResetForTests() {
  terminated_ = false;
  active_ = nullptr;
}

bool StartProgram(std::string_view winPath) {
  auto host = qtcore::ToQ(drive::HostPath(winPath).string());
  return QProcess::startDetached(host, {});
}

}  // namespace corvane::forms

// The application object: start-up, the forms it owns, the message loop, message boxes,
// exception display and the screen's cursor.
#pragma once

#include <QApplication>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ui.h"

namespace corvane::forms {

class TForm;

// Plays the user's part in a form shown with ShowModal (tests): Run is called once the
// form is shown and activated, and is expected to close it.
class ModalDriver {
 public:
  virtual ~ModalDriver() = default;
  virtual void Run(TForm& form) = 0;
  // Called when Run returned and the form was still open; the form is then closed.
  virtual void LeftOpen(TForm& form) = 0;
};

class TApplication {
 public:
  TApplication();
  ~TApplication();

  // Prepares the framework (once); installs the real user interface.
  void Initialize(int& argc, char** argv);
  void SetTitle(std::string title);
  const std::string& Title() const { return title_; }

  // Creates a form, stores it in its global instance and keeps it until DestroyForms.
  // The first form created is the main form: Run shows it and its closing ends the program.
  template <class T>
  void CreateForm(T*& instance) {
    auto form = std::make_unique<T>();
    instance = form.get();
    Adopt(std::move(form), [&instance] { instance = nullptr; });
    instance->FormCreate();
  }

  // Shows the main form and runs the message loop until the program is told to end.
  int Run();
  // Tells the program to end: every modal loop returns, then the message loop.
  void Terminate();
  bool Terminated() const { return terminated_; }

  int MessageBox(std::string_view text, std::string_view caption, int flags);
  void ShowException(const std::exception& e);

  // Activation: a form becomes the program's active form. Its FormActivate runs when it
  // comes from another form of the program (message boxes do not count).
  void Activate(TForm* form);
  TForm* ActiveForm() const { return active_; }
  // A blocking call runs, and user input is being dropped.
  bool CallRunning() const;
  // Closes `form` once the handler that made the running call has returned (its error shown),
  // for a close request that a form accepted during the call.
  void CloseAfterCall(TForm* form);
  // A guarded handler, `depth` handlers deep, has returned: closes what CloseAfterCall named
  // when it was the one that made the call.
  void HandlerReturned(int depth);
  void FormHidden(TForm* form);

  const std::vector<TForm*>& Forms() const { return order_; }
  TForm* MainForm() const { return order_.empty() ? nullptr : order_.front(); }
  void MainFormClosed();

  ModalDriver* modalDriver() const { return modalDriver_; }
  ModalDriver* SetModalDriver(ModalDriver* driver);

  // Destroys every form and clears its global instance; the framework stays.
  void DestroyForms();
  // Destroys the forms and the framework.
  void Shutdown();
  // Lets a new run begin after Terminate (tests).
  void ResetForTests();

 private:
  void Adopt(std::unique_ptr<TForm> form, std::function<void()> clearInstance);

  std::unique_ptr<QApplication> qapp_;
  std::unique_ptr<core::UserInterface> realUi_;
  std::string title_;
  std::vector<std::unique_ptr<TForm>> owned_;
  std::vector<std::function<void()>> clearInstances_;
  std::vector<TForm*> order_;
  TForm* active_ = nullptr;
  ModalDriver* modalDriver_ = nullptr;
  std::vector<QPointer<TForm>> closeAfterCall_;
  int closeAtGuardDepth_ = 1;
  bool terminated_ = false;
  bool running_ = false;
};

extern TApplication Application;

// Runs a handler; an exception that escapes it is shown by the application object and
// control returns to the caller, so the framework never sees one.
void RunGuarded(const std::function<void()>& handler) noexcept;

// Wraps a handler for a signal connection: `Guard([this] { Button1Click(); })`.
template <class... Args, class Fn>
auto Guard(Fn fn) {
  return [fn = std::move(fn)](Args... args) { RunGuarded([&] { fn(args...); }); };
}

// Starts a program by its Windows path without waiting for it; the path is its argv[0].
bool StartProgram(std::string_view winPath);

}  // namespace corvane::forms

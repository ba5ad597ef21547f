// A window of the program. Every form lives from its creation to the end of the program;
// what it must do each time it is shown it does in FormActivate.
#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QWidget>

#include <string>
#include <string_view>

namespace corvane::forms {

// How wide a window must be for the window system's title bar to show `caption` whole: the
// caption in the bold form of `font`, beside the window's icon and buttons.
int CaptionWidth(const QFont& font, std::string_view caption);

class TForm : public QWidget {
  Q_OBJECT

 public:
  explicit TForm(std::string_view caption, QWidget* parent = nullptr);
  ~TForm() override;

  // Shows the form without waiting (modeless), brought to the front.
  void Show();
  // Shows the form, disables the program's other visible windows, runs until the form
  // closes, then hides it and activates the form that was active before.
  int ShowModal();
  void Hide();
  // Closes the form: ends its modal run, hides a modeless form, ends the program for the
  // main form.
  void Close();
  bool IsModal() const { return modalRunning_; }
  bool Showing() const { return isVisible(); }

  // Places the form's client area in the middle of the screen's work area.
  void CenterOnScreen();

  std::string Caption() const;
  void SetCaption(std::string_view caption);

  // Runs once, right after the application object created the form.
  virtual void FormCreate() {}
  // Runs every time the form becomes the program's active form coming from another.
  virtual void FormActivate() {}
  // A close request (the title bar's close button, the window system's close) came while a
  // blocking call runs: CloseDuringCall decides, one request at a time.
  void CloseRequestedDuringCall();
  // Like other input during a call the request is dropped, unless the form stops the call and
  // asks for CloseAfterCall.
  virtual void CloseDuringCall() {}
  // The form closes as its close request would close it, once the call has ended and its
  // handler returned.
  void CloseAfterCall();

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  // Where the form first opens: where it was placed, else in the middle of the screen; either
  // way within the screen's work area, so that the window system does not choose a corner.
  void PlaceOnScreen();

  bool placed_ = false;
  bool modalRunning_ = false;
  bool closeRequested_ = false;
  QEventLoop* modalLoop_ = nullptr;
};

}  // namespace corvane::forms

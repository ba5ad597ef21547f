// What logic without windows needs of the user interface: message boxes, the screen's
// cursor and a chance for the windows to repaint during long calls. The application
// object implements it; tests put a scripted user in its place.
#pragma once

#include <string>
#include <string_view>

namespace corvane::core {

// Message box buttons.
inline constexpr int MB_OK = 0;
inline constexpr int MB_YESNOCANCEL = 3;
inline constexpr int MB_YESNO = 4;
// Icons, added to the buttons above.
inline constexpr int MB_ICONSTOP = 0x10;
inline constexpr int MB_ICONINFORMATION = 0x40;
inline constexpr int MB_BUTTONS = 0x0F;

// Message box answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

enum class Cursor { Default, HourGlass };

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // Shows a message box and returns the button chosen (closing a Yes/No/Cancel box is Cancel).
  virtual int MessageBox(std::string_view text, std::string_view caption, int flags) = 0;
  virtual void SetCursor(Cursor cursor) = 0;
  virtual Cursor CurrentCursor() const = 0;
  // Lets timers tick and windows repaint; user input that arrives meanwhile is dropped.
  virtual void ProcessPendingEvents() {}
  // A blocking call begins (true) or ends (false); calls may nest. While one runs, user input
  // is dropped even when it is delivered directly, not only during ProcessPendingEvents.
  virtual void SetCallRunning(bool /*running*/) {}
};

// Installs the user interface (not owned); returns the one it replaces. The thread that
// installs it is the one whose windows it paints: a call from another thread to
// ProcessPendingEvents does nothing.
UserInterface* Install(UserInterface* ui);
UserInterface* Installed();

// Routed to the installed user interface. Without one, a message box answers OK (or No)
// and is written to standard error, so that tools without windows still say what happened.
int MessageBox(std::string_view text, std::string_view caption, int flags);
void SetCursor(Cursor cursor);
Cursor CurrentCursor();
void ProcessPendingEvents();

// Shows an OK box with the arrow cursor back first: a failure that ends what the user asked for.
void TellFailure(std::string_view text, std::string_view caption);

// "The file X could not be written." with the system's reason before the full stop when there
// is one ("...: no space left on the disk.").
std::string FileNotWrittenText(std::string_view winPath, std::string_view reason = {});
// Tells the user that a file could not be written ("File Error"); gives false, so that a
// failing step can end with it.
bool TellFileNotWritten(std::string_view winPath, std::string_view reason = {});

// Sets the hourglass for the life of the object and restores the default cursor after,
// so that every way out of a long operation gives the user the arrow back.
class HourGlass {
 public:
  HourGlass() { SetCursor(Cursor::HourGlass); }
  ~HourGlass() { SetCursor(Cursor::Default); }
  HourGlass(const HourGlass&) = delete;
  HourGlass& operator=(const HourGlass&) = delete;
};

// For the life of the object a blocking call runs: the hourglass shows and user input is
// dropped, never kept to run afterwards. The cursor shown before comes back after.
class BlockingCall {
 public:
  BlockingCall() : ui_(Installed()), previous_(CurrentCursor()) {
    if (ui_) ui_->SetCallRunning(true);
    SetCursor(Cursor::HourGlass);
  }
  ~BlockingCall() {
    SetCursor(previous_);
    if (ui_) ui_->SetCallRunning(false);
  }
  BlockingCall(const BlockingCall&) = delete;
  BlockingCall& operator=(const BlockingCall&) = delete;

 private:
  UserInterface* ui_;  // the one told of the start is told of the end
  Cursor previous_;
};

}  // namespace corvane::core

/*
 * Routes message boxes, the cursor and event turns to the one installed user interface and
 * remembers the thread that installed it; without one, message boxes go to standard error and the
 * cursor is only kept in a variable.
 */
#include "platform/core/ui.h"

#include <iostream>
#include <thread>

namespace corvane::core {
namespace {
UserInterface* g_ui = nullptr;
std::thread::id g_uiThread;
Cursor g_cursor = Cursor::Default;

UserInterface* Current() {
  return g_ui;
}
}  // namespace

UserInterface* Install(UserInterface* ui) {
  UserInterface* previous = g_ui;
  g_ui = ui;
  // Uninstalling keeps the old thread id; ProcessPendingEvents tests g_ui first, so it then does
  // nothing.
  if (ui) g_uiThread = std::this_thread::get_id();
  return previous;
}

UserInterface* Installed() {
  return Current();
}

int MessageBox(std::string_view text, std::string_view caption, int flags) {
  if (UserInterface* ui = Current()) return ui->MessageBox(text, caption, flags);
  std::cerr << caption << ": " << text << '\n';
  // Only an OK box answers IDOK; any other button set, such as MB_YESNO (4), masks to non-zero and
  // answers IDNO.
  return (flags & MB_BUTTONS) == MB_OK ? IDOK : IDNO;
}

void TellFailure(std::string_view text, std::string_view caption) {
  SetCursor(Cursor::Default);
  MessageBox(text, caption, MB_OK);
}

std::string FileNotWrittenText(std::string_view winPath, std::string_view reason) {
  std::string text = "The file " + std::string(winPath) + " could not be written";
  if (!reason.empty()) text += ": " + std::string(reason);
  return text + ".";
}

bool TellFileNotWritten(std::string_view winPath, std::string_view reason) {
  TellFailure(FileNotWrittenText(winPath, reason), "File Error");
  return false;
}

void SetCursor(Cursor cursor) {
  if (UserInterface* ui = Current()) {
    ui->SetCursor(cursor);
  } else {
    g_cursor = cursor;
  }
}

Cursor CurrentCursor() {
  UserInterface* ui = Current();
  return ui ? ui->CurrentCursor() : g_cursor;
}

void ProcessPendingEvents() {
  // A call from any other thread, such as the work thread of RunBesideTheWindow, does nothing.
  if (g_ui && std::this_thread::get_id() == g_uiThread) g_ui->ProcessPendingEvents();
}

}  // namespace corvane::core

#include "platform/core/ui.h"

#include <iostream>
#include <thread>
#include <utility>

namespace corvane::ui {
namespace {
UserInterface* g_ui = nullptr;
std::thread::id g_uiThread;
thread_local UserInterface* t_ui = nullptr;
Cursor g_cursor = Cursor::Default;

UserInterface* Current() {
  return t_ui ? t_ui : g_ui;
}
}  // namespace

UserInterface* Install(UserInterface* ui) {
  UserInterface* previous = g_ui;
  g_ui = ui;
  if (ui) g_uiThread = std::this_thread::get_id();
  return previous;
}

UserInterface* InstallForThisThread(UserInterface* ui) {
  return std::exchange(t_ui, ui);
}

UserInterface* Installed() {
  return Current();
}

int MessageBox(std::string_view text, std::string_view caption, int flags) {
  if (UserInterface* ui = Current()) return ui->MessageBox(text, caption, flags);
  std::cerr << caption << ": " << text << '\n';
  return (flags & MB_BUTTONS) == MB_OK ? IDOK : IDNO;
}

bool TellFileNotWritten(std::string_view winPath) {
  SetCursor(Cursor::Default);
  MessageBox("The file " + std::string(winPath) + " could not be written.", "File Error", MB_OK);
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
  if (t_ui) {
    t_ui->ProcessPendingEvents();
  } else if (g_ui && std::this_thread::get_id() == g_uiThread) {
    g_ui->ProcessPendingEvents();
  }
}

}  // namespace corvane::ui

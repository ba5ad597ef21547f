#include "platform/core/ui.h"

#include <iostream>

namespace corvane::ui {
namespace {
UserInterface* g_ui = nullptr;
Cursor g_cursor = Cursor::Default;
}  // namespace

UserInterface* Install(UserInterface* ui) {
  UserInterface* previous = g_ui;
  g_ui = ui;
  return previous;
}

UserInterface* Installed() {
  return g_ui;
}

int MessageBox(std::string_view text, std::string_view caption, int flags) {
  if (g_ui) return g_ui->MessageBox(text, caption, flags);
  std::cerr << caption << ": " << text << '\n';
  return (flags & MB_BUTTONS) == MB_OK ? IDOK : IDNO;
}

bool TellFileNotWritten(std::string_view winPath) {
  SetCursor(Cursor::Default);
  MessageBox("The file " + std::string(winPath) + " could not be written.", "File Error", MB_OK);
  return false;
}

void SetCursor(Cursor cursor) {
  if (g_ui) {
    g_ui->SetCursor(cursor);
  } else {
    g_cursor = cursor;
  }
}

Cursor CurrentCursor() {
  return g_ui ? g_ui->CurrentCursor() : g_cursor;
}

void ProcessPendingEvents() {
  if (g_ui) g_ui->ProcessPendingEvents();
}

}  // namespace corvane::ui

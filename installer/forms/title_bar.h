// The installer's windows have a title bar that holds their caption and nothing else.
#pragma once

class QWidget;

namespace corvane::installer_forms {

// Asks the window manager for a title bar with the caption alone: no window menu, no minimise
// or maximise button, and no close button (the windows end by their own buttons). Called from
// a window's constructor, before it is first shown.
void KeepTitleBarBare(QWidget& window);

}  // namespace corvane::installer_forms

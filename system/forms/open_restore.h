#pragma once

namespace corvane::system_forms {

// The Restore gate: refuses while a system is installed, otherwise shows Restore System
// modally and returns when it closes.
void OpenRestoreSystem();

}  // namespace corvane::system_forms

#pragma once

namespace corvane {

// The Restore gate: refuses while a system is installed, otherwise shows Restore System
// modally and returns when it closes.
void OpenRestoreSystem();

}  // namespace corvane

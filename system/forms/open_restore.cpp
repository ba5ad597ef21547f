/*
 * Gate for Restore System: when IsSystemPresent reports an installed system it shows a refusal and
 * returns, otherwise it runs ResSys modally.
 */
#include "system/forms/open_restore.h"

#include "platform/core/ui.h"
#include "system/forms/restore_form.h"
#include "system/records/system_present.h"

namespace corvane::system_forms {

void OpenRestoreSystem() {
  if (records::IsSystemPresent()) {
    core::MessageBox(
        "A System is currently present in your system directory.  You must first Kill the "
        "system before you can Restore another one.",
        "System in Place", core::MB_OK);
    return;
  }
  ResSys->ShowModal();
}

}  // namespace corvane::system_forms

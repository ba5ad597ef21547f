/*
 * Starts the program: it initialises the application object, sets its title, creates every window
 * and runs the message loop. A std::exception thrown by the title, creation or loop steps is
 * caught and shown. The application is then shut down, and 0 is returned on either path.
 */
#include "app/win_main.h"

#include "app/about_form.h"
#include "app/main_form.h"
#include "app/splash_form.h"
#include "editor/forms/crypt_form.h"
#include "editor/forms/edit_form.h"
#include "ftp/forms/define_form.h"
#include "ftp/forms/ftp_form.h"
#include "ftp/forms/local_dir_form.h"
#include "ftp/forms/remote_dir_form.h"
#include "ftp/forms/rename_form.h"
#include "ftp/forms/stats_form.h"
#include "platform/forms/application.h"
#include "system/forms/code_book_form.h"
#include "system/forms/copy_form.h"
#include "system/forms/create_form.h"
#include "system/forms/restore_form.h"

namespace corvane::app {

// MainPrg is created in this same call, before Run, so the splash timer finds it.
void CreateAllForms() {
  using forms::Application;
  Application.CreateForm(FTPCover);
  Application.CreateForm(MainPrg);
  Application.CreateForm(system_forms::CodeBook);
  Application.CreateForm(system_forms::Create);
  Application.CreateForm(system_forms::ResSys);
  Application.CreateForm(system_forms::TransSys);
  Application.CreateForm(About);
  Application.CreateForm(ftp_forms::Define);
  Application.CreateForm(ftp_forms::FTPCon);
  Application.CreateForm(ftp_forms::Renm);
  Application.CreateForm(ftp_forms::CrDir);
  Application.CreateForm(editor_forms::EditFile);
  Application.CreateForm(editor_forms::Crypt);
  Application.CreateForm(ftp_forms::RCrDir);
  Application.CreateForm(ftp_forms::Stats);
}

int WinMain(int argc, char** argv) {
  using forms::Application;
  Application.Initialize(argc, argv);
  try {
    Application.SetTitle("Quorix Encryption FTP");
    CreateAllForms();
    Application.Run();
  } catch (const std::exception& e) {
    // Shutdown below still runs after a shown exception.
    Application.ShowException(e);
  }
  Application.Shutdown();
  // Zero even when an exception was shown.
  return 0;
}

}  // namespace corvane::app

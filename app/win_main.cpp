#include "app/win_main.h"

#include "app/about_form.h"
#include "app/main_form.h"
#include "app/splash_form.h"
#include "editor/crypt_form.h"
#include "editor/edit_form.h"
#include "ftp/define_form.h"
#include "ftp/ftp_form.h"
#include "ftp/local_dir_form.h"
#include "ftp/remote_dir_form.h"
#include "ftp/rename_form.h"
#include "ftp/stats_form.h"
#include "platform/forms/application.h"
#include "system/code_book_form.h"
#include "system/copy_form.h"
#include "system/create_form.h"
#include "system/restore_form.h"

namespace corvane {

void CreateAllForms() {
  using forms::Application;
  Application.CreateForm(FTPCover);
  Application.CreateForm(MainPrg);
  Application.CreateForm(CodeBook);
  Application.CreateForm(Create);
  Application.CreateForm(ResSys);
  Application.CreateForm(TransSys);
  Application.CreateForm(About);
  Application.CreateForm(Define);
  Application.CreateForm(FTPCon);
  Application.CreateForm(Renm);
  Application.CreateForm(CrDir);
  Application.CreateForm(EditFile);
  Application.CreateForm(Crypt);
  Application.CreateForm(RCrDir);
  Application.CreateForm(Stats);
}

int WinMain(int argc, char** argv) {
  using forms::Application;
  Application.Initialize(argc, argv);
  try {
    Application.SetTitle("Quorix Encryption FTP");
    CreateAllForms();
    Application.Run();
  } catch (const std::exception& e) {
    Application.ShowException(e);
  }
  Application.Shutdown();
  return 0;
}

}  // namespace corvane

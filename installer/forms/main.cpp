// The installer: run from the installation medium's folder.
#include "installer/forms/setup_form.h"
#include "platform/forms/application.h"

int main(int argc, char** argv) {
  using corvane::forms::Application;
  Application.Initialize(argc, argv);
  // Any std::exception thrown while creating the forms or running the event loop is shown to the
  // user; shutdown still runs and the process returns 0.
  try {
    Application.SetTitle("Quorix Encryption FTP Setup");
    corvane::installer_forms::CreateSetupForms();
    Application.Run();
  } catch (const std::exception& e) {
    Application.ShowException(e);
  }
  Application.Shutdown();
  return 0;
}

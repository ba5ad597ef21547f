#pragma once

namespace corvane::app {

// Creates the program's fifteen windows, in their fixed order, into their global instances.
void CreateAllForms();

// The program: prepares the application object, creates the windows and runs the message
// loop until the program is told to end. Returns 0.
int WinMain(int argc, char** argv);

}  // namespace corvane::app

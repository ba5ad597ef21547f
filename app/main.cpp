/*
 * Passes the command line to WinMain and returns its result.
 */
#include "app/win_main.h"

int main(int argc, char** argv) {
  return corvane::app::WinMain(argc, argv);
}

#include "app/win_main.h"

int main(int argc, char** argv) {
  return corvane::WinMain(argc, argv);
}

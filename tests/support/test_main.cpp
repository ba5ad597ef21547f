// Test entry: the framework runs headless, and the application object exists for every test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/forms/application.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  corvane::forms::Application.Initialize(argc, argv);
  int rc = RUN_ALL_TESTS();
  corvane::forms::Application.Shutdown();
  return rc;
}

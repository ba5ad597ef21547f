// Test entry of the libraries without windows: no application object, so a test that
// reached for a window would fail to link rather than pass by accident.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

#include <cstdlib>

#include <gtest/gtest.h>
#include <QApplication>

// The widgets are real; only the screen is not.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The main of every unit test program: the memory manager and a Qt
// application (offscreen) exist before the first test runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/core/Memory.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  InitMemoryManager(0x18000, 256);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

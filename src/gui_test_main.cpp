// Runs the window tests offscreen under one application object.
#include <gtest/gtest.h>

#include <QApplication>

#include "app/wording.h"
#include "charts/accessibility.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vellicord::InstallEnglishPlurals(&app);
  vellicord::InstallAccessibility();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

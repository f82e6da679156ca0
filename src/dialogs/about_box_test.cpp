/*
 * Checks the dialog's title, name and version lines, and that Return closes it as accepted.
 */
#include "dialogs/about_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace vellicord {
namespace {

TEST(AboutBoxTest, ShowsNameAndVersionAndEnterCloses) {
  TAboutBox box;
  EXPECT_EQ(box.windowTitle(), QString::fromUtf8("バージョン情報"));
  EXPECT_EQ(box.findChild<QLabel*>("ProductName")->text(), "Product name: Vellicord");
  // Has to change together with the VELLICORD_VERSION the program is built with.
  EXPECT_EQ(box.findChild<QLabel*>("Version")->text(), "Version: 2.01");
  box.show();
  QTest::keyClick(&box, Qt::Key_Return);
  EXPECT_FALSE(box.isVisible());
  EXPECT_EQ(box.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace vellicord

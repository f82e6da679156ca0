#include "charts/contrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "charts/chart_style.h"

namespace vellicord {
namespace {

// The contrast ratio of two colours, as WCAG reckons it.
double Contrast(const QColor& a, const QColor& b) {
  const auto luminance = [](const QColor& c) {
    const auto channel = [](double v) {
      return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
           0.0722 * channel(c.blueF());
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ContrastTest, TheDesktopsWishIsRead) {
  const struct {
    const char* gtk_theme;
    const char* high_contrast;
    const char* scheme;
    bool high;
    bool dark;
  } cases[] = {
      {"", "", "", false, false},  // a desktop that says nothing
      {"", "false", "'default'", false, false},
      {"", "true", "'default'", true, false},
      {"", "true", "'prefer-dark'", true, true},
      {"HighContrast", "", "", true, false},
      {"HighContrastInverse", "", "", true, true},
      {"Adwaita:dark", "false", "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gtk_theme + std::string(" / ") + c.high_contrast + " / " + c.scheme);
    const ContrastWish wish = ReadContrastWish(c.gtk_theme, c.high_contrast, c.scheme);
    EXPECT_EQ(wish.high, c.high);
    EXPECT_EQ(wish.dark, c.dark);
  }
}

// Text, highlight and selected text read at 7:1 at least, disabled text at
// 4.5:1, light and dark.
TEST(ContrastTest, TheHighContrastPaletteReadsAtSevenToOne) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const QPalette p = HighContrastPalette(dark);
    EXPECT_GE(Contrast(p.color(QPalette::Text), p.color(QPalette::Base)), 7);
    EXPECT_GE(Contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)), 7);
    EXPECT_GE(Contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)), 7);
    EXPECT_GE(Contrast(p.color(QPalette::Highlight), p.color(QPalette::Base)), 7);
    EXPECT_GE(Contrast(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)), 7);
    EXPECT_GE(Contrast(p.color(QPalette::Disabled, QPalette::Text), p.color(QPalette::Base)), 4.5);
  }
}

// The colours seen in a bar painted on white.
std::set<QRgb> BarColours(bool pass) {
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  PaintPercentBar(p, QRectF(0, 0, 40, 40), pass, Qt::white);
  p.end();
  std::set<QRgb> seen;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) seen.insert(image.pixel(x, y));
  }
  return seen;
}

// Below the pass mark a bar is hatched, not only another colour, in the
// usual colours and in high contrast, where they are the palette's.
TEST(ContrastTest, ABarBelowThePassMarkIsHatchedNotOnlyColoured) {
  EXPECT_EQ(BarColours(true), (std::set<QRgb>{kRightColour.rgb()}));
  EXPECT_EQ(BarColours(false), (std::set<QRgb>{kBelowPassColour.rgb(), QColor(Qt::white).rgb()}));

  const QPalette before = QApplication::palette();
  QApplication::setPalette(HighContrastPalette(false));
  qApp->setProperty("vellicordHighContrast", true);
  EXPECT_TRUE(HighContrastShown());
  EXPECT_EQ(RightColour(), QColor(Qt::black));
  EXPECT_EQ(WrongColour(), HighContrastPalette(false).color(QPalette::Highlight));
  EXPECT_EQ(BarColours(false).size(), 2u);
  qApp->setProperty("vellicordHighContrast", false);
  QApplication::setPalette(before);
  EXPECT_EQ(RightColour(), kRightColour);
}

}  // namespace
}  // namespace vellicord

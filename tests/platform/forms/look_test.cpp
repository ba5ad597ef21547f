#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

#include "platform/forms/font_names.h"
#include "platform/forms/look.h"

using namespace corvane;
using namespace corvane::forms;

TEST(FontNames, EachNamedFontHasItsLocalMatch) {
  struct Case {
    const char* named;
    const char* local;
  } cases[] = {
      {"Times New Roman", "Liberation Serif"},
      {"times new roman", "Liberation Serif"},
      {"Arial", "Liberation Sans"},
      {"Courier New", "Liberation Mono"},
      {"MS Sans Serif", "Liberation Sans"},
      {"Fixedsys", "Liberation Mono"},
      {"FIXEDSYS", "Liberation Mono"},
      {"DejaVu Sans", "DejaVu Sans"},
      {"Times New Roman ", "Times New Roman "},  // not the same name: kept as it is
  };
  for (const auto& tc : cases) EXPECT_EQ(LocalFontFor(tc.named), tc.local) << tc.named;
}

TEST(FontNames, PointsBecomeThePixelsOfTheDesignScreen) {
  struct Case {
    int points, pixels;
  } cases[] = {{8, 11}, {9, 12}, {10, 13}, {12, 16}, {28, 37}, {0, 0}};
  for (const auto& tc : cases) EXPECT_EQ(PointsToPixels(tc.points), tc.pixels) << tc.points;
}

// The matches are installed fonts, and a window that names the font directly or through the
// table gets the match, not whatever the font library would pick.
TEST(FontMatches, WindowsDrawWithTheInstalledMatch) {
  for (const auto& match : kFontMatches) {
    SCOPED_TRACE(std::string(match.named));
    const QString local = QString::fromUtf8(match.local.data(), int(match.local.size()));
    EXPECT_EQ(QFontInfo(PixelFont(match.named, 11)).family(), local);
    QFont named(QString::fromUtf8(match.named.data(), int(match.named.size())));
    named.setPixelSize(11);
    EXPECT_EQ(QFontInfo(named).family(), local);
  }
}

// Liberation has the widths of the fonts it stands for: the splash title of 37 pixels bold
// italic fits the 403 pixels between its left and the window's edge, as it did where it was
// designed.
TEST(FontMatches, TheTitleKeepsItsDesignedWidth) {
  QFontMetrics metrics(PixelFont("Times New Roman", 37, true, true));
  int width = metrics.horizontalAdvance("Quorix Encryption FTP");
  EXPECT_LE(width, 403);
  EXPECT_GE(width, 340);
}

TEST(FontMatches, TheDefaultWindowFontIsTheDesignedOne) {
  QLabel label("text");
  EXPECT_EQ(QFontInfo(label.font()).family(), "Liberation Sans");
  EXPECT_EQ(QFontInfo(label.font()).pixelSize(), 11);
}

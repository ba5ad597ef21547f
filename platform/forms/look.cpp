/*
 * Turns the font and colour names the windows use into Qt fonts and palettes. Each named font is
 * registered as a substitution for its installed match, and LocalFontFor resolves it again when a
 * font is built. Point sizes pass through PointsToPixels, and colours go into the widget's palette
 * roles.
 */
#include "platform/forms/look.h"

#include <QApplication>
#include <QPalette>
#include <QString>

#include "platform/forms/font_names.h"
#include "platform/qtcore/qt_string.h"

namespace corvane::forms {

void InstallFontMatches() {
  for (const auto& match : kFontMatches)
    QFont::insertSubstitution(qtcore::ToQ(match.named), qtcore::ToQ(match.local));
  // PointFont already resolves the default name to its match, so the application font does not
  // rely on the substitutions just inserted.
  QApplication::setFont(PointFont(kDefaultFontName, kDefaultFontPoints));
}

QFont PixelFont(std::string_view named, int pixels, bool bold, bool italic) {
  QFont font(qtcore::ToQ(LocalFontFor(named)));
  // A pixel size rather than a point size, so this screen's resolution does not rescale text
  // against controls placed in pixels.
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

QFont PointFont(std::string_view named, int points, bool bold, bool italic) {
  return PixelFont(named, PointsToPixels(points), bold, italic);
}

void SetGround(QWidget* widget, const QColor& ground) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, ground);
  palette.setColor(QPalette::Base, ground);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

void SetInk(QWidget* widget, const QColor& ink) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, ink);
  palette.setColor(QPalette::Text, ink);
  widget->setPalette(palette);
}

}  // namespace corvane::forms

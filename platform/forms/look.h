// Fonts and colours as the windows name them: a named font becomes its installed match, and
// a coloured ground is set through the palette, which every style honours.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

#include <string_view>

namespace corvane::forms {

// The colours the windows name, with the values they have on the desktop they were drawn for.
inline const QColor clBlack{0, 0, 0};
inline const QColor clWhite{255, 255, 255};
inline const QColor clSilver{192, 192, 192};
inline const QColor clGray{128, 128, 128};
inline const QColor clMaroon{128, 0, 0};
inline const QColor clNavy{0, 0, 128};
inline const QColor clYellow{255, 255, 0};

// Makes the installed matches stand in for the named fonts wherever a window names one, and
// makes the default window font the program's default.
void InstallFontMatches();

// A font by the name and size a window gives, drawn with its installed match.
QFont PixelFont(std::string_view named, int pixels, bool bold = false, bool italic = false);
QFont PointFont(std::string_view named, int points, bool bold = false, bool italic = false);

// Fills the widget's ground with a colour (also the ground of text boxes within it).
void SetGround(QWidget* widget, const QColor& ground);
// Sets the colour of the widget's own text (labels, and text boxes within it).
void SetInk(QWidget* widget, const QColor& ink);

}  // namespace corvane::forms

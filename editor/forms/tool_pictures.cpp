/*
 * Draws the editor's toolbar pictures in code with QPainter rather than loading images. Draw makes
 * a transparent, antialiased pixmap sized for a device pixel ratio and sends each Kind to one
 * helper. Icon bundles the 1x and 2x pixmaps. The helpers share the colour constants and Outline,
 * and work in the logical grid coordinates the pixmap's ratio scales. Within each helper, later
 * shapes paint over earlier ones, so the order of the draw calls sets what overlaps what.
 */
#include "editor/forms/tool_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace corvane::editor_forms {

namespace {

// Every picture is drawn on an 18 x 18 grid; one-pixel outlines run along half-pixel lines
// so that they stay sharp at a device pixel ratio of 1.
const QColor kInk(0x20, 0x20, 0x28);
const QColor kPaper(0xFF, 0xFF, 0xFF);
const QColor kLines(0x50, 0x78, 0xC8);
const QColor kSteel(0xC8, 0xCE, 0xD6);
const QColor kBrass(0xE8, 0xB8, 0x30);

// Ink-coloured pen with round caps and joins, one unit wide unless a width is given.
QPen Outline(qreal width = 1.0) {
  return QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Draws a white sheet ruled every 2 units from top + 2, inset 2 at the sides and stopping short of
// bottom - 1. For example, a top of 1.5 and a height of 11 give lines at 3.5, 5.5, 7.5 and 9.5.
void Page(QPainter& p, QRectF r) {
  p.setPen(Outline());
  p.setBrush(kPaper);
  p.drawRect(r);
  // The rule pen is left set on return, so callers set their own pen before drawing more.
  p.setPen(QPen(kLines, 1.0));
  for (qreal y = r.top() + 2.0; y < r.bottom() - 1.0; y += 2.0)
    p.drawLine(QPointF(r.left() + 2.0, y), QPointF(r.right() - 2.0, y));
}

void Scissors(QPainter& p) {
  // Two blades crossing at the pivot, handles below.
  p.setPen(Outline());
  p.setBrush(kSteel);
  // The blades mirror each other about x = 9 (5 with 13, 6.6 with 11.4), so they cross at the
  // pivot dot drawn next.
  p.drawPolygon(QPolygonF({{5.0, 0.8}, {6.6, 1.2}, {11.0, 11.0}, {9.5, 11.5}}));
  p.drawPolygon(QPolygonF({{13.0, 0.8}, {11.4, 1.2}, {7.0, 11.0}, {8.5, 11.5}}));
  p.setBrush(kInk);
  p.drawEllipse(QPointF(9.0, 8.0), 0.8, 0.8);
  // The handles are red rings with no fill, drawn after the blades so they sit over the blades'
  // lower ends.
  p.setPen(QPen(QColor(0xC8, 0x28, 0x28), 1.8));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(5.5, 14.0), 2.6, 2.6);
  p.drawEllipse(QPointF(12.5, 14.0), 2.6, 2.6);
}

void TwoPages(QPainter& p) {
  Page(p, QRectF(1.5, 1.5, 9.0, 11.0));
  // The second sheet is 6 right and 4 down, and drawn later, so it overlaps the first.
  Page(p, QRectF(7.5, 5.5, 9.0, 11.0));
}

void Clipboard(QPainter& p) {
  p.setPen(Outline());
  p.setBrush(QColor(0xB0, 0x78, 0x40));
  p.drawRoundedRect(QRectF(2.5, 2.5, 13.0, 15.0), 1.5, 1.5);
  Page(p, QRectF(4.5, 5.5, 9.0, 10.0));
  // Resets the outline pen that Page replaced, before the clip is drawn over the top of board and
  // sheet.
  p.setPen(Outline());
  p.setBrush(kSteel);
  p.drawRoundedRect(QRectF(5.5, 0.5, 7.0, 4.0), 1.0, 1.0);
}

void Diskette(QPainter& p) {
  QPainterPath body;
  body.moveTo(1.5, 1.5);
  body.lineTo(14.5, 1.5);
  body.lineTo(16.5, 3.5);
  body.lineTo(16.5, 16.5);
  body.lineTo(1.5, 16.5);
  // The body's top-right corner is cut off diagonally.
  body.closeSubpath();
  p.setPen(Outline());
  p.setBrush(QColor(0x30, 0x60, 0xB0));
  p.drawPath(body);
  // The metal shutter with its window, and the paper label.
  p.setBrush(kSteel);
  p.drawRect(QRectF(4.5, 1.5, 8.0, 5.0));
  p.setBrush(kInk);
  p.drawRect(QRectF(9.5, 2.5, 1.5, 3.0));
  p.setBrush(kPaper);
  p.drawRect(QRectF(3.5, 9.5, 11.0, 7.0));
  p.setPen(QPen(kLines, 1.0));
  p.drawLine(QPointF(5.0, 12.0), QPointF(13.0, 12.0));
  p.drawLine(QPointF(5.0, 14.0), QPointF(13.0, 14.0));
}

void Letters(QPainter& p) {
  // A capital A beside a small a: the letters of a font.
  p.setBrush(Qt::NoBrush);
  p.setPen(Outline(2.0));
  // The capital is an open polyline with a crossbar at y = 11.
  p.drawPolyline(QPolygonF({{1.5, 16.0}, {6.0, 2.0}, {10.5, 16.0}}));
  p.drawLine(QPointF(3.5, 11.0), QPointF(8.5, 11.0));
  p.setPen(QPen(QColor(0x20, 0x50, 0xC0), 1.6, Qt::SolidLine, Qt::RoundCap));
  p.drawEllipse(QPointF(13.6, 13.7), 2.3, 2.5);
  // The stem stands at x = 15.9, the bowl's centre 13.6 plus its radius 2.3, so it touches the
  // bowl's right side.
  p.drawLine(QPointF(15.9, 11.2), QPointF(15.9, 16.2));
}

void Palette(QPainter& p) {
  // A painter's palette with its thumb hole and four colours.
  QPainterPath board;
  board.addEllipse(QRectF(1.0, 2.5, 16.0, 13.0));
  QPainterPath thumb;
  thumb.addEllipse(QPointF(11.5, 12.0), 1.8, 1.6);
  p.setPen(Outline());
  p.setBrush(QColor(0xE6, 0xC8, 0x96));
  // The thumb hole is cut out of the board, so the background shows through it.
  p.drawPath(board.subtracted(thumb));
  const struct {
    QPointF at;
    QColor colour;
  } dabs[] = {{{5.0, 10.5}, QColor(0xE0, 0x20, 0x20)},
              {{5.5, 6.5}, QColor(0xF0, 0xD0, 0x10)},
              {{9.5, 5.5}, QColor(0x20, 0xA0, 0x30)},
              {{13.5, 7.0}, QColor(0x20, 0x50, 0xE0)}};
  p.setPen(QPen(kInk, 0.6));
  for (const auto& dab : dabs) {
    p.setBrush(dab.colour);
    p.drawEllipse(dab.at, 1.8, 1.8);
  }
}

// A padlock; open, its shackle is lifted out of the body on one side.
void Padlock(QPainter& p, bool open) {
  // Open lifts the arc by 3 units.
  const qreal lift = open ? 3.0 : 0.0;
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kInk, 2.6, Qt::SolidLine, Qt::FlatCap));
  QPainterPath shackle;
  // Open, the left leg starts at y = 6, above the body's top at 8.5, so it stands free. Closed, it
  // starts at 9, hidden in the body. The right leg always ends at 9.
  shackle.moveTo(5.5, open ? 6.0 : 9.0);
  shackle.lineTo(5.5, 6.0 - lift);
  shackle.arcTo(QRectF(5.5, 2.0 - lift, 7.0, 8.0), 180.0, -180.0);
  shackle.lineTo(12.5, 9.0);
  p.drawPath(shackle);
  // The same path is stroked twice, wide in ink and then narrow in steel, giving a dark-edged
  // metal bar.
  p.setPen(QPen(kSteel, 1.0, Qt::SolidLine, Qt::FlatCap));
  p.drawPath(shackle);
  p.setPen(Outline());
  p.setBrush(kBrass);
  // The body is drawn after the shackle, so it covers the legs' lower ends.
  p.drawRoundedRect(QRectF(2.5, 8.5, 13.0, 9.0), 1.5, 1.5);
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  // The keyhole is a dot with a slot below it.
  p.drawEllipse(QPointF(9.0, 12.0), 1.3, 1.3);
  p.drawRect(QRectF(8.4, 12.0, 1.2, 3.0));
}

void Magnifier(QPainter& p) {
  // The handle is drawn first, so the lens covers its inner end.
  p.setPen(QPen(QColor(0x60, 0x38, 0x18), 3.0, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(11.0, 11.0), QPointF(16.0, 16.0));
  p.setPen(Outline(1.6));
  p.setBrush(QColor(0xB8, 0xDC, 0xF4));
  p.drawEllipse(QPointF(7.0, 7.0), 5.2, 5.2);
  p.setPen(QPen(kPaper, 1.2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // Arc angles are in sixteenths of a degree: the highlight starts at 100 degrees and spans 70, on
  // the lens's upper left.
  p.drawArc(QRectF(3.8, 3.8, 6.4, 6.4), 100 * 16, 70 * 16);
}

}  // namespace

QPixmap Draw(Kind kind, qreal devicePixelRatio) {
  // For example, a ratio of 2 doubles the pixel side, while setDevicePixelRatio keeps the helpers'
  // grid coordinates in logical units.
  const int side = qRound(kSize * devicePixelRatio);
  QPixmap pixmap(side, side);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  // The pixmap starts transparent, so whatever no shape covers shows the button beneath.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  switch (kind) {
    case Kind::Cut:
      Scissors(p);
      break;
    case Kind::Copy:
      TwoPages(p);
      break;
    case Kind::Paste:
      Clipboard(p);
      break;
    case Kind::Save:
      Diskette(p);
      break;
    case Kind::Font:
      Letters(p);
      break;
    case Kind::Colour:
      Palette(p);
      break;
    case Kind::Encrypt:
      Padlock(p, false);
      break;
    case Kind::Decrypt:
      Padlock(p, true);
      break;
    case Kind::Find:
      Magnifier(p);
      break;
  }
  return pixmap;
}

QIcon Icon(Kind kind) {
  QIcon icon;
  // QIcon picks whichever pixmap suits the screen's device pixel ratio.
  for (qreal ratio : {1.0, 2.0}) icon.addPixmap(Draw(kind, ratio));
  return icon;
}

}  // namespace corvane::editor_forms

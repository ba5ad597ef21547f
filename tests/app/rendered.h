// Looking at a window as the user sees it: the window is rendered into an image and its
// pixels are read where a control lies.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>

namespace corvane::test {

// The window as drawn, one image pixel per window pixel.
inline QImage Rendered(QWidget* window) {
  return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Where a control lies in its window.
inline QRect RectInWindow(const QWidget* control) {
  return QRect(control->mapTo(control->window(), QPoint(0, 0)), control->size());
}

// Relative luminance and contrast ratio as used for legibility (1 = none, 21 = black on white).
inline double Luminance(QColor c) {
  auto channel = [](int v) {
    double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

inline double Contrast(QColor a, QColor b) {
  double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour that covers most of an area: the ground the text stands on.
inline QColor GroundOf(const QImage& image, QRect area) {
  std::map<QRgb, int> counts;
  area = area.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y) & 0xFFFFFF];
  auto most = std::max_element(counts.begin(), counts.end(),
                               [](auto& a, auto& b) { return a.second < b.second; });
  return most == counts.end() ? QColor() : QColor::fromRgb(most->first);
}

// The pixel of an area that stands out most from the ground: the core of the text's strokes.
inline QColor InkOf(const QImage& image, QRect area, QColor ground) {
  QColor ink = ground;
  double best = 1.0;
  area = area.intersected(image.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      QColor c = QColor::fromRgb(image.pixel(x, y));
      double contrast = Contrast(c, ground);
      if (contrast > best) {
        best = contrast;
        ink = c;
      }
    }
  return ink;
}

// Colours equal within a small tolerance (antialiasing and the style's shading).
inline bool Near(QColor a, QColor b, int tolerance = 8) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace corvane::test

// Small controls the windows share: the progress gauge, timers, toolbar buttons and panels
// that report mouse movement, and labels repainted at once during long operations.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <string_view>

#include "platform/qtcore/qt_string.h"

namespace corvane::forms {

using corvane::qtcore::ToQ;

// A 0-100 progress gauge. It repaints only when its value changes, so a long run that sets
// it for every step costs one repaint per whole percent.
class TCGauge : public QProgressBar {
  Q_OBJECT
 public:
  explicit TCGauge(QWidget* parent = nullptr);
  int Progress() const { return value(); }
  void SetProgress(int percent);
  // done / total as a whole percentage (0 when total is 0).
  static int Percent(std::int64_t done, std::int64_t total);
  int RepaintCount() const { return repaints_; }

 private:
  int repaints_ = 0;
};

// A timer whose handler runs inside the guard. Tests call the handler directly.
class TTimer : public QObject {
  Q_OBJECT
 public:
  explicit TTimer(QObject* parent = nullptr, int intervalMs = 1000, bool enabled = true);
  bool Enabled() const { return timer_.isActive(); }
  void SetEnabled(bool enabled);
  int Interval() const { return timer_.interval(); }
  void SetInterval(int ms) { timer_.setInterval(ms); }
  std::function<void()> OnTimer;

 private:
  QTimer timer_;
};

// A toolbar button that reports mouse movement over it and keeps that movement to itself.
class TSpeedButton : public QToolButton {
  Q_OBJECT
 public:
  explicit TSpeedButton(QWidget* parent = nullptr);
  std::function<void()> OnMouseMove;

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
};

// A bevelled panel that reports mouse movement over its own area.
class TPanel : public QFrame {
  Q_OBJECT
 public:
  explicit TPanel(QWidget* parent = nullptr);
  std::function<void()> OnMouseMove;

 protected:
  void mouseMoveEvent(QMouseEvent* e) override;
};

// Sets a label's text and repaints it at once: during a long operation no event loop runs.
void ShowStatus(QLabel* label, std::string_view text);

// The hint of a toolbar button: the hint label moved to `left` on its strip, showing `text`.
void ShowHint(QLabel* label, int left, std::string_view text);

}  // namespace corvane::forms

/*
 * Implements the shared controls. The gauge repaints at once, but only when its value changes. The
 * timer, button and panel pass their std::function handlers to RunGuarded rather than calling them
 * bare.
 */
#include "platform/forms/widgets.h"

#include "platform/forms/application.h"

#include <QMouseEvent>

namespace corvane::forms {

TCGauge::TCGauge(QWidget* parent) : QProgressBar(parent) {
  setRange(0, 100);
  setValue(0);
  setTextVisible(true);
}

void TCGauge::SetProgress(int percent) {
  // An unchanged value returns early, so a thousand calls within one percent cost one repaint and
  // one count.
  if (percent == value()) return;
  setValue(percent);
  ++repaints_;
  // repaint draws now instead of queuing an update, because no event loop runs during a long
  // operation. A hidden gauge only keeps the value.
  if (isVisible()) repaint();
}

int TCGauge::Percent(std::int64_t done, std::int64_t total) {
  if (total <= 0) return 0;
  // long double keeps done * 100 from overflowing int64. The result truncates, so 999 of 1000
  // gives 99.
  return static_cast<int>(static_cast<long double>(done) * 100 / total);
}

TTimer::TTimer(QObject* parent, int intervalMs, bool enabled) : QObject(parent) {
  timer_.setInterval(intervalMs);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] {
    if (OnTimer) RunGuarded(OnTimer);
  });
  if (enabled) timer_.start();
}

void TTimer::SetEnabled(bool enabled) {
  // Restarting a running timer would reset its countdown, so an unchanged state is left alone.
  if (enabled == timer_.isActive()) return;
  if (enabled) {
    timer_.start();
  } else {
    timer_.stop();
  }
}

TSpeedButton::TSpeedButton(QWidget* parent) : QToolButton(parent) {
  setMouseTracking(true);
  setAutoRaise(true);
}

void TSpeedButton::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) RunGuarded(OnMouseMove);
  QToolButton::mouseMoveEvent(e);
  // A button ignores a move without a pressed button, which would then reach the panel
  // beneath and undo what this button's handler just did: the move over a button is its own.
  e->accept();
}

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
  setMouseTracking(true);
  setFrameStyle(QFrame::Panel | QFrame::Raised);
}

void TPanel::mouseMoveEvent(QMouseEvent* e) {
  if (OnMouseMove) RunGuarded(OnMouseMove);
  QFrame::mouseMoveEvent(e);
}

void ShowStatus(QLabel* label, std::string_view text) {
  label->setText(qtcore::ToQ(text));
  if (label->isVisible()) label->repaint();
}

void ShowHint(QLabel* label, int left, std::string_view text) {
  label->move(left, label->y());
  label->setText(qtcore::ToQ(text));
  label->adjustSize();
  label->show();
}

}  // namespace corvane::forms

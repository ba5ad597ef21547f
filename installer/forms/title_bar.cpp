#include "installer/forms/title_bar.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace corvane::installer_forms {

namespace {

// The Motif window-manager hints, which X window managers read for a frame's buttons and for
// what they let the user do to a window.
struct MotifHints {
  std::uint32_t flags;
  std::uint32_t functions;
  std::uint32_t decorations;
  std::int32_t input_mode;
  std::uint32_t status;
};
constexpr std::uint32_t kHintsFunctions = 1u << 0;
constexpr std::uint32_t kHintsDecorations = 1u << 1;
constexpr std::uint32_t kFunctionMove = 1u << 2;
constexpr std::uint32_t kDecorationBorder = 1u << 1;
constexpr std::uint32_t kDecorationTitle = 1u << 3;

}  // namespace

void KeepTitleBarBare(QWidget& window) {
  window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  // From these flags Qt takes the minimise, maximise and close functions away, but it leaves
  // the frame's decorations to the window manager, which then still draws a window menu. On X
  // the decorations are named here too: a border and a title, nothing else. The window may
  // only move, for its size is fixed.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());
  static const char kName[] = "_MOTIF_WM_HINTS";
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, sizeof kName - 1, kName);
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
  if (!atom) return;
  const MotifHints hints{kHintsFunctions | kHintsDecorations, kFunctionMove,
                         kDecorationBorder | kDecorationTitle, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom->atom, atom->atom, 32,
                      sizeof hints / sizeof(std::uint32_t), &hints);
  xcb_flush(connection);
}

}  // namespace corvane::installer_forms

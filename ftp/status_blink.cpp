/*
 * Each call moves Phase through 0, 1, 2, 1, 2 and so on, returning the plain text on phase 1 and
 * the starred text on phase 2. The line's text is captured only at phase 0, after a Restart.
 */
#include "ftp/status_blink.h"

namespace corvane::ftp {

std::string StatusBlinkTick(StatusBlinkState& state, std::string_view lineText) {
  if (state.Phase == 0) {
    state.PlainText = std::string(lineText);
    state.StarredText = state.PlainText + " *";
  }
  state.Phase = state.Phase >= 2 ? 1 : state.Phase + 1;
  return state.Phase == 1 ? state.PlainText : state.StarredText;
}

}  // namespace corvane::ftp

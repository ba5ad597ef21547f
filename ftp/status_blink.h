// The blinking status line of the FTP window: while a transfer runs, its step text and the
// same text with " *" take turns every tick.
#pragma once

#include <string>
#include <string_view>

namespace corvane::ftp {

struct StatusBlinkState {
  int Direction = 0;  // 2: the local status line; any other value: the remote one
  int Phase = 0;      // 0: take the line's text afresh; 1: plain shown; 2: starred shown
  std::string PlainText;
  std::string StarredText;

  bool BlinksLocalLine() const { return Direction == 2; }
  // A transfer restarts the blink after writing its step text into the line.
  void Restart(int direction) {
    Direction = direction;
    Phase = 0;
  }
};

// One tick: `lineText` is what the blinking line shows now; returns what it shows next.
std::string StatusBlinkTick(StatusBlinkState& state, std::string_view lineText);

}  // namespace corvane::ftp

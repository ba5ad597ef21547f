// The fonts the windows name are those of the desktop they were drawn for. On Linux each
// takes a font of the same widths where one exists, so that a text fits the control that
// was sized for it. This table is the one place that decides which font stands in for which.
#pragma once

#include <array>
#include <string_view>

#include "platform/core/text.h"

namespace corvane::forms {

struct FontMatch {
  std::string_view named;  // as a window names it
  std::string_view local;  // the installed font drawn in its place
};

// Liberation 2 has the widths of Times New Roman, Arial and Courier New. The bitmap fonts
// have no such twin: MS Sans Serif comes closest to Arial's widths, and Fixedsys needs only
// a fixed pitch for its columns to line up.
inline constexpr std::array<FontMatch, 6> kFontMatches{{
    {"Times New Roman", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"MS Sans Serif", "Liberation Sans"},
    {"MS Serif", "Liberation Serif"},
    {"Fixedsys", "Liberation Mono"},
}};

// The window font every control has unless its window names another.
inline constexpr std::string_view kDefaultFontName = "MS Sans Serif";
inline constexpr int kDefaultFontPoints = 8;

// The installed font for a named one (compared without regard to case); a name without a
// match is kept, so a font that exists on Linux by that name is used as it is.
inline std::string_view LocalFontFor(std::string_view named) {
  for (const auto& match : kFontMatches) {
    if (core::EqualNoCase(match.named, named)) return match.local;
  }
  return named;
}

// Windows sized for 96 dots per inch: a point size becomes the pixel height drawn there
// (8 points are 11 pixels), whatever the resolution of this screen, so that texts keep the
// proportion of the controls placed in pixels.
constexpr int PointsToPixels(int points) {
  return (points * 96 + 36) / 72;
}

}  // namespace corvane::forms

#pragma once

namespace corvane::app {

// The notice line of the splash and About windows: years and maker, with the copyright
// sign (character 169) after its first word.
inline constexpr const char* kNoticeLine = "Copyright \u00a9 1999-2026 Trennic";
inline constexpr const char* kSecondNoticeLine = "All Rights Reserved";

}  // namespace corvane::app

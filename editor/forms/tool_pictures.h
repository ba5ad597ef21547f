#pragma once

#include <QIcon>
#include <QPixmap>

namespace corvane::editor_forms {

// The pictures of the editor's tool buttons. They are drawn here rather than taken from the
// desktop's icon theme: most machines have no theme, and the style's stock icons stand for
// other things (a trash can for Cut), so the editor looks the same everywhere.
enum class Kind { Cut, Copy, Paste, Save, Font, Colour, Encrypt, Decrypt, Find };

// Logical size of every picture, in device-independent pixels.
constexpr int kSize = 18;

// One picture at the given device pixel ratio, on a transparent ground.
QPixmap Draw(Kind kind, qreal devicePixelRatio);

// The picture for a button, sharp on ordinary and on double-density screens; the disabled
// form is the style's greyed version of it.
QIcon Icon(Kind kind);

}  // namespace corvane::editor_forms

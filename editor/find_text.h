// The editor's search: forward from just after the selection (or from the first character
// when nothing is selected) to the end of the text, always matching case and never requiring
// whole words, whatever the find dialog's ticks and direction say.
#pragma once

#include <QStringView>

#include <optional>

namespace corvane::editor {

// Where the next occurrence of `what` starts, nothing when there is none.
std::optional<qsizetype> FindNext(QStringView text, qsizetype selectionStart,
                                  qsizetype selectionLength, QStringView what);

}  // namespace corvane::editor

/*
 * Finds the next case-sensitive occurrence of a string, starting after the selection or, with
 * nothing selected, at the text's start.
 */
#include "editor/find_text.h"

namespace corvane::editor {

std::optional<qsizetype> FindNext(QStringView text, qsizetype selectionStart,
                                  qsizetype selectionLength, QStringView what) {
  if (what.isEmpty()) return std::nullopt;
  // For example, start 4 and length 3 search from 7, while length 0 searches from 0 whatever the
  // start.
  const qsizetype from = selectionLength > 0 ? selectionStart + selectionLength : 0;
  const qsizetype at = text.indexOf(what, from, Qt::CaseSensitive);
  if (at < 0) return std::nullopt;
  return at;
}

}  // namespace corvane::editor

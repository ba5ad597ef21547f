// The editor's Save: the edited file takes the new text and stays the file it was. A link is
// followed to the document it names; hard links, owner, group and mode are kept; a file the
// user may not write is not written; on any failure the file keeps its old contents whole.
#pragma once

#include <span>
#include <string_view>

namespace corvane::editor {

// Puts `bytes` in place of the contents of the file `winPath` names (created when missing).
// Normally a whole new file is built beside the old one and renamed over it. Where that would
// change what the file is (other hard links, an owner or group the new file cannot take) or
// cannot be done (no temporary can be made in its folder), the file is written in place, and
// only once a whole copy of its old contents is on the disk to put back if the write fails.
// False, with the file as it was, when the file cannot be written.
bool SaveEditedFile(std::string_view winPath, std::span<const std::uint8_t> bytes);

}  // namespace corvane::editor

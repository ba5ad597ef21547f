/*
 * Writes pieces to a temporary file named from the target, the process id and a counter; Commit
 * closes it and renames it over the target, and without a commit the destructor removes it.
 */
#include "editor/whole_file.h"

#include <unistd.h>

namespace corvane::editor_files {

WholeFileWriter::WholeFileWriter(std::string_view winPath) : target_(winPath) {
  static unsigned counter = 0;
  // The counter gives each writer made in one process its own temporary name.
  temp_ = target_ + ".part" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  drive::RemoveFile(temp_);
  file_ = drive::File(temp_, drive::OpenMode::CreateReplace);
  ok_ = file_.IsOpen();
}

WholeFileWriter::~WholeFileWriter() {
  if (committed_) return;
  file_.Close();
  drive::RemoveFile(temp_);
}

void WholeFileWriter::Put(std::string_view piece) {
  if (ok_) ok_ = file_.Write(piece);
}

bool WholeFileWriter::Commit(bool durable) {
  if (ok_ && durable) ok_ = file_.Sync();
  ok_ = file_.Close() && ok_;
  if (!ok_ || !drive::RenameFile(temp_, target_)) return false;
  committed_ = true;
  return true;
}

}  // namespace corvane::editor_files

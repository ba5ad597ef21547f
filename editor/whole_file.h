// A file written in pieces that replaces its target only once it is whole: the pieces go to a
// temporary file beside the target, which a commit renames over it. A writer dropped without
// a commit removes its temporary file and leaves the target as it was.
#pragma once

#include <string>
#include <string_view>

#include "platform/drive/file.h"

namespace corvane::editor_files {

class WholeFileWriter {
 public:
  explicit WholeFileWriter(std::string_view winPath);
  ~WholeFileWriter();
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  void Put(std::string_view piece);
  // Closes the file (flushed to the disk when `durable`) and renames it over the target;
  // false when anything failed since the writer was made.
  bool Commit(bool durable);

 private:
  std::string target_;
  std::string temp_;
  drive::File file_;
  bool ok_ = false;
  bool committed_ = false;
};

}  // namespace corvane::editor_files

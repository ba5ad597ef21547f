/*
 * Gives name-keyed access to a file of fixed-size records: reads go through ReadAllRecords, a
 * record's name is the text in its first nameWidth bytes, and names are matched with SameName.
 * Find works on records the caller has already read with ReadAll, so the index it returns can be
 * passed to Put, which writes that record in place. Drop instead rewrites the whole book through
 * tmpPath_ and a rename.
 */
#include "system/records/record_book.h"

#include "platform/core/text.h"
#include "platform/drive/file.h"

namespace corvane::records {

bool SameName(std::string_view a, std::string_view b) {
  return core::EqualNoCase(a, b);
}

std::vector<Bytes> RecordBook::ReadAll() const {
  return ReadAllRecords(path_, recordSize_);
}

std::vector<std::string> RecordBook::Names() const {
  std::vector<std::string> names;
  for (const auto& record : ReadAll()) names.push_back(NameOf(record));
  return names;
}

std::string RecordBook::NameOf(std::span<const std::uint8_t> record) const {
  return GetText(record.first(nameWidth_));
}

std::optional<std::size_t> RecordBook::Find(const std::vector<Bytes>& records,
                                            std::string_view name) const {
  for (std::size_t i = 0; i < records.size(); ++i) {
    // The scan stops at the first match, so a later record with the same name is never found.
    if (SameName(NameOf(records[i]), name)) return i;
  }
  return std::nullopt;
}

bool RecordBook::Put(std::size_t index, std::span<const std::uint8_t> record) const {
  drive::File file(path_, drive::OpenMode::Update);
  bool written =
      file && file.WriteAt(static_cast<std::int64_t>(index * recordSize_), record) && file.Sync();
  // Close always runs, and its failure alone also makes the result false.
  written = file.Close() && written;
  return written;
}

std::optional<std::size_t> RecordBook::Drop(std::string_view name) const {
  auto data = drive::ReadWholeFile(path_);
  // A missing book is treated as empty and goes on to be written as an empty file; a book that
  // exists but cannot be read fails.
  if (!data && drive::FileExists(path_)) return std::nullopt;

  Bytes kept;
  std::size_t count = 0;
  if (data) {
    std::span<const std::uint8_t> all(*data);
    // Stops at the last whole record: of 250 bytes with 104-byte records, the two at 0 and 104 are
    // checked and the trailing 42 bytes are dropped.
    for (std::size_t at = 0; at + recordSize_ <= all.size(); at += recordSize_) {
      auto record = all.subspan(at, recordSize_);
      if (SameName(NameOf(record), name)) continue;
      kept.insert(kept.end(), record.begin(), record.end());
      ++count;
    }
  }

  // Made anew, so that it is owner-only whatever an old leftover was.
  drive::RemoveFile(tmpPath_);
  drive::File temp(tmpPath_, drive::OpenMode::CreateReplace);
  bool written = temp && temp.Write(kept) && temp.Sync();
  written = temp.Close() && written;
  // The rename replaces the book in one step: there is no moment without one.
  if (written && drive::RenameFile(tmpPath_, path_)) return count;
  // Any failed step removes the temporary, so no partial rewrite is left beside the book.
  drive::RemoveFile(tmpPath_);
  return std::nullopt;
}

}  // namespace corvane::records

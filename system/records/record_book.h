// A book of fixed-size records keyed by a name: the file of record_file.h whose every record
// begins with a text slot naming it. Names are one without regard to letter case; the first
// record of a name, in file order, is the one that counts. The code book and the site setups
// are such books.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/records/record_file.h"

namespace corvane::records {

// A text field of a record type and its slot in the encoded record.
template <class Record>
struct TextSlot {
  std::size_t offset;
  std::size_t width;
  std::string Record::*field;

  std::span<std::uint8_t> In(std::span<std::uint8_t> bytes) const {
    return bytes.subspan(offset, width);
  }
};

// Every slot's text read from the encoded record into `record`.
template <class Record>
void GetSlots(std::span<const TextSlot<Record>> slots, std::span<const std::uint8_t> bytes,
              Record& record) {
  for (const auto& slot : slots)
    record.*slot.field = GetText(bytes.subspan(slot.offset, slot.width));
}

// Whether two names of a book are one name: without regard to case, by Unicode's folding.
bool SameName(std::string_view a, std::string_view b);

class RecordBook {
 public:
  // `path` holds the records; `tmpPath`, beside it, is where a rewrite is made before it
  // replaces `path`. The name is the text slot of `nameWidth` bytes at the record's start.
  RecordBook(std::string_view path, std::string_view tmpPath, std::size_t recordSize,
             std::size_t nameWidth)
      : path_(path), tmpPath_(tmpPath), recordSize_(recordSize), nameWidth_(nameWidth) {}

  std::size_t RecordSize() const { return recordSize_; }

  // Every whole record in file order; empty when the file cannot be read.
  std::vector<Bytes> ReadAll() const;
  // The name of every whole record, in file order.
  std::vector<std::string> Names() const;
  std::string NameOf(std::span<const std::uint8_t> record) const;
  // Index (from 0) of the first of `records` named `name`, or nothing.
  std::optional<std::size_t> Find(const std::vector<Bytes>& records, std::string_view name) const;

  // Writes `record` as record `index` (from 0; one past the last appends), flushed to disk.
  // False when the file could not be written.
  bool Put(std::size_t index, std::span<const std::uint8_t> record) const;

  // Drops every record named `name`, and any trailing partial record: the others are written
  // to the temporary, which then replaces the book by a rename, so that a failure at any
  // point leaves the book as it was. The number of records kept, or nothing on a failure
  // (a book that exists but cannot be read is a failure: it is not replaced by an empty one).
  std::optional<std::size_t> Drop(std::string_view name) const;

 private:
  std::string path_;
  std::string tmpPath_;
  std::size_t recordSize_;
  std::size_t nameWidth_;
};

}  // namespace corvane::records

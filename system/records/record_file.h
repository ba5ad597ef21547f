// Headerless files of fixed-size records: record n (from 1) lies at (n-1) x size, the count
// is the file size divided by the record size (a trailing partial record is ignored), and a
// file that cannot be opened holds no records. A file that opens but fails to read raises
// drive::ReadError: a cut file is never taken for a shorter one. Text fields are fixed
// slots, numbers 16-bit signed little-endian. Records are always encoded field by field,
// never copied from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::records {

using Bytes = std::vector<std::uint8_t>;

// Number of whole records of `recordSize` bytes in the file; 0 when it cannot be opened.
std::int64_t RecordCount(std::string_view winPath, std::size_t recordSize);

// Record n (1-based); nothing when the record is not whole within the file.
std::optional<Bytes> ReadRecord(std::string_view winPath, std::int64_t n, std::size_t recordSize);

// Every whole record of the file in order; empty when it cannot be opened.
std::vector<Bytes> ReadAllRecords(std::string_view winPath, std::size_t recordSize);

// A text slot: the text up to the first NUL or the end of the slot.
std::string GetText(std::span<const std::uint8_t> slot);
// Writes `text` into the slot: cut to the slot's width, NUL-terminated and zero-padded when
// shorter. A text that fills the slot has no NUL.
void PutText(std::span<std::uint8_t> slot, std::string_view text);

std::int16_t GetInt16(std::span<const std::uint8_t> bytes, std::size_t offset);
void PutInt16(std::span<std::uint8_t> bytes, std::size_t offset, std::int16_t value);

}  // namespace corvane::records

/*
 * Reads and writes files of fixed-size records and the fields inside a record. Each reader opens
 * the file itself and keeps no state between calls. RecordCount and ReadRecord use positioned
 * reads, while ReadAllRecords loads the whole file at once. The field helpers work on byte spans
 * cut from a record.
 */
#include "system/records/record_file.h"

#include <algorithm>

#include "platform/core/text.h"
#include "platform/drive/file.h"

namespace corvane::records {

// A zero record size returns 0 before any division, and a negative Size() counts as empty. For
// example, a 250-byte file with 60-byte records gives 4, and the last 10 bytes are left out.
std::int64_t RecordCount(std::string_view winPath, std::size_t recordSize) {
  drive::File f(winPath, drive::OpenMode::Read);
  if (!f || recordSize == 0) return 0;
  std::int64_t size = f.Size();
  return size < 0 ? 0 : size / static_cast<std::int64_t>(recordSize);
}

std::optional<Bytes> ReadRecord(std::string_view winPath, std::int64_t n, std::size_t recordSize) {
  // Numbers below 1 are refused before the file is opened, so the offset computed below is never
  // negative.
  if (n < 1) return std::nullopt;
  drive::File f(winPath, drive::OpenMode::Read);
  if (!f) return std::nullopt;
  Bytes record(recordSize);
  // Record n starts at byte (n-1) x size. For example, n = 3 with 60-byte records reads from byte
  // 120.
  const std::size_t got = f.ReadAt((n - 1) * static_cast<std::int64_t>(recordSize), record);
  // The read error is checked before the length, so a failing read raises rather than passing for
  // a short record.
  if (f.ReadFailed()) throw drive::ReadError(winPath);
  // Fewer bytes than a record means the record runs past the end of the file.
  if (got != recordSize) return std::nullopt;
  return record;
}

std::vector<Bytes> ReadAllRecords(std::string_view winPath, std::size_t recordSize) {
  std::vector<Bytes> out;
  auto data = drive::ReadWholeFile(winPath);
  if (!data || recordSize == 0) return out;
  // Integer division drops a trailing partial record. For example, 130 bytes with 60-byte records
  // gives 2 records.
  std::size_t count = data->size() / recordSize;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    out.emplace_back(data->begin() + i * recordSize, data->begin() + (i + 1) * recordSize);
  return out;
}

std::string GetText(std::span<const std::uint8_t> slot) {
  // The bytes up to the first zero are kept as they are, with no decoding. A slot without a zero
  // is taken whole.
  auto end = std::find(slot.begin(), slot.end(), std::uint8_t{0});
  return std::string(slot.begin(), end);
}

void PutText(std::span<std::uint8_t> slot, std::string_view text) {
  // A text longer than its slot is cut there, never inside a character.
  const std::size_t n = core::CutUtf8(text, slot.size()).size();
  std::copy_n(reinterpret_cast<const std::uint8_t*>(text.data()), n, slot.begin());
  std::fill(slot.begin() + n, slot.end(), std::uint8_t{0});
}

std::int16_t GetInt16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Low byte first: bytes 0x34 and 0x12 give 0x1234, and 0xFF and 0xFF give -1 through the
  // unsigned cast. Both offset and offset + 1 must lie within the span.
  auto v = static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
  return static_cast<std::int16_t>(v);
}

void PutInt16(std::span<std::uint8_t> bytes, std::size_t offset, std::int16_t value) {
  // The cast keeps the two's-complement bits: -2 becomes 0xFFFE and is stored as 0xFE then 0xFF.
  auto v = static_cast<std::uint16_t>(value);
  bytes[offset] = static_cast<std::uint8_t>(v & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace corvane::records

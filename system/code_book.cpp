/*
 * Stores code book entries as fixed 67-byte records through one RecordBook over the data file and
 * its temporary file. kSlots maps each field to its offset and width, and Encode, Decode and
 * SaveCodeBookEntry all walk that one table, so an offset changed there moves the field for all of
 * them. Every reader rereads the whole file. SaveCodeBookEntry reads it, edits one record and puts
 * it back at its position.
 */
#include "system/code_book.h"

#include "platform/core/text.h"
#include "platform/drive/known_paths.h"
#include "system/records/record_book.h"

namespace corvane::system {
namespace {

using Slot = records::TextSlot<CodeBookRecord>;

// The offsets follow from the widths: 0+30=30, 30+10=40, 40+11=51, 51+8=59, and 59+8=67 is the
// record's size. The first slot must stay the code name, because SaveCodeBookEntry always writes
// kSlots[0] and writes the others only when they were typed.
constexpr Slot kSlots[] = {
    {0, CodeBookRecord::kCodeNameWidth, &CodeBookRecord::CodeName},
    {30, CodeBookRecord::kWheelSetNameWidth, &CodeBookRecord::WheelSetName},
    {40, CodeBookRecord::kSchemeNumberWidth, &CodeBookRecord::SchemeNumber},
    {51, CodeBookRecord::kParameterNumberWidth, &CodeBookRecord::TextParameterNumber},
    {59, CodeBookRecord::kParameterNumberWidth, &CodeBookRecord::BinaryParameterNumber},
};

void PutField(records::Bytes& record, const Slot& slot, std::string_view text) {
  // Cut to the width less one, leaving room for the NUL that ends a stored field: a 10-byte wheel
  // set slot holds at most 9 bytes.
  records::PutText(slot.In(record), CutText(text, slot.width - 1));
}

const records::RecordBook& Book() {
  // Built once, on first use, and then shared by every function here.
  static const records::RecordBook book(drive::kCodeBookDat, drive::kCodeBookTmp,
                                        CodeBookRecord::kSize, CodeBookRecord::kCodeNameWidth);
  return book;
}

// Index (from 0) of the first record named `name`, or nothing; an empty name names nothing.
std::optional<std::size_t> FindIndex(const std::vector<records::Bytes>& book,
                                     std::string_view name) {
  if (name.empty()) return std::nullopt;
  return Book().Find(book, name);
}

}  // namespace

records::Bytes CodeBookRecord::Encode() const {
  records::Bytes record(kSize, 0);
  for (const Slot& slot : kSlots) PutField(record, slot, this->*slot.field);
  return record;
}

CodeBookRecord CodeBookRecord::Decode(std::span<const std::uint8_t> bytes) {
  CodeBookRecord r;
  records::GetSlots<CodeBookRecord>(kSlots, bytes, r);
  return r;
}

std::string CutText(std::string_view text, std::size_t maxChars) {
  return std::string(core::CutUtf8(text, maxChars));
}

bool SameCodeName(std::string_view a, std::string_view b) {
  return records::SameName(a, b);
}

std::vector<CodeBookRecord> ReadCodeBook() {
  std::vector<CodeBookRecord> book;
  for (const auto& record : Book().ReadAll()) book.push_back(CodeBookRecord::Decode(record));
  return book;
}

std::vector<std::string> ReadCodeNames() {
  return Book().Names();
}

std::optional<CodeBookRecord> FindCodeBookEntry(std::string_view name) {
  // The raw records are read, so only the matching one is decoded.
  auto book = Book().ReadAll();
  auto index = FindIndex(book, name);
  if (!index) return std::nullopt;
  return CodeBookRecord::Decode(book[*index]);
}

CodeBookSave SaveCodeBookEntry(const CodeBookRecord& typed) {
  auto book = Book().ReadAll();
  // Found as it is stored: a longer name would never meet its own entry and be added again.
  auto index = FindIndex(book, CutCodeName(typed.CodeName));
  // An update starts from the stored bytes, so a box left empty keeps its field.
  records::Bytes record = index ? book[*index] : records::Bytes(CodeBookRecord::kSize, 0);
  // book.size() is the position after the last record, so a new name is appended there.
  std::size_t position = index ? *index : book.size();
  // The name is always written, so an update takes over the typed letter case.
  PutField(record, kSlots[0], typed.CodeName);
  for (const Slot& slot : std::span(kSlots).subspan(1)) {
    const std::string& text = typed.*slot.field;
    // In a new record the skipped slots stay all zero.
    if (!text.empty()) PutField(record, slot, text);
  }

  if (!Book().Put(position, record)) return CodeBookSave::Failed;
  // Updated or Added depends on whether the name was found before the write.
  return index ? CodeBookSave::Updated : CodeBookSave::Added;
}

bool DeleteCodeBookEntries(std::string_view name) {
  return Book().Drop(name).has_value();
}

}  // namespace corvane::system

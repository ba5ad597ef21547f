#include "system/code_book.h"

#include "platform/core/text.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"

namespace corvane {
namespace {

struct Slot {
  std::size_t offset;
  std::size_t width;
  std::string CodeBookRecord::*field;
};

constexpr Slot kSlots[] = {
    {0, CodeBookRecord::kCodeNameWidth, &CodeBookRecord::CodeName},
    {30, CodeBookRecord::kWheelSetNameWidth, &CodeBookRecord::WheelSetName},
    {40, CodeBookRecord::kSchemeNumberWidth, &CodeBookRecord::SchemeNumber},
    {51, CodeBookRecord::kParameterNumberWidth, &CodeBookRecord::TextParameterNumber},
    {59, CodeBookRecord::kParameterNumberWidth, &CodeBookRecord::BinaryParameterNumber},
};

std::span<std::uint8_t> SlotOf(records::Bytes& record, const Slot& slot) {
  return std::span<std::uint8_t>(record).subspan(slot.offset, slot.width);
}

void PutField(records::Bytes& record, const Slot& slot, std::string_view text) {
  records::PutText(SlotOf(record, slot), CutText(text, slot.width - 1));
}

std::string CodeNameOf(std::span<const std::uint8_t> record) {
  return records::GetText(record.first(CodeBookRecord::kCodeNameWidth));
}

// Index (from 0) of the first record named `name`, or nothing.
std::optional<std::size_t> FindIndex(const std::vector<records::Bytes>& book,
                                     std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (std::size_t i = 0; i < book.size(); ++i) {
    if (SameCodeName(CodeNameOf(book[i]), name)) return i;
  }
  return std::nullopt;
}

std::vector<records::Bytes> ReadRawBook() {
  return records::ReadAllRecords(paths::kCodeBookDat, CodeBookRecord::kSize);
}

}  // namespace

records::Bytes CodeBookRecord::Encode() const {
  records::Bytes record(kSize, 0);
  for (const Slot& slot : kSlots) PutField(record, slot, this->*slot.field);
  return record;
}

CodeBookRecord CodeBookRecord::Decode(std::span<const std::uint8_t> bytes) {
  CodeBookRecord r;
  for (const Slot& slot : kSlots)
    r.*slot.field = records::GetText(bytes.subspan(slot.offset, slot.width));
  return r;
}

std::string CutText(std::string_view text, std::size_t maxChars) {
  return std::string(text::CutUtf8(text, maxChars));
}

bool SameCodeName(std::string_view a, std::string_view b) {
  return text::EqualNoCase(a, b);
}

std::vector<CodeBookRecord> ReadCodeBook() {
  std::vector<CodeBookRecord> book;
  for (const auto& record : ReadRawBook()) book.push_back(CodeBookRecord::Decode(record));
  return book;
}

std::vector<std::string> ReadCodeNames() {
  std::vector<std::string> names;
  for (const auto& record : ReadRawBook()) names.push_back(CodeNameOf(record));
  return names;
}

std::optional<CodeBookRecord> FindCodeBookEntry(std::string_view name) {
  auto book = ReadRawBook();
  auto index = FindIndex(book, name);
  if (!index) return std::nullopt;
  return CodeBookRecord::Decode(book[*index]);
}

CodeBookSave SaveCodeBookEntry(const CodeBookRecord& typed) {
  auto book = ReadRawBook();
  auto index = FindIndex(book, typed.CodeName);
  // An update starts from the stored bytes, so a box left empty keeps its field.
  records::Bytes record = index ? book[*index] : records::Bytes(CodeBookRecord::kSize, 0);
  std::size_t position = index ? *index : book.size();
  PutField(record, kSlots[0], typed.CodeName);
  for (const Slot& slot : std::span(kSlots).subspan(1)) {
    const std::string& text = typed.*slot.field;
    if (!text.empty()) PutField(record, slot, text);
  }

  drive::File file(paths::kCodeBookDat, drive::OpenMode::Update);
  bool ok = file.IsOpen() &&
            file.WriteAt(static_cast<std::int64_t>(position * CodeBookRecord::kSize), record) &&
            file.Sync();
  ok = file.Close() && ok;
  if (!ok) return CodeBookSave::Failed;
  return index ? CodeBookSave::Updated : CodeBookSave::Added;
}

bool DeleteCodeBookEntries(std::string_view name) {
  auto data = drive::ReadWholeFile(paths::kCodeBookDat);
  // A code book that is there but cannot be read must not be replaced by an empty one.
  if (!data && drive::FileExists(paths::kCodeBookDat)) return false;

  records::Bytes kept;
  if (data) {
    std::span<const std::uint8_t> all(*data);
    for (std::size_t at = 0; at + CodeBookRecord::kSize <= all.size();
         at += CodeBookRecord::kSize) {
      auto record = all.subspan(at, CodeBookRecord::kSize);
      if (!SameCodeName(CodeNameOf(record), name))
        kept.insert(kept.end(), record.begin(), record.end());
    }
  }

  // Made anew, so that it is owner-only whatever an old leftover was.
  drive::RemoveFile(paths::kCodeBookTmp);
  drive::File temp(paths::kCodeBookTmp, drive::OpenMode::CreateReplace);
  bool ok = temp.IsOpen() && temp.Write(kept) && temp.Sync();
  ok = temp.Close() && ok;
  // The rename replaces codebook.dat in one step: there is no moment without a code book.
  if (ok && drive::RenameFile(paths::kCodeBookTmp, paths::kCodeBookDat)) return true;
  drive::RemoveFile(paths::kCodeBookTmp);
  return false;
}

}  // namespace corvane

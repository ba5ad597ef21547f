#include "editor/message_run.h"

#include <algorithm>
#include <array>

#include "cipher/cipher_setup.h"
#include "cipher/expansion.h"
#include "editor/armour.h"
#include "editor/utf8.h"
#include "platform/core/text.h"
#include "platform/core/ui.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/records/key_records.h"
#include "system/records/record_file.h"
#include "system/records/text_alphabet.h"

namespace corvane::message {

cipher::WheelEngine MessageEngine;

namespace {

std::string_view Head(std::string_view text, std::size_t chars) {
  return text.substr(0, std::min(text.size(), chars));
}

std::string ReadText(std::string_view winPath) {
  auto bytes = drive::ReadWholeFile(winPath);
  if (!bytes) return {};  // the editor always writes it; a missing one is an empty text
  return std::string(bytes->begin(), bytes->end());
}

bool CannotWrite(std::string_view winPath) {
  ui::SetCursor(ui::Cursor::Default);
  ui::MessageBox("The file " + std::string(winPath) + " could not be written.", "File Error",
                 ui::MB_OK);
  return false;
}

// Each working file is written whole or not at all; a failure removes those written before
// it in the same run and tells the user which file it was.
class WorkingFiles {
 public:
  bool Write(std::string_view winPath, std::string_view content) {
    if (!drive::WriteWholeFile(winPath, content)) {
      RemoveAll();
      return CannotWrite(winPath);
    }
    written_.push_back(winPath);
    return true;
  }
  void RemoveAll() {
    for (std::string_view path : written_) drive::RemoveFile(path);
    written_.clear();
  }

 private:
  std::vector<std::string_view> written_;
};

}  // namespace

std::int32_t MessageShift(std::string_view shiftText) {
  const std::int32_t shift = cipher::DecimalValue(Head(shiftText, 3));
  return shift < 0 || shift > 93 ? 1 : shift;
}

std::optional<std::int32_t> FirstRecordKeysSum() {
  auto bytes = records::ReadRecord(paths::kK3Txt, 1, records::ParameterRecord::kSize);
  if (!bytes) return std::nullopt;
  std::int32_t sum = 0;
  for (std::int16_t key : records::ParameterRecord::Decode(*bytes).Keys) sum += key;
  return sum;
}

bool LoadMessageSetup(const MessageBoxes& boxes, std::int32_t keysSum, cipher::WheelEngine& engine,
                      cipher::ExpansionCounts& table) {
  ui::SetCursor(ui::Cursor::HourGlass);
  auto loaded = cipher::LoadSetupRecords(
      engine, {boxes.WheelSetName, boxes.SchemeNumber, boxes.TextParameterNumber, /*Text=*/true,
               /*AllWheels=*/true});
  if (!loaded) return false;
  table.fill(0);
  if (text::EqualNoCase(Head(boxes.UseExpansion, 3), "Yes") && keysSum != 0)
    cipher::DeriveMessageExpansionTable(loaded->Parameters.Keys, table);
  engine.PassCount = loaded->Scheme.PassCount;
  engine.Shift = MessageShift(boxes.ShiftRatio);
  engine.WheelCount = cipher::kMaxWheels;
  engine.StepCounters.fill(0);
  for (int k = 0; k < cipher::kMaxWheels; ++k) {
    engine.Directions[k] = loaded->Parameters.Direction[k];
    engine.Triggers[k] = loaded->Parameters.Trigger[k];
  }
  return true;
}

TextSymbols TakeTextSymbols(std::string_view text) {
  TextSymbols out;
  out.symbols.reserve(text.size());
  const bool utf8 = utf8::IsValid(text);
  std::vector<std::string_view> seen;  // the dropped characters, in the order of `dropped`
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (records::InTextAlphabet(c) || c == '\n') {
      // A line end (CR LF, a lone LF or a lone CR) is one carriage-return symbol.
      out.symbols += c == '\n' ? '\r' : static_cast<char>(c);
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    const std::size_t length = utf8 ? utf8::CharLength(text.substr(i)) : 1;
    std::string_view character = text.substr(i, length);
    i += length;
    if (c == 0 || c == 0x1A || c == 0xFF) continue;  // skipped without a trace
    auto at = std::ranges::find(seen, character);
    if (at == seen.end()) {
      seen.push_back(character);
      out.dropped.push_back({c, 1});
    } else {
      ++out.dropped[static_cast<std::size_t>(at - seen.begin())].count;
    }
  }
  return out;
}

RunResult EncryptMessage(cipher::WheelEngine& engine, const cipher::ExpansionCounts& table,
                         std::vector<cipher::RejectedCharacter>& dropped) {
  TextSymbols taken = TakeTextSymbols(ReadText(paths::kCryptTxt));
  const std::string stream = cipher::EncryptSymbols(engine, table, taken.symbols);
  WorkingFiles files;
  if (!files.Write(paths::kCryptDat, stream) ||
      !files.Write(paths::kCryptUpl, armour::ArmourMessage(stream)))
    return RunResult::FileFailed;
  // The armoured message takes crypt.txt's place in one step.
  if (!drive::RenameFile(paths::kCryptUpl, paths::kCryptTxt)) {
    files.RemoveAll();
    CannotWrite(paths::kCryptTxt);
    return RunResult::FileFailed;
  }
  drive::RemoveFile(paths::kCryptTyp);
  drive::RemoveFile(paths::kCryptDat);
  dropped = std::move(taken.dropped);
  return RunResult::Done;
}

RunResult DecryptMessage(cipher::WheelEngine& engine, const cipher::ExpansionCounts& table) {
  auto found = armour::DearmourMessage(ReadText(paths::kCryptTxt));
  if (!found) {
    ui::SetCursor(ui::Cursor::Default);
    ui::MessageBox("No Encrypted Data was found.", "Error", ui::MB_OK);
    return RunResult::NoBlock;
  }
  WorkingFiles files;
  if (!files.Write(paths::kCryptEnc, found->stream)) return RunResult::FileFailed;
  const std::string plain = cipher::DecryptSymbols(engine, table, found->stream);
  if (!files.Write(paths::kCryptDec, plain)) return RunResult::FileFailed;
  if (!drive::WriteWholeFile(paths::kCryptTxt, armour::AssembleDecrypted(*found, plain))) {
    files.RemoveAll();
    CannotWrite(paths::kCryptTxt);
    return RunResult::FileFailed;
  }
  drive::RemoveFile(paths::kCryptTyp);
  files.RemoveAll();
  return RunResult::Done;
}

std::string LogText(bool encrypt, const MessageBoxes& boxes) {
  return std::string("Msg ") + (encrypt ? "Enc" : "Dec") + " " + boxes.WheelSetName + ".txt" + " " +
         boxes.SchemeNumber + " " + boxes.TextParameterNumber;
}

}  // namespace corvane::message

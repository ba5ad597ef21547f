/*
 * Runs the message window's encryption and decryption through crypt.txt. LoadMessageSetup fills
 * the engine and expansion table from the chosen records; then EncryptMessage or DecryptMessage
 * reads crypt.txt, passes its symbols through the cipher, and writes the working files and the
 * result. WorkingFiles records each file a run writes, so that one failed write removes those
 * written before it. TakeTextSymbols turns a text into alphabet symbols inside its own buffer and
 * tallies what it drops. Both runs use the engine and table as the setup leaves them.
 */
#include "editor/message_run.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <span>

#include "cipher/cipher_setup.h"
#include "cipher/expansion.h"
#include "editor/armour.h"
#include "platform/core/text.h"
#include "platform/core/ui.h"
#include "platform/core/utf8.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/records/key_records.h"
#include "system/records/record_file.h"
#include "system/records/text_alphabet.h"

namespace corvane::editor {

// The setup refills it on every run: passes, shift, wheel count, step counters, directions and
// triggers.
cipher::WheelEngine MessageEngine;

namespace {

// Gives at most `chars` bytes from the front, and a shorter text whole: Head("Yes please", 3) is
// "Yes", Head("Ye", 3) is "Ye".
std::string_view Head(std::string_view text, std::size_t chars) {
  return text.substr(0, std::min(text.size(), chars));
}

// Sizes the string by the file's length, with a negative size read as nothing. It then cuts the
// string to what ReadAt returned, so a file that shrank before the read gives only the bytes read.
std::string ReadText(std::string_view winPath) {
  drive::File file(winPath, drive::OpenMode::Read);
  if (!file) return {};  // the editor always writes it; a missing one is an empty text
  std::string text(static_cast<std::size_t>(std::max<std::int64_t>(file.Size(), 0)), '\0');
  text.resize(file.ReadAt(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size())));
  // A failed read throws instead of returning a partial text that would then be encrypted as if
  // whole.
  if (file.ReadFailed()) throw drive::ReadError(winPath);
  return text;
}

// Each working file is written whole or not at all; a failure removes those written before
// it in the same run and tells the user which file it was.
class WorkingFiles {
 public:
  // `write` may call the sink many times. After the first failed piece the && skips the rest, and
  // `!written` skips the commit. On failure the earlier files of this object go first, then the
  // user is told, and TellFileNotWritten's result is returned.
  bool Write(std::string_view winPath, const std::function<void(const Sink&)>& write,
             bool durable = false) {
    drive::WholeFileWriter file(winPath, durable);
    bool written = static_cast<bool>(file);
    write([&](std::string_view piece) { written = written && file.Out().Write(piece); });
    if (!written || !file.Commit()) {
      RemoveAll();
      return core::TellFileNotWritten(winPath, drive::SystemReasonText(file.Errno()));
    }
    // Only the view is stored, so the caller's path text must outlive this object.
    written_.push_back(winPath);
    return true;
  }
  bool Write(std::string_view winPath, std::string_view content) {
    return Write(winPath, [content](const Sink& put) { put(content); });
  }
  void RemoveAll() {
    for (std::string_view path : written_) drive::RemoveFile(path);
    written_.clear();
  }

 private:
  std::vector<std::string_view> written_;
};

}  // namespace

// Reads the first three bytes as a decimal number. "120" gives 120, which is above 93, so the
// shift is 1; "45" stays 45.
std::int32_t MessageShift(std::string_view shiftText) {
  const std::int32_t shift = cipher::DecimalValue(Head(shiftText, 3));
  return shift < 0 || shift > 93 ? 1 : shift;
}

// Returns nothing when record 1 of k3.txt cannot be read, which a caller can tell apart from a
// real sum of 0.
std::optional<std::int32_t> FirstRecordKeysSum() {
  auto bytes = records::ReadRecord(drive::kK3Txt, 1, records::ParameterRecord::kSize);
  if (!bytes) return std::nullopt;
  std::int32_t sum = 0;
  for (std::int16_t key : records::ParameterRecord::Decode(*bytes).Keys) sum += key;
  return sum;
}

bool LoadMessageSetup(const MessageBoxes& boxes, std::int32_t keysSum, cipher::WheelEngine& engine,
                      cipher::ExpansionCounts& table) {
  core::SetCursor(core::Cursor::HourGlass);
  auto loaded = cipher::LoadSetupRecords(
      engine, {boxes.WheelSetName, boxes.SchemeNumber, boxes.TextParameterNumber, /*Text=*/true,
               /*AllWheels=*/true});
  if (!loaded) return cipher::Tell(cipher::Failure(cipher::CryptProblem::SetupFailed));
  // Clearing first means "No" or a keys sum of 0 leaves every count 0 instead of a previous run's
  // counts.
  table.fill(0);
  if (core::EqualNoCase(Head(boxes.UseExpansion, 3), "Yes") && keysSum != 0)
    cipher::DeriveMessageExpansionTable(loaded->Parameters.Keys, table);
  engine.PassCount = loaded->Scheme.PassCount;
  engine.Shift = MessageShift(boxes.ShiftRatio);
  engine.WheelCount = cipher::kMaxWheels;
  // Counters start at 0 each run, so no wheel position carries over from an earlier run.
  engine.StepCounters.fill(0);
  for (int k = 0; k < cipher::kMaxWheels; ++k) {
    engine.Directions[k] = loaded->Parameters.Direction[k];
    engine.Triggers[k] = loaded->Parameters.Trigger[k];
  }
  return true;
}

// If a, b and c are in the alphabet, "a\r\nb\rc\n" gives the symbols "a\rb\rc\r". A character the
// alphabet lacks is left out and tallied in `dropped`.
TextSymbols TakeTextSymbols(std::string text) {
  TextSymbols out;
  // Whether the text is UTF-8 matters only for a character the alphabet lacks; everything
  // before the first one is ASCII, so the rest of the text decides it.
  std::optional<bool> utf8;
  std::vector<std::string> seen;  // the dropped characters, in the order of `dropped`
  // The symbols take the text's own place: never more of them than bytes read so far.
  std::size_t kept = 0;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (records::InTextAlphabet(c) || c == '\n') {
      // A line end (CR LF, a lone LF or a lone CR) is one carriage-return symbol.
      text[kept++] = c == '\n' ? '\r' : static_cast<char>(c);
      // After a CR, an LF that follows is stepped over, so CR LF yields one symbol, not two.
      i += (c == '\r' && i + 1 < size && text[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    // Decided once, at the first dropped byte, from there to the end; each later dropped character
    // uses the same answer.
    if (!utf8) utf8 = core::IsValid(std::string_view(text).substr(i));
    // In a text that is not UTF-8, each stray byte is a character of its own. In UTF-8, all bytes
    // of a character are taken together, so "é" twice makes one entry with count 2.
    const std::size_t length = *utf8 ? core::CharLength(std::string_view(text).substr(i)) : 1;
    std::string character = text.substr(i, length);
    i += length;
    if (c == 0 || c == 0x1A || c == 0xFF) continue;  // skipped without a trace
    auto at = std::ranges::find(seen, character);
    if (at == seen.end()) {
      seen.push_back(std::move(character));
      // The entry holds only the character's first byte and its count; the whole character in
      // `seen` serves only for matching.
      out.dropped.push_back({c, 1});
    } else {
      ++out.dropped[static_cast<std::size_t>(at - seen.begin())].count;
    }
  }
  // Cutting to `kept` drops the tail left behind by the in-place copy, so the text's own storage
  // becomes the symbols.
  text.resize(kept);
  out.symbols = std::move(text);
  return out;
}

// The stream goes to crypt.dat, then armoured to crypt.upl, which is flushed, and crypt.upl is
// renamed over crypt.txt. `dropped` is filled only after all of this succeeds, so a failed run
// leaves it untouched.
RunResult EncryptMessage(cipher::WheelEngine& engine, const cipher::ExpansionCounts& table,
                         std::vector<cipher::RejectedCharacter>& dropped) {
  TextSymbols taken = TakeTextSymbols(ReadText(drive::kCryptTxt));
  const std::string stream = cipher::EncryptSymbols(engine, table, std::move(taken.symbols));
  WorkingFiles files;
  if (!files.Write(drive::kCryptDat, stream) ||
      !files.Write(
          drive::kCryptUpl, [&stream](const Sink& put) { ArmourMessage(stream, put); },
          /*durable=*/true))
    return RunResult::FileFailed;
  // The armoured message takes crypt.txt's place in one step.
  if (!drive::RenameFile(drive::kCryptUpl, drive::kCryptTxt)) {
    // errno is saved at once, before RemoveAll's file calls can change it.
    const int error = errno;
    files.RemoveAll();
    core::TellFileNotWritten(drive::kCryptTxt, drive::SystemReasonText(error));
    return RunResult::FileFailed;
  }
  drive::RemoveFile(drive::kCryptTyp);
  drive::RemoveFile(drive::kCryptDat);
  dropped = std::move(taken.dropped);
  return RunResult::Done;
}

// The block's stream is kept in crypt.enc and the plain text in crypt.dec before crypt.txt is
// replaced. crypt.txt goes through its own WorkingFiles, so files.RemoveAll later takes only the
// working files.
RunResult DecryptMessage(cipher::WheelEngine& engine, const cipher::ExpansionCounts& table) {
  auto found = DearmourMessage(ReadText(drive::kCryptTxt));
  if (!found) {
    // The hourglass set during the setup is reset before the box is shown.
    core::SetCursor(core::Cursor::Default);
    core::MessageBox("No Encrypted Data was found.", "Error", core::MB_OK);
    return RunResult::NoBlock;
  }
  WorkingFiles files;
  if (!files.Write(drive::kCryptEnc, found->stream)) return RunResult::FileFailed;
  // The stream is moved into the cipher only after crypt.enc holds it; AssembleDecrypted still
  // reads `found` for the lines around the block.
  const std::string plain = cipher::DecryptSymbols(engine, table, std::move(found->stream));
  if (!files.Write(drive::kCryptDec, plain)) return RunResult::FileFailed;
  WorkingFiles result;
  if (!result.Write(
          drive::kCryptTxt, [&](const Sink& put) { AssembleDecrypted(*found, plain, put); },
          /*durable=*/true)) {
    files.RemoveAll();
    return RunResult::FileFailed;
  }
  drive::RemoveFile(drive::kCryptTyp);
  files.RemoveAll();
  return RunResult::Done;
}

// An encryption with the boxes "W1", "3" and "7" gives "Msg Enc W1.txt 3 7".
std::string LogText(bool encrypt, const MessageBoxes& boxes) {
  return std::string("Msg ") + (encrypt ? "Enc" : "Dec") + " " + boxes.WheelSetName + ".txt" + " " +
         boxes.SchemeNumber + " " + boxes.TextParameterNumber;
}

}  // namespace corvane::editor

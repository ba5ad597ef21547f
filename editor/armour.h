// The armoured message: a cipher stream written as plain printable text that survives mail
// and editors, and read back out of a text that may hold other lines around it.
//
// Written: every symbol as itself, except the carriage return, written as V, and the symbol V,
// written as the backquote (which no text symbol is); after every fifth symbol an underscore;
// after every eleventh group a line end (CR LF), so a full line is 66 characters; at the end
// the closing sequence: an underscore, CR, CR, LF.
//
// Read: a backquote is the symbol V and a V a carriage return, so a block whose writer used V
// for both still reads as that writer meant it for every carriage return.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::editor {

inline constexpr std::size_t kGroupSymbols = 5;
inline constexpr std::size_t kLineGroups = 11;
inline constexpr std::size_t kFullLineChars = kLineGroups * (kGroupSymbols + 1);  // 66

// Receives the pieces of a long text in order.
using Sink = std::function<void(std::string_view)>;

std::string ArmourMessage(std::string_view stream);
// The same text in pieces, for a stream too large to copy whole.
void ArmourMessage(std::string_view stream, const Sink& put);

// A text split at its line feeds; each line without its line end (its carriage return, where
// it has one). A text ending in a line end has no empty line after it.
std::vector<std::string_view> SplitLines(std::string_view text);

// The block's lines: every line but the last is a full line of eleven groups; the last, the
// closing line, is up to ten full groups, then up to four symbols, then the closing
// underscore. Nothing but symbols and underscores stands on a block line.
bool IsFullLine(std::string_view line);
bool IsClosingLine(std::string_view line);

struct Dearmoured {
  std::vector<std::string> above;  // the lines before the block, unchanged
  std::string stream;              // the cipher symbols, carriage returns as CR
  std::vector<std::string> below;  // the lines after the block, unchanged
};

// Finds the first block in `text` and takes its symbols out; nothing when there is none.
// The block starts at the first line that has a block line's form and ends with its closing
// line; an empty line right after a closing line whose own CR CR LF was broken apart into two
// CR LF line ends (as mail does) belongs to the block, and every other line after the closing
// line, an empty one included, is kept, whatever the text's line ends. A block cut off before its
// closing line ends at its last full line. The stream takes the text's own place (no copy of a
// large message is made).
std::optional<Dearmoured> DearmourMessage(std::string text);

// The decryption's result: the lines above, the decrypted text with each carriage return
// ending a line, the lines below; every line followed by CR LF.
std::string AssembleDecrypted(const Dearmoured& found, std::string_view plain);
void AssembleDecrypted(const Dearmoured& found, std::string_view plain, const Sink& put);

}  // namespace corvane::editor

#include "editor/armour.h"

#include <algorithm>
#include <array>

namespace corvane::editor {

namespace {

bool IsSymbol(char c) {
  return c >= ' ' && c <= '~' && c != '_';
}

// Groups of five symbols each followed by an underscore, from the line's start; how many.
std::size_t LeadingGroups(std::string_view line) {
  std::size_t groups = 0;
  for (std::size_t at = 0; at + kGroupSymbols + 1 <= line.size(); at += kGroupSymbols + 1) {
    for (std::size_t i = 0; i < kGroupSymbols; ++i)
      if (!IsSymbol(line[at + i])) return groups;
    if (line[at + kGroupSymbols] != '_') return groups;
    ++groups;
  }
  return groups;
}

// How a cipher symbol is written in the block, and how a block character is read back.
struct Translation {
  std::array<char, 256> written{};
  std::array<char, 256> read{};
};
constexpr Translation kTranslation = [] {
  Translation t;
  for (int c = 0; c < 256; ++c) {
    const auto ch = static_cast<char>(c);
    t.written[c] = ch == '\r' ? 'V' : ch == 'V' ? '`' : ch;
    t.read[c] = ch == 'V' ? '\r' : ch == '`' ? 'V' : ch;
  }
  return t;
}();

char Written(char c) {
  return kTranslation.written[static_cast<unsigned char>(c)];
}
char Read(char c) {
  return kTranslation.read[static_cast<unsigned char>(c)];
}

std::string_view WithoutCarriageReturns(std::string_view line) {
  while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Gathers pieces into blocks of about kPiece bytes before they go to the sink.
class Pieces {
 public:
  explicit Pieces(const Sink& put) : put_(put) { buffer_.reserve(kPiece + 128); }
  ~Pieces() { Flush(); }
  void Add(std::string_view text) {
    buffer_ += text;
    if (buffer_.size() >= kPiece) Flush();
  }
  void Add(char c) {
    buffer_ += c;
    if (buffer_.size() >= kPiece) Flush();
  }
  void Flush() {
    if (!buffer_.empty()) put_(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kPiece = 1 << 16;
  const Sink& put_;
  std::string buffer_;
};

void AppendLine(Pieces& out, std::string_view line) {
  out.Add(line);
  out.Add("\r\n");
}

// The whole text of a routine that writes in pieces.
std::string Collect(const std::function<void(const Sink&)>& write) {
  std::string out;
  write([&out](std::string_view piece) { out += piece; });
  return out;
}

}  // namespace

std::string ArmourMessage(std::string_view stream) {
  return Collect([stream](const Sink& put) { ArmourMessage(stream, put); });
}

void ArmourMessage(std::string_view stream, const Sink& put) {
  // Whole lines go straight into a buffer of many lines, which goes out when full.
  constexpr std::size_t kLineSymbols = kGroupSymbols * kLineGroups;
  constexpr std::size_t kLineBytes = kFullLineChars + 2;
  constexpr std::size_t kBufferLines = 1024;
  std::string buffer(kBufferLines * kLineBytes + kLineBytes + 4, '\0');
  char* const begin = buffer.data();
  char* out = begin;
  auto group = [&out](const char* symbols, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) *out++ = Written(symbols[i]);
  };
  const char* in = stream.data();
  std::size_t left = stream.size();
  for (; left >= kLineSymbols; left -= kLineSymbols) {
    for (std::size_t g = 0; g < kLineGroups; ++g, in += kGroupSymbols) {
      group(in, kGroupSymbols);
      *out++ = '_';
    }
    *out++ = '\r';
    *out++ = '\n';
    if (static_cast<std::size_t>(out - begin) >= kBufferLines * kLineBytes) {
      put(std::string_view(begin, static_cast<std::size_t>(out - begin)));
      out = begin;
    }
  }
  // The closing line: the full groups left, the last symbols, the closing sequence.
  for (; left >= kGroupSymbols; left -= kGroupSymbols, in += kGroupSymbols) {
    group(in, kGroupSymbols);
    *out++ = '_';
  }
  group(in, left);
  for (char c : std::string_view("_\r\r\n")) *out++ = c;
  put(std::string_view(begin, static_cast<std::size_t>(out - begin)));
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  lines.reserve(static_cast<std::size_t>(std::ranges::count(text, '\n')) + 1);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool IsFullLine(std::string_view line) {
  line = WithoutCarriageReturns(line);
  return line.size() == kFullLineChars && LeadingGroups(line) == kLineGroups;
}

bool IsClosingLine(std::string_view line) {
  line = WithoutCarriageReturns(line);
  if (line.empty() || line.back() != '_') return false;
  line.remove_suffix(1);
  const std::size_t groups = LeadingGroups(line);
  if (groups >= kLineGroups) return false;
  std::string_view rest = line.substr(groups * (kGroupSymbols + 1));
  if (rest.size() >= kGroupSymbols) return false;
  for (char c : rest)
    if (!IsSymbol(c)) return false;
  return true;
}

std::optional<Dearmoured> DearmourMessage(std::string text) {
  const std::vector<std::string_view> lines = SplitLines(text);
  std::size_t first = 0;
  while (first < lines.size() && !IsFullLine(lines[first]) && !IsClosingLine(lines[first])) ++first;
  if (first == lines.size()) return std::nullopt;

  Dearmoured out;
  for (std::size_t i = 0; i < first; ++i) out.above.emplace_back(lines[i]);
  std::size_t next = first;
  while (next < lines.size() && IsFullLine(lines[next])) ++next;
  if (next < lines.size() && IsClosingLine(lines[next])) {
    // Whether a line ended in CR LF (SplitLines took that CR off).
    const char* const end = text.data() + text.size();
    auto endsInCrLf = [end](std::string_view line) {
      const char* after = line.data() + line.size();
      return after < end && *after == '\r';
    };
    // The closing line's end was CR CR LF. Mail that makes every lone CR a line end of its own
    // leaves the closing line ending in one CR LF and an empty CR LF line after it: that empty
    // line is the closing's own. Anywhere else (a whole closing, or line ends of LF alone, in
    // which an empty line cannot be told from the writer's) an empty line is the text's.
    const bool closingBroken = !lines[next].ends_with("\r") && endsInCrLf(lines[next]);
    ++next;
    if (closingBroken && next < lines.size() && lines[next].empty() && endsInCrLf(lines[next]))
      ++next;
  }
  for (std::size_t i = next; i < lines.size(); ++i) out.below.emplace_back(lines[i]);
  // The symbols take the text's own place from its start: each is written no further on than
  // where it was read, so no line still to be read is overwritten (the lines around the block
  // are copied out already).
  char* const start = text.data();
  char* symbols = start;
  for (std::size_t i = first; i < next; ++i) {
    for (char c : WithoutCarriageReturns(lines[i])) {
      *symbols = Read(c);
      symbols += c != '_';
    }
  }
  text.resize(static_cast<std::size_t>(symbols - start));
  out.stream = std::move(text);
  return out;
}

std::string AssembleDecrypted(const Dearmoured& found, std::string_view plain) {
  return Collect([&found, plain](const Sink& put) { AssembleDecrypted(found, plain, put); });
}

void AssembleDecrypted(const Dearmoured& found, std::string_view plain, const Sink& put) {
  Pieces out(put);
  for (const auto& line : found.above) AppendLine(out, line);
  while (!plain.empty()) {
    std::size_t end = plain.find('\r');
    AppendLine(out, plain.substr(0, end));
    if (end == std::string_view::npos) break;
    plain.remove_prefix(end + 1);
  }
  for (const auto& line : found.below) AppendLine(out, line);
}

}  // namespace corvane::editor

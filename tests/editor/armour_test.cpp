// The armoured message, to the character: layouts, the lines a block is made of, and finding
// a block in a text that holds other lines around it.
#include <gtest/gtest.h>

#include <string>

#include "editor/armour.h"

namespace corvane {
namespace {

// A stream of n symbols without V or a carriage return, so that each is written as itself.
std::string Symbols(std::size_t n) {
  static const std::string kPool = "ABCDEFGHIJKLMNOPQRSTUWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += kPool[i % kPool.size()];
  return s;
}

std::string Group(std::string_view symbols, std::size_t from) {
  return std::string(symbols.substr(from, 5)) + "_";
}

TEST(ArmourTest, LayoutsOfTheBlock) {
  const std::string s = Symbols(60);
  std::string line1;
  for (std::size_t g = 0; g < 11; ++g) line1 += Group(s, 5 * g);
  struct Case {
    std::size_t n;
    std::string armour;
  } cases[] = {
      {0, "_\r\r\n"},
      {5, s.substr(0, 5) + "__\r\r\n"},  // the group's underscore, then the closing one
      {7, s.substr(0, 5) + "_" + s.substr(5, 2) + "_\r\r\n"},
      {55, line1 + "\r\n_\r\r\n"},  // the closing underscore on a line of its own
      {56, line1 + "\r\n" + s.substr(55, 1) + "_\r\r\n"},
      {3, s.substr(0, 3) + "_\r\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editor::ArmourMessage(std::string_view(s).substr(0, c.n)), c.armour) << "N=" << c.n;
  }
  EXPECT_EQ(line1.size(), editor::kFullLineChars);
}

// A carriage return is written as V; the symbol V as the backquote, which no text symbol is,
// so that the two never meet.
TEST(ArmourTest, CarriageReturnAndVAreWrittenApart) {
  EXPECT_EQ(editor::ArmourMessage("a\rV"), "aV`_\r\r\n");
  auto back = editor::DearmourMessage(editor::ArmourMessage("a\rV"));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->stream, "a\rV");
}

TEST(ArmourTest, BlockLineForms) {
  const std::string s = Symbols(55);
  std::string full;
  for (std::size_t g = 0; g < 11; ++g) full += Group(s, 5 * g);
  struct Case {
    std::string line;
    bool full;
    bool closing;
  } cases[] = {
      {full, true, false},
      {full + "\r", true, false},
      {"_", false, true},
      {"_\r", false, true},
      {"ab_", false, true},
      {"abcde__", false, true},
      {"abcde_ab_", false, true},
      {"a b c_~ }{_", false, true},             // blanks and signs are symbols too
      {full.substr(0, 60) + "_", false, true},  // ten groups and the closing underscore
      {full + "_", false, false},               // eleven groups never stand on a closing line
      {"abcde_", false, false},                 // a whole group without the closing underscore
      {"abcdef_", false, false},
      {"See the attached figures_", false, false},
      {"ab_cd_", false, false},
      {"", false, false},
      {"abc\t_", false, false},
      {"ab\xc3\xa9_", false, false},
      {full.substr(0, 65), false, false},
      {full.substr(0, 65) + "x", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(editor::IsFullLine(c.line), c.full) << "\"" << c.line << "\"";
    EXPECT_EQ(editor::IsClosingLine(c.line), c.closing) << "\"" << c.line << "\"";
  }
}

// Lines above and below the block are kept, in order and unchanged; the block ends with its
// closing line.
TEST(ArmourTest, FindsTheBlockAmongOtherLines) {
  const std::string stream = Symbols(70) + "\rV\r";
  const std::string block = editor::ArmourMessage(stream);
  auto lfOnly = [](std::string text) {
    std::string out;
    for (char c : text)
      if (c != '\r') out += c;
    return out;
  };
  auto crlfToLf = [](std::string text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
  };
  std::string closingBroken = block;
  closingBroken.replace(closingBroken.size() - 4, 4, "_\r\n\r\n");
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> above;
    std::vector<std::string> below;
  } cases[] = {
      {"alone", block, {}, {}},
      {"with lines around it",
       "Dear Ann,\r\nhere it is_\r\n\r\n" + block + "-- \r\nBob\r\n",
       {"Dear Ann,", "here it is_", ""},
       {"-- ", "Bob"}},
      {"line ends LF only", "Hi\n" + lfOnly(block) + "sig\n", {"Hi"}, {"sig"}},
      {"closing CR CR LF became an empty line", closingBroken, {}, {}},
      {"closing broken, then a signature", closingBroken + "sig\r\n", {}, {"sig"}},
      {"closing whole, then an empty line kept", block + "\r\nsig", {}, {"", "sig"}},
      // One rule whatever the line ends: the empty line before a signature is kept.
      {"LF only, then an empty line kept", lfOnly(block + "\r\nsig"), {}, {"", "sig"}},
      {"CR LF made LF, then an empty line kept", crlfToLf(block + "\r\nsig\r\n"), {}, {"", "sig"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto found = editor::DearmourMessage(c.text);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->stream, stream);
    EXPECT_EQ(found->above, c.above);
    EXPECT_EQ(found->below, c.below);
  }
}

TEST(ArmourTest, TextsWithoutABlock) {
  for (const char* text : {"", "Hello\r\nworld\r\n", "ends in an underscore, but long_\r\n",
                           "abcde_\r\n", "tab\tin it_\r\n"}) {
    EXPECT_FALSE(editor::DearmourMessage(text)) << text;
  }
}

// A block written with V for the carriage return and for the symbol V alike, without
// backquotes, reads as its writer meant every carriage return: each V as a carriage return.
TEST(ArmourTest, ABlockWithVForEveryCarriageReturnReadsAsWritten) {
  auto found = editor::DearmourMessage("Top line\r\nabVcV_Vd_\r\r\n");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->stream, "ab\rc\r\rd");
  EXPECT_EQ(found->above, std::vector<std::string>{"Top line"});
}

// A block cut off before its closing line ends at its last full line; what follows is kept.
TEST(ArmourTest, ABlockWithoutItsClosingLine) {
  const std::string s = Symbols(55);
  const std::string block = editor::ArmourMessage(s);
  const std::string cut = block.substr(0, editor::kFullLineChars + 2) + "Regards\r\n";
  auto found = editor::DearmourMessage(cut);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->stream, s);
  EXPECT_EQ(found->below, std::vector<std::string>{"Regards"});
}

// A message of many thousand lines leaves the writer in several pieces: every line but the
// closing one stays a full line, and the symbols (carriage returns and Vs among them) read
// back whole, also for lengths that end a line, a group or neither.
TEST(ArmourTest, ALongMessageKeepsItsLinesAcrossThePieces) {
  for (std::size_t n :
       {std::size_t{3000} * 55, std::size_t{3000} * 55 + 5, std::size_t{3000} * 55 + 54}) {
    SCOPED_TRACE(n);
    std::string stream = Symbols(n);
    for (std::size_t i = 0; i < n; i += 97) stream[i] = '\r';
    for (std::size_t i = 13; i < n; i += 89) stream[i] = 'V';
    std::string text;
    std::size_t pieces = 0;
    editor::ArmourMessage(stream, [&](std::string_view piece) {
      text += piece;
      ++pieces;
    });
    EXPECT_GT(pieces, 1u);
    const auto lines = editor::SplitLines(text);
    ASSERT_EQ(lines.size(), n / 55 + 1);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
      ASSERT_TRUE(editor::IsFullLine(lines[i])) << "line " << i;
    EXPECT_TRUE(editor::IsClosingLine(lines.back()));
    auto found = editor::DearmourMessage(text);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->stream, stream);
    EXPECT_TRUE(found->above.empty());
    EXPECT_TRUE(found->below.empty());
  }
}

TEST(ArmourTest, AssemblesTheDecryptedText) {
  editor::Dearmoured found{{"above"}, "", {"below"}};
  struct Case {
    std::string plain;
    std::string text;
  } cases[] = {
      {"", "above\r\nbelow\r\n"},
      {"one\rtwo\r", "above\r\none\r\ntwo\r\nbelow\r\n"},
      {"one\rtwo", "above\r\none\r\ntwo\r\nbelow\r\n"},
      {"\r\r", "above\r\n\r\n\r\nbelow\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(editor::AssembleDecrypted(found, c.plain), c.text);
}

}  // namespace
}  // namespace corvane

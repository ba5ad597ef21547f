// The editor's text codec without a window: what a file's bytes become in the text and back.
#include "editor/text_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::editor {
namespace {

using namespace std::string_literals;

TEST(TextCodec, AByteOrderMarkMarksTheFileAndStaysOutOfTheText) {
  const Decoded marked = Decode(
      "\xEF\xBB\xBF"
      "abc\r\n");
  EXPECT_TRUE(marked.form.byteOrderMark);
  EXPECT_EQ(marked.text, QString("abc\n"));
  EXPECT_EQ(Encode(marked.text, marked.form),
            "\xEF\xBB\xBF"
            "abc\r\n");
  // A second mark is text; a character typed beyond Latin-1 keeps the file's mark.
  const Decoded twice = Decode("\xEF\xBB\xBF\xEF\xBB\xBFx");
  EXPECT_EQ(twice.text, QString(QChar(0xFEFF)) + "x");
  EXPECT_EQ(Encode(twice.text + QChar(0x263A), twice.form),
            "\xEF\xBB\xBF\xEF\xBB\xBFx\xE2\x98\xBA");
  // Without a mark none is added.
  const Decoded plain = Decode("abc");
  EXPECT_FALSE(plain.form.byteOrderMark);
  EXPECT_EQ(Encode(plain.text, plain.form), "abc");
  // A Latin-1 file that begins with those bytes holds three letters, not a mark.
  const Decoded latin1 = Decode("\xEF\xBB\xBF\xFF");
  EXPECT_EQ(latin1.form.encoding, Encoding::Latin1);
  EXPECT_FALSE(latin1.form.byteOrderMark);
  EXPECT_EQ(latin1.text.size(), 4);
}

// The characters the text control would take for its own stand in the text as characters the
// file does not hold, and come back as they were.
TEST(TextCodec, CharactersTheControlTakesComeBackAsTheyWere) {
  const std::string bytes =
      "p\xE2\x80\xA9q \xEF\xB7\x90 \xEF\xB7\x91 \xEF\xB7\x92\xEF\xB7\x93 line\xE2\x80\xA8"
      "end";
  const Decoded decoded = Decode(bytes);
  for (char16_t unheld : {u'\u2029', u'\uFDD0', u'\uFDD1'})
    EXPECT_FALSE(decoded.text.contains(QChar(unheld))) << int(unheld);
  EXPECT_EQ(decoded.text.count(QChar(0xFDD2)), 1) << "the file's own noncharacters stay";
  EXPECT_EQ(decoded.text.count(QChar(0xFDD3)), 1);
  EXPECT_TRUE(decoded.text.contains(QChar(0x2028)));
  EXPECT_EQ(decoded.text.count('\n'), 0);
  EXPECT_EQ(Encode(decoded.text, decoded.form), bytes);
}

TEST(TextCodec, LineEndsBecomeCrLfAndNothingElseMoves) {
  const struct {
    std::string bytes;
    std::string saved;
  } cases[] = {
      {"a\nb\rc\r\n\r", "a\r\nb\r\nc\r\n\r\n"},
      {"\0x\n"s, "\0x\r\n"s},
      {"caf\xE9\n", "caf\xE9\r\n"},
      {"\xC2\x85\x0B\x0C", "\xC2\x85\x0B\x0C"},
  };
  for (const auto& tc : cases) {
    const Decoded decoded = Decode(tc.bytes);
    EXPECT_EQ(Encode(decoded.text, decoded.form), tc.saved);
  }
}

}  // namespace
}  // namespace corvane::editor

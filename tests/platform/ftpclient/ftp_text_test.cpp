// The component's small parsers and checks, on real and malformed server texts.
#include "platform/ftpclient/ftp_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace corvane::ftpclient {
namespace {

using namespace std::string_literals;

// The cases pin the one accepted form: code 213, one space, then decimal digits only. A sign, a
// second word, an empty value, a hyphen after the code (a continuation line), a missing space or
// another code all give no size.
TEST(FtpTextTest, SizeRepliesAreReadOnlyWhenWellFormed) {
  struct Case {
    std::string line;
    std::optional<std::int64_t> size;
  };
  // The limit is on the count of digits, not on the value: 1234567890123456789 would fit in a
  // 64-bit integer yet is refused, while eighteen nines are still read.
  const Case cases[] = {
      {"213 1048576", 1048576},
      {"213 0", 0},
      {"213 999999999999999999", 999999999999999999},
      {"213 -5", std::nullopt},
      {"213 +5", std::nullopt},
      {"213 12 34", std::nullopt},
      {"213 12 bytes", std::nullopt},
      {"213 1234567890123456789", std::nullopt},  // more digits than a size can have
      {"213 ", std::nullopt},
      {"213", std::nullopt},
      {"213-1024", std::nullopt},
      {"550 1024", std::nullopt},
      {"2131024", std::nullopt},
  };
  // The line is streamed into each failure so the message names the case that broke.
  for (const auto& c : cases) EXPECT_EQ(ParseSizeReply(c.line), c.size) << c.line;
}

// A size is taken only from a 150 or 125 reply, and only from a group written exactly "(N bytes)".
// An earlier "(1)" is passed over in favour of the later group, while a sign, another unit or a
// missing closing parenthesis gives nothing.
TEST(FtpTextTest, OpeningRepliesNameASizeOnlyAsNBytesInParentheses) {
  struct Case {
    std::string line;
    std::optional<std::int64_t> size;
  };
  const Case cases[] = {
      {"150 Opening BINARY mode data connection for big.bin (2048 bytes).", 2048},
      {"125 Data connection already open; transfer starting (77 bytes)", 77},
      {"150 Opening data connection for a (1) b (300 bytes)", 300},
      {"150 File status okay. About to open data connection.", std::nullopt},
      {"150 Opening for x (-1 bytes)", std::nullopt},
      {"150 Opening for x (12 kbytes)", std::nullopt},
      {"150 Opening for x (12 bytes", std::nullopt},
      {"226 Done (2048 bytes)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseOpeningReplySize(c.line), c.size) << c.line;
}

// The folder runs from the first quote to the first quote that is not doubled, and each doubled
// quote inside becomes one. So "/say ""hi""" comes out as /say "hi". An unclosed quote, no quotes
// or a code other than 257 give no folder.
TEST(FtpTextTest, PwdRepliesGiveTheQuotedFolderWithDoubledQuotesMadeSingle) {
  struct Case {
    std::string line;
    std::optional<std::string> folder;
  };
  const Case cases[] = {
      {"257 \"/\" is the current directory.", "/"},
      {"257 \"/docs/deeper\"", "/docs/deeper"},
      {"257 \"/say \"\"hi\"\"\" is current", "/say \"hi\""},
      {"257 \"/open", std::nullopt},
      {"257 no quotes", std::nullopt},
      {"550 \"/x\"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParsePwdReply(c.line), c.folder) << c.line;
}

// A code is exactly three digits at the very start, followed by a space, a hyphen or the end. The
// line is the last of its reply only with a space or the end there, so "220-Welcome" has a code
// but is not last, and a line with no code is never last.
TEST(FtpTextTest, ReplyCodesAndLastLines) {
  struct Case {
    std::string line;
    int code;
    bool last;
  };
  const Case cases[] = {
      {"220 Ready", 220, true},     {"220-Welcome", 220, false},
      {"421", 421, true},           {"22 short", -1, false},
      {"abc def", -1, false},       {"2200 four digits", -1, false},
      {" 220 indented", -1, false}, {"", -1, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplyCode(c.line), c.code) << c.line;
    EXPECT_EQ(IsLastReplyLine(c.line), c.last) << c.line;
  }
}

// The two checks differ: a control byte is refused for every use. A local name is also refused for
// a slash or backslash, for any "..", even inside "a..b", and when empty.
TEST(FtpTextTest, NamesThatWouldMisnameALocalFileOrSmuggleACommandAreRefused) {
  struct Case {
    std::string name;
    bool control;  // refused everywhere
    bool local;    // refused as a local file name
  };
  // The s suffix keeps the NUL bytes inside these names; a plain literal would end the string at
  // the first one.
  const Case cases[] = {
      {"plain.txt", false, false},
      {"latin1-\xe9t\xe9.txt", false, false},
      {"many.dots.in.name", false, false},
      {"victim.txt\0"s, true, true},
      {"nul\0after.txt"s, true, true},
      {"a\r\nDELE b", true, true},
      {"tab\tname", true, true},
      {"del\x7f", true, true},
      {"../up", false, true},
      {"..\\up", false, true},
      {"a..b", false, true},
      {"sub/x", false, true},
      {"sub\\x", false, true},
      // Placed in a folder, a colon is an ordinary byte of a file name, not a drive.
      {"c:x", false, false},
      {"Z:tmp7.txt", false, false},
      {"a:b.txt", false, false},
      {"12:00 report.txt", false, false},
      {"a:", false, false},
      {"", false, true},
  };
  // PrintToString escapes NUL and control bytes, so a failing name can still be read in the
  // output.
  for (const auto& c : cases) {
    EXPECT_EQ(HasControlCharacter(c.name), c.control) << testing::PrintToString(c.name);
    EXPECT_EQ(IsRefusedLocalName(c.name), c.local) << testing::PrintToString(c.name);
  }
  // Each control byte, NUL, CR and LF alike, becomes one '?', so the name keeps its length.
  EXPECT_EQ(PrintableName("nul\0after\r\n"s), "nul?after??");
}

// Letters, digits and "-_.~" stay as they are, and every other byte becomes % and two uppercase
// hex digits. A byte that is not UTF-8 is escaped as itself, and a slash in a name becomes %2F
// rather than a path separator.
TEST(FtpTextTest, PathSegmentsKeepEveryByteAndCannotBreakTheUrl) {
  struct Case {
    std::string segment;
    std::string escaped;
  };
  const Case cases[] = {
      {"plain-name_1.txt~", "plain-name_1.txt~"},
      {"latin1-\xe9t\xe9", "latin1-%E9t%E9"},
      {"a b", "a%20b"},
      {"50%", "50%25"},
      {"q?x#y", "q%3Fx%23y"},
      {"a/b", "a%2Fb"},
      {"@:;", "%40%3A%3B"},
  };
  for (const auto& c : cases) EXPECT_EQ(EscapePathSegment(c.segment), c.escaped) << c.segment;
}

// Each text is a fixed sentence, then for a transfer what became of the file, "not replaced" for a
// download and "may hold part" for an upload. "Details: " and the library's words follow only when
// those words are not empty. A proxy, when given, is named instead of the FTP host.
TEST(FtpTextTest, FailuresAreToldInTheProgramsWordsWithTheLibrarysAfter) {
  struct Case {
    std::string said;
    std::string expected;
  } cases[] = {
      {ConnectionLostText(CallKind::Command, "", "Recv failure"),
       "The server closed the connection.  You are no longer connected.  Details: Recv failure"},
      {ConnectionLostText(CallKind::Download, "a\nb", ""),
       "The server closed the connection during the transfer of a?b.  The file was not "
       "replaced.  You are no longer connected."},
      {ConnectionLostText(CallKind::Upload, "big.bin", ""),
       "The server closed the connection during the transfer of big.bin.  The server may hold "
       "part of the file.  You are no longer connected."},
      {StoppedText(CallKind::Download, "a\nb"),
       "The transfer of a?b was stopped.  The file was not replaced.  You are no longer "
       "connected."},
      {StoppedText(CallKind::Upload, "big.bin"),
       "The transfer of big.bin was stopped.  The server may hold part of the file.  You are "
       "no longer connected."},
      {NoServerText("ftp.example", "", "Couldn't connect to server"),
       "No FTP server answers at ftp.example.  Details: Couldn't connect to server"},
      {NoServerText("ftp.example", "socks.example", "Couldn't connect to server"),
       "No proxy server answers at socks.example.  Details: Couldn't connect to server"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.said, c.expected);
}

// What a failed call came to, in words: what the server said, or that it went away or stopped
// answering, and for a transfer what became of the file.
TEST(FtpTextTest, AFailedCallSaysWhatTheServerDidAndWhatBecameOfTheFile) {
  // The library's low-speed message, reused as the details of both stall cases so the whole
  // expected text can be built from it.
  const char* tooSlow =
      "Operation too slow. Less than 64 bytes/sec transferred the last 30 seconds";
  // A failure is given, in order, as the kind of call, the name, the libcurl result, the last
  // reply's code and line, and the library's words.
  struct Case {
    CallFailure failure;
    std::string expected;
    bool kept;  // the session goes on
  } cases[] = {
      // The server ended the transfer with a reply of its own: it answered.
      {{CallKind::Download, "e.dat", CURLE_PARTIAL_FILE, 426,
        "426 Connection closed; transfer aborted.", "server did not report OK, got 426"},
       "The server broke off the transfer of e.dat: 426 Connection closed; transfer aborted.  "
       "The file was not replaced.",
       true},
      {{CallKind::Download, "e.dat", CURLE_PARTIAL_FILE, 451, "451 Local error in processing",
        "server did not report OK, got 451"},
       "The server broke off the transfer of e.dat: 451 Local error in processing.  The file "
       "was not replaced.",
       true},
      {{CallKind::Upload, "up.dat", CURLE_PARTIAL_FILE, 451, "451 Disk trouble.", ""},
       "The server broke off the transfer of up.dat: 451 Disk trouble.  The server may hold "
       "part of the file.",
       true},
      // It stopped answering.
      {{CallKind::Download, "e.dat", CURLE_OPERATION_TIMEDOUT, 150, "150 Opening.", tooSlow},
       "The server stopped answering during the transfer of e.dat.  The file was not replaced.  "
       "You are no longer connected.  Details: " +
           std::string(tooSlow),
       false},
      {{CallKind::Upload, "e\ndat", CURLE_OPERATION_TIMEDOUT, 150, "150 Ok.", tooSlow},
       "The server stopped answering during the transfer of e?dat.  The server may hold part of "
       "the file.  You are no longer connected.  Details: " +
           std::string(tooSlow),
       false},
      // It went away.
      {{CallKind::Download, "e.dat", CURLE_PARTIAL_FILE, 150, "150 Opening.", "Partial file"},
       "The server closed the connection during the transfer of e.dat.  The file was not "
       "replaced.  You are no longer connected.  Details: Partial file",
       false},
      {{CallKind::Upload, "e.dat", CURLE_SEND_ERROR, 150, "150 Ok.", "Send failure"},
       "The server closed the connection during the transfer of e.dat.  The server may hold "
       "part of the file.  You are no longer connected.  Details: Send failure",
       false},
      {{CallKind::Command, "", CURLE_RECV_ERROR, 421, "421 Timeout.", "Recv failure"},
       "The server closed the connection.  You are no longer connected.  Details: 421 Timeout.",
       false},
      // A refusal is the server's own reply; the session goes on.
      {{CallKind::Upload, "e.dat", CURLE_UPLOAD_FAILED, 550, "550 Permission denied.", "x"},
       "550 Permission denied.",
       true},
      {{CallKind::Download, "e.dat", CURLE_FTP_COULDNT_RETR_FILE, 550, "550 No such file.", "x"},
       "550 No such file.",
       true},
      // A listing the server broke off: its reply, and the session goes on.
      {{CallKind::Command, "", CURLE_PARTIAL_FILE, 426, "426 Listing aborted.", "x"},
       "426 Listing aborted.",
       true},
      // Anything else is the library's words.
      {{CallKind::Command, "", CURLE_OPERATION_TIMEDOUT, 0, "", "Connection timed out"},
       "Connection timed out",
       false},
  };
  // The wording depends on the result and the reply code together. A partial transfer closed by a
  // 426 or 451 is the server breaking off, and the session goes on. The same result after only 150
  // means the connection went. A timeout reads as the server no longer answering, and a 550
  // refusal is shown as the reply alone.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(CallFailureText(c.failure), c.expected);
    EXPECT_EQ(KeepsConnection(c.failure.result, c.failure.replyCode), c.kept);
    // Checked one way only: a failure that keeps the session must never also count as a lost
    // connection.
    EXPECT_FALSE(c.kept && IsConnectionLost(c.failure.result, c.failure.replyCode));
  }
}

// Both the local path and the remote name appear in the text. The upload's fate is told as the
// server maybe holding part of the file, and the session is ended.
TEST(FtpTextTest, AnUploadThatCouldNotReadItsFileSaysTheServerMayHoldPartOfIt) {
  EXPECT_EQ(UploadNotReadText("C:\\report.dat", "report.dat"),
            "The file C:\\report.dat could not be read during the transfer of report.dat.  The "
            "server may hold part of the file.  You are no longer connected.");
}

}  // namespace
}  // namespace corvane::ftpclient

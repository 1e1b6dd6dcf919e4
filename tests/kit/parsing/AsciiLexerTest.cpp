// The lexer of the ASCII family of text formats: tokens, line counting, the
// options of each format, and input read through a buffer from a file.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "kit/parsing/AsciiLexer.h"
#include "platform/testing/Testing.h"

namespace {

// Checks AsciiLexer by turning its whole token stream into short strings and comparing them with
// expected lists. A test picks options in Settings and gives its text either as bytes in memory or
// as an open file; Lexing then starts a lexer on that input with storage of its own, and Render
// drains it up to the end token. Kind, value and line sit in one string, so a single comparison
// covers all three. The later tests call the lexer directly to skip raw bytes, reread the current
// line or stop in the middle of the input. The input has to stay alive, or the file open, until
// the last token is taken.
struct Settings {
  int32_t bufferSize = 64;
  int32_t textSize = 32;
  bool saturateNumbers = false;
  bool backslashEscapes = false;
  bool endMarkFF = false;
};

// Every token up to the end, each as kind:value@line ("w" word, "s" string,
// "n" number, "c" character by its token, "end").
std::vector<std::string> Render(AsciiLexer& lexer) {
  std::vector<std::string> out;
  for (;;) {
    AsciiTokenKind kind = lexer.Next();
    // Taken after Next, as it belongs to the token just read: a string holding a line end still
    // shows the line it began on.
    std::string line = "@" + std::to_string(lexer.TokenLine());
    switch (kind) {
      case AsciiTokenKind::end:
        // The end token is listed too, so the line count reached after the last token is compared
        // as well.
        out.push_back("end" + line);
        return out;
      case AsciiTokenKind::word:
        out.push_back("w:" + std::string(lexer.Text()) + line);
        break;
      case AsciiTokenKind::string:
        out.push_back("s:" + std::string(lexer.Text()) + line);
        break;
      case AsciiTokenKind::number:
        out.push_back("n:" + std::to_string(lexer.Value()) + line);
        break;
      case AsciiTokenKind::character:
        out.push_back("c:" + std::to_string(lexer.CharacterToken()) + line);
        break;
    }
  }
}

// Owns everything the lexer is given pointers to, so it must stay in scope, and in place, while
// the lexer is used.
class Lexing {
 public:
  Lexing(const AsciiInput& input, const Settings& settings)
      : buffer_(size_t(settings.bufferSize)), text_(size_t(settings.textSize)) {
    // Runs in the constructor body because the two vectors are declared after the lexer; only here
    // do they have their size and a valid data().
    lexer.Start(input, {.buffer = buffer_.data(),
                        .bufferSize = settings.bufferSize,
                        .text = text_.data(),
                        .textSize = settings.textSize,
                        .saturateNumbers = settings.saturateNumbers,
                        .backslashEscapes = settings.backslashEscapes,
                        .endMarkFF = settings.endMarkFF,
                        .stop = &stop});
  }
  AsciiLexer lexer;
  // Handed over by address, so a test can set it after Start, between two tokens.
  bool stop = false;

 private:
  std::vector<uint8_t> buffer_;
  std::vector<char> text_;
};

// The lexer reads the bytes where they stand: they must outlive it.
AsciiInput Memory(const std::string& bytes) {
  AsciiInput input;
  input.bytes = reinterpret_cast<const uint8_t*>(bytes.data());
  // The length is passed explicitly, so a zero byte inside the text counts as input: "@\0!" has
  // length 3.
  input.length = int32_t(bytes.size());
  return input;
}

// A temporary string may be passed, since it lives until the call returns and the result holds
// copies of the token texts.
std::vector<std::string> Lex(const std::string& bytes, const Settings& settings = {}) {
  Lexing lexing(Memory(bytes), settings);
  return Render(lexing.lexer);
}

using Tokens = std::vector<std::string>;

TEST(AsciiLexer, CutsTextIntoTokensAndCountsLines) {
  struct Case {
    const char* shows;
    std::string input;
    Tokens tokens;
  } cases[] = {
      {"words, a string, signed numbers and characters",
       "*PART R1 \"a b\" 12 -7 + [3,4]",
       {"w:*PART@1", "w:R1@1", "s:a b@1", "n:12@1", "n:-7@1", "n:0@1", "c:91@1", "n:3@1", "c:44@1", "n:4@1", "c:93@1",
        "end@1"}},
      {"CR, LF and CR LF each end one line",
       "a\rb\nc\r\nd\r\n\r\n7",
       {"w:a@1", "w:b@2", "w:c@3", "w:d@4", "n:7@6", "end@6"}},
      {"a word keeps '=' or ':' at its end and - / _ inside",
       "WIDTH= K: x_y/z-1 #n 9x",
       {"w:WIDTH=@1", "w:K:@1", "w:x_y/z-1@1", "w:#n@1", "n:9@1", "w:x@1", "end@1"}},
      {"'&', tabs, vertical tabs and form feeds separate like blanks",
       "a&b\tc\v\fd",
       {"w:a@1", "w:b@1", "w:c@1", "w:d@1", "end@1"}},
      {"a zero byte is character 1, since 0 ends the input",
       std::string("@\0!", 3),
       {"c:64@1", "c:1@1", "c:33@1", "end@1"}},
      {"a number ends its line's count where its digits end", "12\r\nx", {"n:12@1", "w:x@2", "end@2"}},
      {"a string runs across lines (a line end in it reads as CR) and to the end of the input",
       "\"a\nb\" \"open",
       {"s:a\rb@1", "s:open@2", "end@2"}},
      {"an empty input", "", {"end@1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lex(c.input), c.tokens) << c.shows;
}

TEST(AsciiLexer, OptionsOfTheFormats) {
  // wrap keeps the defaults and also serves the cases that show an option switched off.
  Settings wrap, saturate, escapes, endMark, shortText;
  saturate.saturateNumbers = true;
  escapes.backslashEscapes = true;
  endMark.endMarkFF = true;
  // A size of 4 leaves three characters of text. The rest of the token is dropped, not returned as
  // another one: after "ABC" comes the string.
  shortText.textSize = 4;
  // Wrapped, 4294967297 is 2^32 + 1 and gives 1, while 2147483648 is 2^31 and turns into
  // INT32_MIN. -99999999999 plus 23 * 2^32 is -1215752191.
  const std::string big = "4294967297 2147483648 -2147483648 -99999999999";
  struct Case {
    const char* shows;
    std::string input;
    Settings settings;
    Tokens tokens;
  } cases[] = {
      {"numbers keep their low 32 bits",
       big,
       wrap,
       {"n:1@1", "n:" + std::to_string(INT32_MIN) + "@1", "n:" + std::to_string(INT32_MIN) + "@1", "n:-1215752191@1",
        "end@1"}},
      {"or saturate",
       big,
       saturate,
       {"n:" + std::to_string(INT32_MAX) + "@1", "n:" + std::to_string(INT32_MAX) + "@1",
        "n:" + std::to_string(INT32_MIN) + "@1", "n:" + std::to_string(INT32_MIN) + "@1", "end@1"}},
      {"a backslash takes the next character as it is", "\"x\\\"y\\\\z\"", escapes, {"s:x\"y\\z@1", "end@1"}},
      {"without escapes a backslash is text", "\"x\\\" y", wrap, {"s:x\\@1", "w:y@1", "end@1"}},
      {"a byte 0xFF ends the input", "a\xFF b", endMark, {"w:a@1", "end@1"}},
      {"or is a character", "a\xFF b", wrap, {"w:a@1", "c:255@1", "w:b@1", "end@1"}},
      {"words and strings are cut at the text buffer",
       "ABCDEFG \"abcdef\" Z",
       shortText,
       {"w:ABC@1", "s:abc@1", "w:Z@1", "end@1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Lex(c.input, c.settings), c.tokens) << c.shows;
}

// Through a three-byte buffer from a file, every buffer boundary (in a CR LF,
// a number, a string) gives the tokens and lines that the bytes in memory give.
TEST(AsciiLexer, AFileReadThroughASmallBufferGivesTheSameTokens) {
  const std::string text = "*NET \"N 1\"\r\n  12345 W:\r\n\r\n-6,[7]\rEND\n";
  testing_platform::ScratchFolder scratch;
  testing_platform::WriteWholeFile(scratch.File("a.asc"), text);
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(scratch.Path(), "a.asc", &spec), noErr);
  int16_t file = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &file), noErr);
  AsciiInput input;
  input.file = file;
  Settings small;
  // "*NET", the quoted string and 12345 are all longer than three bytes, so none of them can sit
  // whole in the buffer.
  small.bufferSize = 3;
  Lexing lexing(input, small);
  // Drained before FSClose, as the lexer still reads from the file while it makes tokens.
  const Tokens fromFile = Render(lexing.lexer);
  FSClose(file);
  EXPECT_EQ(fromFile, Lex(text));
  // The literal list catches a mistake that both ways of reading would share.
  EXPECT_EQ(fromFile, (Tokens{"w:*NET@1", "s:N 1@1", "n:12345@2", "w:W:@2", "n:-6@4", "c:44@4", "c:91@4", "n:7@4",
                              "c:93@4", "w:END@5", "end@6"}));
}

TEST(AsciiLexer, RawBytesAfterACountAndTheCurrentLine) {
  // "*DATA 5" is followed by five bytes as they are; the CR LF among them
  // still ends a line.
  const std::string text = "*DATA 5\r\nAB\r\nCx y\r\nEND";
  Lexing lexing(Memory(text), {});
  AsciiLexer& lexer = lexing.lexer;
  ASSERT_EQ(lexer.Next(), AsciiTokenKind::word);
  ASSERT_EQ(lexer.Next(), AsciiTokenKind::number);
  lexer.SkipRawBytes(lexer.Value());
  EXPECT_EQ(Render(lexer), (Tokens{"w:x@3", "w:y@3", "w:END@4", "end@4"}));

  // The current line is read from its start, whatever has been read of it.
  const std::string lines = "a b\r\nc d\r\ne";
  Lexing second(Memory(lines), {});
  second.lexer.Next();
  second.lexer.Next();
  second.lexer.Next();  // "c"
  char bytes[16] = {};
  // "c d" and its CR LF are exactly five bytes; the count is read back afterwards as the length.
  int32_t count = 5;
  EXPECT_EQ(second.lexer.ReadCurrentLine(bytes, &count), noErr);
  EXPECT_EQ(std::string(bytes, size_t(count)), "c d\r\n");
  EXPECT_EQ(second.lexer.Line(), 2);
}

TEST(AsciiLexer, TheReadersStopFlagEndsTheInput) {
  const std::string text = "a b c";
  Lexing lexing(Memory(text), {});
  EXPECT_EQ(lexing.lexer.Next(), AsciiTokenKind::word);
  // "b c" is still unread, so the end that follows can only come from the flag.
  lexing.stop = true;
  EXPECT_EQ(lexing.lexer.Next(), AsciiTokenKind::end);
}

}  // namespace

// The lexer of the text formats of the ASCII family: the board database and
// the external router's results file. It reads its input through a buffer,
// counts lines (CR, LF and CR LF each end one) and cuts the text into
// numbers, words, quoted strings and single characters; what a word means
// (a keyword or a name) is the reader's business.
//
// A reader keeps one lexer for the parse and maps its tokens:
//
//   AsciiLexer lexer;
//   lexer.Start(input, {.buffer = buffer, .bufferSize = sizeof buffer,
//                       .text = text, .textSize = sizeof text, .stop = &stopped});
//   switch (lexer.Next()) {
//     case AsciiTokenKind::word: return LookUp(lexer.UpperText());  // or a name: lexer.Text()
//     case AsciiTokenKind::number: return NUMBER;                   // lexer.Value()
//     ...
//   }
//
// Nothing read is trusted: words and strings are cut at the text buffer's
// size, and a number's digits never overflow (they wrap or saturate, as the
// format wants).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Files.h"
#include "platform/core/Types.h"

// The input: an open file or bytes in memory, read by position.
struct AsciiInput {
  int16_t file = 0;
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
  mutable int32_t filePosition = -1;  // where the file stands, -1 unknown

  // Reads up to *count bytes at the position; 0, kErrEndOfFile at the end
  // (with *count what was there), or a read error.
  OSErr ReadAt(int32_t position, void* buffer, int32_t* count) const;
};

enum class AsciiTokenKind { end, number, string, word, character };

struct AsciiLexerOptions {
  uint8_t* buffer = nullptr;  // the read buffer, bufferSize bytes
  int32_t bufferSize = 0;
  char* text = nullptr;  // the last word or string, zero-terminated, cut at textSize - 1
  int32_t textSize = 0;
  bool saturateNumbers = false;              // else a number keeps its low 32 bits
  bool backslashEscapes = false;             // in a string, a backslash takes the next character as it is
  bool endMarkFF = false;                    // a byte 0xFF ends the input
  void (*errorProc)(OSErr error) = nullptr;  // gets read errors (not the end of the input)
  const bool* stop = nullptr;                // the reader's flag: once set, the input ends
};

class AsciiLexer {
 public:
  void Start(const AsciiInput& input, const AsciiLexerOptions& options);

  // The next token. Value() is then a number's value or a character's code
  // (0 for the others); Text() a word's or string's text.
  AsciiTokenKind Next();
  int32_t Value() const { return value_; }
  // A character's token: its code, 1 for a zero byte (0 ends the input).
  int32_t CharacterToken() const { return value_ == 0 ? 1 : value_; }
  std::string_view Text() const { return std::string_view(options_.text, size_t(length_)); }
  // The text with a..z as A..Z, for keyword tables.
  std::string_view UpperText();

  // Skips the line end after a number and then count bytes as they are (raw
  // data that follows a count in the file).
  void SkipRawBytes(int32_t count);

  // Reads up to *count bytes of the current line from its start, as
  // AsciiInput::ReadAt.
  OSErr ReadCurrentLine(void* bytes, int32_t* count) const;

  int32_t Line() const { return line_; }
  // Lines on which the last two tokens began: a record reduced after its
  // look-ahead was read stands on the line of the token before it.
  int32_t TokenLine() const { return tokenLine_; }
  int32_t PreviousTokenLine() const { return previousTokenLine_; }

 private:
  int RawByte();
  int32_t RawPosition() const { return bufferStart_ + bufferPos_; }
  void CountLineEnd();
  int NextChar();
  void PushBack(int c);
  void AddTextChar(int c);

  static constexpr int32_t kPushBackDepth = 4;

  AsciiInput input_;
  AsciiLexerOptions options_;
  int32_t bufferStart_ = 0;  // file position of buffer[0]
  int32_t bufferLength_ = 0;
  int32_t bufferPos_ = 0;
  bool inputEnded_ = false;
  bool previousWasCR_ = false;  // the last raw byte was a CR (an LF after it is skipped)
  int pushBack_[kPushBackDepth] = {};
  int32_t pushCount_ = 0;
  int32_t line_ = 1;
  int32_t lineStart_ = 0;  // file position where the current line starts
  int32_t previousLineStart_ = 0;
  int32_t tokenLine_ = 1;
  int32_t previousTokenLine_ = 1;
  int32_t value_ = 0;
  int32_t length_ = 0;  // of the text
  std::string upper_;
};

/*
 * Splits bytes from memory or a file into numbers, quoted strings, words and single characters.
 * RawByte refills the caller's buffer through ReadAt, NextChar turns line ends into one CR and
 * counts lines, and Next builds tokens, pushing back the character that ended a number or word.
 * PushBack also takes back the line count of a CR. Start comes first, since it supplies the input
 * and buffers, and the text buffer is reused by the next string or word.
 */
#include "kit/parsing/AsciiLexer.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Strings.h"

namespace {

constexpr int kCR = 13;
constexpr int kLF = 10;
constexpr int kEndMark = 0xFF;

bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

}  // namespace

// Sets *count to the bytes read. In memory the request is cut to what is left: length 100,
// position 90 and count 64 give 10 bytes and noErr. Only a read that gets nothing reports the end.
OSErr AsciiInput::ReadAt(int32_t position, void* buffer, int32_t* count) const {
  if (!file) {
    int32_t n = std::max(0, std::min(*count, length - position));
    if (n > 0) std::memcpy(buffer, bytes + position, size_t(n));
    *count = n;
    return n == 0 ? kErrEndOfFile : noErr;
  }
  // Reads that follow on need no seek. After ReadCurrentLine has moved the file, this test brings
  // the next refill back to its place.
  if (position != filePosition) {
    OSErr err = SetFPos(file, fsFromStart, position);
    if (err) {
      *count = 0;
      // No valid position equals -1, so the next read must seek.
      filePosition = -1;
      return err;
    }
  }
  OSErr err = FSRead(file, count, buffer);
  filePosition = position + *count;
  return err;
}

void AsciiLexer::Start(const AsciiInput& input, const AsciiLexerOptions& options) {
  *this = AsciiLexer();
  input_ = input;
  options_ = options;
  if (options_.textSize > 0) options_.text[0] = 0;
}

// ---- Characters ---------------------------------------------------------------------------------

int AsciiLexer::RawByte() {
  if (inputEnded_) return -1;
  if (bufferPos_ >= bufferLength_) {
    // bufferStart_ is the input position of the buffer's first byte, so it advances by what the
    // old buffer held.
    bufferStart_ += bufferLength_;
    bufferLength_ = bufferPos_ = 0;
    int32_t count = options_.bufferSize;
    OSErr err = input_.ReadAt(bufferStart_, options_.buffer, &count);
    if (err && err != kErrEndOfFile && options_.errorProc) options_.errorProc(err);
    if (count <= 0 || (err && err != kErrEndOfFile)) {
      // The end is remembered: after an error or the end mark, too, no further byte is read.
      inputEnded_ = true;
      return -1;
    }
    bufferLength_ = std::min(count, options_.bufferSize);
  }
  int c = options_.buffer[bufferPos_++];
  if (c == kEndMark && options_.endMarkFF) {
    inputEnded_ = true;
    return -1;
  }
  return c;
}

void AsciiLexer::CountLineEnd() {
  ++line_;
  previousLineStart_ = lineStart_;
  lineStart_ = RawPosition();
}

// The next character: CR LF, CR and LF all come as one CR.
int AsciiLexer::NextChar() {
  if (options_.stop && *options_.stop) return -1;
  int c;
  if (pushCount_ > 0) {
    c = pushBack_[--pushCount_];
  } else {
    for (;;) {
      c = RawByte();
      if (c < 0) return -1;
      // previousWasCR_ outlives a refill, so a CR LF split between two buffers is still one line
      // end.
      bool skip = c == kLF && previousWasCR_;
      previousWasCR_ = c == kCR;
      if (!skip) break;
      // The line begins after the LF, not between CR and LF.
      lineStart_ = RawPosition();
    }
    if (c == kLF) c = kCR;
  }
  if (c == kCR) CountLineEnd();
  return c;
}

void AsciiLexer::PushBack(int c) {
  // The end, -1, is not stored; the next read meets it again.
  if (c < 0 || pushCount_ >= kPushBackDepth) return;
  pushBack_[pushCount_++] = c;
  if (c == kCR) {
    --line_;
    lineStart_ = previousLineStart_;
  }
}

// Passes blanks and one line end after the last token, then skips count bytes whatever they hold.
void AsciiLexer::SkipRawBytes(int32_t count) {
  int c = NextChar();
  while (c == ' ' || c == '\t') c = NextChar();
  if (c != kCR) {
    PushBack(c);
  } else if (pushCount_ == 0 && previousWasCR_) {
    // The LF of a CR LF belongs to the line end, not to the bytes.
    int b = RawByte();
    if (b == kLF) {
      previousWasCR_ = false;
      lineStart_ = RawPosition();
    } else if (b >= 0) {
      // Not an LF, so it is the first byte to skip; RawByte has just stepped past it, so one step
      // back stays in the buffer.
      --bufferPos_;
    }
  }
  // Pushed-back characters were already taken from the input and count among the bytes.
  while (count > 0 && pushCount_ > 0) {
    --pushCount_;
    --count;
  }
  while (count > 0) {
    int b = RawByte();
    if (b < 0) break;
    --count;
    // A CR LF among the bytes ends one line, as it does in the text.
    if (b == kCR || (b == kLF && !previousWasCR_)) CountLineEnd();
    previousWasCR_ = b == kCR;
  }
}

OSErr AsciiLexer::ReadCurrentLine(void* bytes, int32_t* count) const { return input_.ReadAt(lineStart_, bytes, count); }

// ---- Tokens -------------------------------------------------------------------------------------

void AsciiLexer::AddTextChar(int c) {
  // Keeps room for the closing zero: a textSize of 8 holds 7 characters. Longer text is read to
  // its end but cut.
  if (length_ < options_.textSize - 1) options_.text[length_++] = char(c);
}

AsciiTokenKind AsciiLexer::Next() {
  value_ = 0;
  int c = NextChar();
  while (c == ' ' || c == '\t' || c == kCR || c == 11 || c == 12 || c == '&') c = NextChar();
  previousTokenLine_ = tokenLine_;
  // Set after the blanks, so it is the line where the token starts.
  tokenLine_ = line_;
  if (c < 0) return AsciiTokenKind::end;

  // A sign without digits is the number 0, so "+-5" gives 0 and then -5.
  if (IsDigit(c) || c == '+' || c == '-') {
    bool negative = c == '-';
    uint32_t wrapped = 0;
    int64_t capped = 0;  // stops one past the largest 32-bit value
    if (!IsDigit(c)) c = NextChar();
    while (IsDigit(c)) {
      wrapped = wrapped * 10 + uint32_t(c - '0');
      // The extra one lets -2147483648 come out exactly. For 4294967297 the saturated value is
      // 2147483647 and the wrapped one 1.
      capped = std::min<int64_t>(capped * 10 + (c - '0'), int64_t(INT32_MAX) + 1);
      c = NextChar();
    }
    PushBack(c);
    if (options_.saturateNumbers)
      value_ = int32_t(std::clamp<int64_t>(negative ? -capped : capped, INT32_MIN, INT32_MAX));
    else
      value_ = int32_t(negative ? 0u - wrapped : wrapped);
    return AsciiTokenKind::number;
  }

  length_ = 0;
  if (c == '"') {
    // A string may run over line ends, which are kept as CR; without a closing quote it ends with
    // the input.
    for (c = NextChar(); c >= 0 && c != '"'; c = NextChar()) {
      if (c == '\\' && options_.backslashEscapes) {
        c = NextChar();
        if (c < 0) break;
      }
      AddTextChar(c);
    }
    if (options_.textSize > 0) options_.text[length_] = 0;
    return AsciiTokenKind::string;
  }

  if (IsLetter(c) || c == '*' || c == '#') {
    AddTextChar(c);
    for (c = NextChar(); IsLetter(c) || IsDigit(c) || c == '-' || c == '/' || c == '_'; c = NextChar()) AddTextChar(c);
    // "WIDTH=" is one word, but after a blank the "=" is a token of its own.
    if (c == '=' || c == ':')
      AddTextChar(c);
    else
      PushBack(c);
    if (options_.textSize > 0) options_.text[length_] = 0;
    return AsciiTokenKind::word;
  }

  value_ = c;
  return AsciiTokenKind::character;
}

// The view points into upper_ and holds only until the next call.
std::string_view AsciiLexer::UpperText() {
  upper_ = UpperAscii(Text());
  return upper_;
}

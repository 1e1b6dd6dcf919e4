// What the ASCII schematic database and the ASCII library share of their
// written form: the output with its column and indentation, the graphic
// element lines with a NODE's pin texts below them, the text parameters, and
// the numbering of text styles with the most used one first.
//
//   AsciiOutput o;
//   o.SetIndent(7);
//   WriteAsciiElement(o, element, origin, version, pool, 1, pinTexts);
//   std::string text = o.Take();  // CR LF line ends
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "schematic/database/records/SheetRecords.h"

constexpr int32_t kAsciiMaxQuoted = 255;
constexpr int32_t kAsciiBannerWidth = 80;

// Text with CR line ends (CR LF in the file), the current column and the
// indentation column.
class AsciiOutput {
 public:
  // Whole stretches between line ends at a time: a sheet's text is
  // megabytes of short pieces.
  // Inline: a word written as it stands in the code is looked through as
  // the program is built.
  [[gnu::always_inline]] void Text(std::string_view text) {
    // Most are words: looked through here, a word at a time.
    if (text.size() <= 16 && !ShortHolds(text, kEvery('\r'))) {
      Plain(text);
      return;
    }
    Lines(text);
  }
  void Newline() {
    char* to = Room(2);
    to[0] = '\r';
    to[1] = '\n';
    size_ += 2;
    column_ = 0;
    Spill();
  }
  // Text with line ends in it, or a long one.
  [[gnu::noinline]] void Lines(std::string_view text) {
    for (;;) {
      const void* cr = text.empty() ? nullptr : std::memchr(text.data(), '\r', text.size());
      if (!cr) {
        Plain(text);
        return;
      }
      const size_t before = size_t(static_cast<const char*>(cr) - text.data());
      char* to = Room(before + 2);
      std::memcpy(to, text.data(), before);
      to[before] = '\r';
      to[before + 1] = '\n';
      size_ += before + 2;
      column_ = 0;
      text.remove_prefix(before + 1);
      Spill();
    }
  }
  // Text rendered by another Output (CR LF line ends already).
  void Append(std::string_view rendered) {
    Put(rendered);
    size_t lineEnd = rendered.rfind('\n');
    column_ =
        lineEnd == std::string_view::npos ? column_ + int32_t(rendered.size()) : int32_t(rendered.size() - lineEnd - 1);
  }
  void Number(int32_t n) {
    char* to = Room(11);
    const size_t length = size_t(Decimal(to, n) - to);
    size_ += length;
    column_ += int32_t(length);
    Spill();
  }
  void Unsigned(uint32_t n) {
    char* to = Room(10);
    const size_t length = size_t(Digits(to, n) - to);
    size_ += length;
    column_ += int32_t(length);
    Spill();
  }
  // The quoted text holds no line end (a CR is written as "~").
  void Quoted(std::string_view s, bool blankFirst = false, bool newlineAfter = false) {
    s = s.substr(0, kAsciiMaxQuoted);
    // At most the blank, the quotes and each character twice.
    char* const from = Room(3 + 2 * s.size());
    char* to = from;
    if (blankFirst) *to++ = ' ';
    *to++ = '"';
    bool plain;  // (find_first_of looks each character up in the set)
    if (s.size() <= 16) {
      plain = !ShortHolds(s, kEvery('"'), kEvery('\r'));
    } else {
      plain = true;
      for (char c : s) plain &= c != '"' && c != '\r';
    }
    if (plain) {
      Copy(to, s);
      to += s.size();
    } else {
      for (char c : s) {
        if (c == '"') {
          *to++ = '"';
          *to++ = '"';
        } else {
          *to++ = c == '\r' ? '~' : c;
        }
      }
    }
    *to++ = '"';
    size_ += size_t(to - from);
    column_ += int32_t(to - from);
    Spill();
    if (newlineAfter) Newline();
  }
  void PointAt(int32_t h, int32_t v) {
    // " [h,v]", 11 characters at most a number.
    char* const from = Room(26);
    char* to = from;
    *to++ = ' ';
    *to++ = '[';
    to = Decimal(to, h);
    *to++ = ',';
    to = Decimal(to, v);
    *to++ = ']';
    size_ += size_t(to - from);
    column_ += int32_t(to - from);
    Spill();
  }
  void RectAt(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Plain(" [");
    Number(left);
    Plain(",");
    Number(top);
    Plain(",");
    Number(right);
    Plain(",");
    Number(bottom);
    Plain("]");
  }
  void SetIndent(int32_t column) { indent_ = column; }
  void Indent(bool newlineFirst) {
    if (newlineFirst) Newline();
    PadTo(indent_);
  }
  void PadTo(int32_t column) {
    if (column_ >= column) return;
    const size_t blanks = size_t(column - column_);
    char* to = Room(std::max<size_t>(blanks, 16));
    if (blanks <= 16) {  // an indent: one store, not a call (the room is there)
      std::memcpy(to, "                ", 16);
    } else {
      std::memset(to, ' ', blanks);
    }
    size_ += blanks;
    column_ = column;
    Spill();
  }
  void Banner(std::string_view title) {
    std::string middle = " " + std::string(title) + " ";
    int32_t stars = std::max<int32_t>((kAsciiBannerWidth - int32_t(middle.size())) / 2, 0);
    std::string line = std::string(size_t(stars), '*') + middle + std::string(size_t(stars), '*');
    line.resize(kAsciiBannerWidth, '*');
    line[kAsciiBannerWidth - 1] = '*';
    Text(line);
    Newline();
    Newline();
  }
  int32_t Column() const { return column_; }
  std::string Take() {
    std::string text(View());
    Clear();
    return text;
  }
  // With a sink, what is written goes to it a quarter megabyte or so at a
  // time, the output keeping only the rest, so that a sheet's text is never
  // held whole; Drain gives the rest too.
  // A sink that reads a piece's bytes until its next call returns (or
  // until it is done with the last) is given them where they stand: the
  // output writes the next piece in a room of its own meanwhile.
  void SetSink(std::function<void(std::string_view)> sink, bool sinkKeepsPieces = false) {
    sink_ = std::move(sink);
    sinkKeepsPieces_ = sinkKeepsPieces;
  }
  bool HasSink() const { return bool(sink_); }
  // Where the text stands, to come back to: what is written after a mark
  // stays in the output (nothing goes to the sink) until it is taken back
  // by Rewind or kept by Keep.
  struct Mark {
    size_t size;
    int32_t column;
  };
  Mark Hold() {
    ++holds_;
    return Mark{size_, column_};
  }
  void Rewind(Mark mark) {
    size_ = mark.size;
    column_ = mark.column;
    Keep();
  }
  void Keep() {
    if (holds_ > 0) --holds_;
    Spill();
  }
  [[gnu::noinline]] void Drain() {
    if (!sink_) return;
    if (size_ == 0) return;
    sink_(View());
    size_ = 0;
    if (sinkKeepsPieces_) {  // the other room's piece is written by now
      if (spareCapacity_ < capacity_) {
        spare_.reset(new char[capacity_]);
        spareCapacity_ = capacity_;
      }
      std::swap(buffer_, spare_);
      std::swap(capacity_, spareCapacity_);
    }
  }
  // What was written so far.
  std::string_view View() const { return std::string_view(buffer_.get(), size_); }
  // The output emptied (its room kept).
  void Clear() {
    size_ = 0;
    column_ = 0;
  }
  // Room for about that many bytes, made at once (and touched only as it is
  // written).
  void Reserve(size_t bytes) {
    if (bytes > capacity_) Grow(bytes);
  }

 private:
  // A byte in each of a word's eight.
  static constexpr uint64_t kEvery(char c) { return uint64_t(uint8_t(c)) * 0x0101010101010101ull; }
  // Whether a text of at most 16 bytes holds any of the bytes (each given
  // by kEvery): a word or two at a time, as a byte of a word XOR the byte is
  // zero just where the text holds it.
  template <typename... Words>
  [[gnu::always_inline]] static bool ShortHolds(std::string_view text, Words... bytes) {
    auto anyZeroByte = [](uint64_t w) { return ((w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull) != 0; };
    auto holds = [&](uint64_t w) { return (anyZeroByte(w ^ bytes) || ...); };
    const size_t n = text.size();
    if (n >= 8) {
      uint64_t head, tail;
      std::memcpy(&head, text.data(), 8);
      std::memcpy(&tail, text.data() + n - 8, 8);
      return holds(head) || holds(tail);
    }
    if (n >= 4) {
      uint32_t head, tail;
      std::memcpy(&head, text.data(), 4);
      std::memcpy(&tail, text.data() + n - 4, 4);
      return holds((uint64_t(tail) << 32) | head);
    }
    if (n == 0) return false;
    // One to three bytes: the first, the middle and the last are all of them.
    const uint8_t a = uint8_t(text[0]), b = uint8_t(text[n / 2]), c = uint8_t(text[n - 1]);
    return ((a == uint8_t(bytes) || b == uint8_t(bytes) || c == uint8_t(bytes)) || ...);
  }
  // The text's bytes at to. A word is copied by two loads and stores that
  // overlap rather than by a call.
  [[gnu::always_inline]] static void Copy(char* to, std::string_view text) {
    const size_t n = text.size();
    if (n >= 8 && n <= 16) {
      uint64_t head, tail;
      std::memcpy(&head, text.data(), 8);
      std::memcpy(&tail, text.data() + n - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
      uint32_t head, tail;
      std::memcpy(&head, text.data(), 4);
      std::memcpy(&tail, text.data() + n - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + n - 4, &tail, 4);
    } else if (n > 0 && n < 4) {
      to[0] = text[0];
      to[n / 2] = text[n / 2];
      to[n - 1] = text[n - 1];
    } else if (n > 16) {
      std::memcpy(to, text.data(), n);
    }
  }
  // The digits of n at to; past the last. Most numbers of a sheet have at
  // most four: those without a division loop.
  static char* Digits(char* to, uint32_t n) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    if (n < 10) {
      *to = char('0' + n);
      return to + 1;
    }
    if (n < 100) {
      std::memcpy(to, kPairs + 2 * n, 2);
      return to + 2;
    }
    if (n < 10000) {
      const uint32_t high = n / 100, low = n % 100;
      if (high < 10) {
        *to++ = char('0' + high);
      } else {
        std::memcpy(to, kPairs + 2 * high, 2);
        to += 2;
      }
      std::memcpy(to, kPairs + 2 * low, 2);
      return to + 2;
    }
    if (n < 100000000) {  // the first digits as above, then four
      to = Digits(to, n / 10000);
      const uint32_t four = n % 10000;
      std::memcpy(to, kPairs + 2 * (four / 100), 2);
      std::memcpy(to + 2, kPairs + 2 * (four % 100), 2);
      return to + 4;
    }
    return std::to_chars(to, to + 10, n).ptr;
  }
  static char* Decimal(char* to, int32_t n) {
    if (n < 0) {
      *to++ = '-';
      return Digits(to, 0u - uint32_t(n));
    }
    return Digits(to, uint32_t(n));
  }
  // Where the next n bytes go: the room is made, the size left to the caller.
  char* Room(size_t n) {
    if (size_ + n > capacity_) Grow(std::max(capacity_ * 2, size_ + n + 256));
    return buffer_.get() + size_;
  }
  [[gnu::noinline]] void Grow(size_t capacity) {
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (size_ != 0) std::memcpy(larger.get(), buffer_.get(), size_);
    buffer_ = std::move(larger);
    capacity_ = capacity;
  }
  [[gnu::always_inline]] void Put(std::string_view text) {
    Copy(Room(text.size()), text);
    size_ += text.size();
  }
  // Text known to hold no line end.
  [[gnu::always_inline]] void Plain(std::string_view text) {
    Put(text);
    column_ += int32_t(text.size());
    Spill();
  }
  void Spill() {
    constexpr size_t kSinkChunk = 256 * 1024;
    if (size_ >= kSinkChunk && sink_ && holds_ == 0) Drain();
  }

  std::unique_ptr<char[]> buffer_;  // the text is its first size_ bytes
  size_t capacity_ = 0;
  std::unique_ptr<char[]> spare_;  // the room of the piece the sink keeps
  size_t spareCapacity_ = 0;
  bool sinkKeepsPieces_ = false;
  size_t size_ = 0;
  int32_t column_ = 0;
  int32_t indent_ = 0;
  int32_t holds_ = 0;
  std::function<void(std::string_view)> sink_;
};

// A NODE's pin-number text (number true) or label text, none when it has none.
using AsciiPinTextLookup = std::function<const SheetText*(int32_t pin, bool number)>;

// One graphic element line, its points relative to origin, for the target
// version; a NODE's lines below it stand at the column after "NODE" plus
// nodeIndentExtra.
void WriteAsciiElement(AsciiOutput& o, const SheetElement* e, Point origin, int32_t version, StringPool pool,
                       int32_t nodeIndentExtra, const AsciiPinTextLookup& pinTexts);
// A text's anchor, STYLE=, INVISIBLE and ROTATION=, then its quoted string
// (only the label part of a pin label). Without alwaysString the texts whose
// string the sheet keeps elsewhere (labels, NAME, a REFDES) write none.
void WriteAsciiTextParameters(AsciiOutput& o, const SheetText* t, StringPool pool, Point offset, bool alwaysString);
// The same with the pool's texts at hand: source(token) gives a token's text
// as PoolStringOf does, without its checks each time.
using AsciiPoolText = std::function<std::string_view(uint32_t token)>;
void WriteAsciiTextParameters(AsciiOutput& o, const SheetText* t, Point offset, bool alwaysString,
                              const AsciiPoolText& source);
// Moves the style most texts use (the first of equals) to the front and
// numbers the list from 0, so that its texts need not name their style.
void NumberStylesMostUsedFirst(TextStyleList list, const SheetText* firstText);
// " FACE=" and the names of the face bits joined by ",", "" for none.
std::string AsciiFaceNames(int16_t face);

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
#include <functional>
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
  void Text(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
      const size_t cr = text.find('\r', at);
      if (cr == std::string_view::npos) {
        Plain(text.substr(at));
        return;
      }
      out_.append(text.data() + at, cr - at);
      out_ += "\r\n";
      column_ = 0;
      at = cr + 1;
      Spill();
    }
  }
  void Newline() { Text("\r"); }
  // Text rendered by another Output (CR LF line ends already).
  void Append(std::string_view rendered) {
    out_ += rendered;
    size_t lineEnd = rendered.rfind('\n');
    column_ = lineEnd == std::string_view::npos ? column_ + int32_t(rendered.size())
                                                : int32_t(rendered.size() - lineEnd - 1);
  }
  void Number(int32_t n) {
    char digits[12];
    Plain(std::string_view(digits, size_t(std::to_chars(digits, digits + sizeof digits, n).ptr - digits)));
  }
  // The quoted text holds no line end (a CR is written as "~").
  void Quoted(std::string_view s, bool blankFirst = false, bool newlineAfter = false) {
    if (blankFirst) Plain(" ");
    const size_t before = out_.size();
    out_ += '"';
    for (char c : s.substr(0, kAsciiMaxQuoted)) {
      if (c == '"')
        out_ += "\"\"";
      else if (c == '\r')
        out_ += '~';
      else
        out_ += c;
    }
    out_ += '"';
    column_ += int32_t(out_.size() - before);
    Spill();
    if (newlineAfter) Newline();
  }
  void PointAt(int32_t h, int32_t v) {
    Plain(" [");
    Number(h);
    Plain(",");
    Number(v);
    Plain("]");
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
    if (column_ < column) Plain(std::string(size_t(column - column_), ' '));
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
  std::string Take() { return std::move(out_); }
  // With a sink, what is written goes to it a quarter megabyte or so at a
  // time, the output keeping only the rest, so that a sheet's text is never
  // held whole; Drain gives the rest too.
  void SetSink(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }
  void Drain() {
    if (!sink_) return;
    if (!out_.empty()) sink_(out_);
    out_.clear();
  }
  // What was written so far, and the output emptied (its room kept).
  std::string_view View() const { return out_; }
  void Clear() {
    out_.clear();
    column_ = 0;
  }
  // Room for about that many bytes, made at once.
  void Reserve(size_t bytes) { out_.reserve(bytes); }

 private:
  // Text known to hold no line end.
  void Plain(std::string_view text) {
    out_ += text;
    column_ += int32_t(text.size());
    Spill();
  }
  void Spill() {
    constexpr size_t kSinkChunk = 256 * 1024;
    if (sink_ && out_.size() >= kSinkChunk) Drain();
  }

  std::string out_;
  int32_t column_ = 0;
  int32_t indent_ = 0;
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
void WriteAsciiTextParameters(AsciiOutput& o, const SheetText* t, StringPool pool, Point offset,
                              bool alwaysString);
// Moves the style most texts use (the first of equals) to the front and
// numbers the list from 0, so that its texts need not name their style.
void NumberStylesMostUsedFirst(TextStyleList list, const SheetText* firstText);
// " FACE=" and the names of the face bits joined by ",", "" for none.
std::string AsciiFaceNames(int16_t face);

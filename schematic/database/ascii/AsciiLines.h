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
  void Text(std::string_view text) {
    for (char c : text) {
      if (c == '\r') {
        out_ += "\r\n";
        column_ = 0;
      } else {
        out_ += c;
        ++column_;
      }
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
  void Number(int32_t n) { Text(std::to_string(n)); }
  void Quoted(std::string_view s, bool blankFirst = false, bool newlineAfter = false) {
    if (blankFirst) Text(" ");
    std::string q = "\"";
    for (char c : s.substr(0, kAsciiMaxQuoted)) {
      if (c == '"')
        q += "\"\"";
      else if (c == '\r')
        q += '~';
      else
        q += c;
    }
    q += '"';
    Text(q);
    if (newlineAfter) Newline();
  }
  void PointAt(int32_t h, int32_t v) {
    Text(" [" + std::to_string(h) + "," + std::to_string(v) + "]");
  }
  void RectAt(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Text(" [" + std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) +
         "," + std::to_string(bottom) + "]");
  }
  void SetIndent(int32_t column) { indent_ = column; }
  void Indent(bool newlineFirst) {
    if (newlineFirst) Newline();
    PadTo(indent_);
  }
  void PadTo(int32_t column) {
    while (column_ < column) Text(" ");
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

 private:
  std::string out_;
  int32_t column_ = 0;
  int32_t indent_ = 0;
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

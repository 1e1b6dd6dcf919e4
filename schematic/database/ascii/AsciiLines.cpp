/*
 * Writes graphic elements, text parameters and face names as words of the ASCII form into an
 * AsciiOutput. An element gets its keyword, its points relative to the given origin and then
 * mostly just the values that differ from a default, so that short lines result. A NODE also looks
 * up its pin texts and writes them on indented lines below it, through the same code that serves
 * other texts. Style numbers come from the styles' value fields, so NumberStylesMostUsedFirst has
 * to run before any text is written.
 */
#include "schematic/database/ascii/AsciiLines.h"

#include <map>
#include <utility>

#include "schematic/database/ascii/SchematicAsciiWriter.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "schematic/database/texts/SheetTexts.h"

namespace {

// Tested before a point is written, so a line can run past this column by the length of one point.
constexpr int32_t kWrapColumn = 70;

// Element points have the origin subtracted, but the text writer adds its offset; passing the
// negated origin puts pin texts in the same coordinates.
Point Negated(Point p) { return Point{int16_t(-p.v), int16_t(-p.h)}; }

}  // namespace

namespace {

// Source(token) gives a pool token's text as PoolStringOf does.
template <typename Source>
void TextParameters(AsciiOutput& o, const SheetText* t, Point offset, bool alwaysString, Source source) {
  const int16_t kind = t->stored.textKind;
  const uint16_t flags = TextFlagsWord(t);
  // These two kinds write neither position nor style, only their string.
  if (kind != kTextSpice && kind != kTextInterface) {
    Point anchor = DefaultTextAnchor(t);
    o.PointAt(anchor.h + offset.h, anchor.v + offset.v);
    int32_t style = t->style ? t->style->value : 0;
    // Numbers in the file start at 1: a value of 2 is written as STYLE=3, and 0 is left out
    // because NewTextIn takes a missing style as 1.
    if (style != 0) o.Text(" STYLE=" + std::to_string(style + 1));
    if (flags & kTextFlagHidden) o.Text(" INVISIBLE");
    if (flags & kTextFlagRotated270) {
      o.Text(" ROTATION=VERT");
    } else {
      int32_t angle = ((flags & kTextFlagRotated90) ? 90 : 0) + ((flags & kTextFlagRotated180) ? 180 : 0);
      if (angle) o.Text(" ROTATION=" + std::to_string(angle));
    }
  }
  const bool free = (flags & kTextFlagFree) != 0;
  if (!alwaysString &&
      (kind == kTextNetLabel || kind == kTextBusLabel || kind == kTextName || (kind == kTextRefDes && !free)))
    return;
  // What GetSheetTextSource gives.
  const auto text = source((flags & kTextFlagExpanded) ? t->stored.altString : t->stored.string);
  std::string_view written = text;
  // Cuts off the attributes joined behind the name; without a separator find gives npos and the
  // whole string stays.
  if (kind > 0 && !free) written = written.substr(0, written.find(kNameSeparator));
  o.Quoted(written, true);
}

}  // namespace

void WriteAsciiTextParameters(AsciiOutput& o, const SheetText* t, StringPool pool, Point offset, bool alwaysString) {
  TextParameters(o, t, offset, alwaysString, [pool](uint32_t token) { return PoolStringOf(token, pool); });
}

void WriteAsciiTextParameters(AsciiOutput& o, const SheetText* t, Point offset, bool alwaysString,
                              const AsciiPoolText& source) {
  TextParameters(o, t, offset, alwaysString, source);
}

void WriteAsciiElement(AsciiOutput& o, const SheetElement* e, Point at, int32_t version, StringPool pool,
                       int32_t nodeIndentExtra, const AsciiPinTextLookup& pinTexts) {
  const SheetElementHead& h = e->head;
  const int16_t* data = SheetElementData(e);
  const bool filled = (h.elementFlags[0] & kElementFilled) != 0;
  auto point = [&](Point p) { o.PointAt(p.h - at.h, p.v - at.v); };
  auto rect = [&] { o.RectAt(h.points[0].h - at.h, h.points[0].v - at.v, h.points[1].h - at.h, h.points[1].v - at.v); };
  auto width = [&] {
    if (h.pen != 1) o.Text(" WIDTH=" + std::to_string(h.pen));
  };
  auto fill = [&] {
    if (filled) o.Text(" FILLED");
  };
  // An element with too few data words yields the fallback, which equals the default tested below,
  // so nothing is written for it.
  auto word = [&](int32_t i, int32_t fallback) { return h.dataWords > i ? int32_t(data[i]) : fallback; };
  switch (h.kind) {
    case kElementLine:
      o.Text("LINE");
      point(h.points[0]);
      point(h.points[1]);
      width();
      if ((h.elementFlags[1] & kElementDashed) && version >= kAsciiVersion34) o.Text(" DASHED");
      break;
    case kElementArrow: {
      o.Text("ARROW");
      point(h.points[0]);
      point(h.points[1]);
      width();
      int16_t size = 0, angle = 0;
      // NewElement asks for the same default when SIZE or ANGLE is absent, so omitting them loses
      // nothing for an equal pen.
      GetArrowHeadShape(h.pen, &size, &angle);
      if (word(0, size) != size) o.Text(" SIZE=" + std::to_string(word(0, size)));
      if (word(1, angle) != angle) o.Text(" ANGLE=" + std::to_string(word(1, angle)));
      break;
    }
    case kElementRect:
    case kElementOval:
      o.Text(h.kind == kElementRect ? "RECT" : "OVAL");
      rect();
      width();
      fill();
      break;
    case kElementRoundRect:
      o.Text("RNDRECT");
      rect();
      if (word(0, 18) != 18) o.Text(" XDIAM=" + std::to_string(word(0, 18)));
      if (word(1, 18) != 18) o.Text(" YDIAM=" + std::to_string(word(1, 18)));
      width();
      fill();
      break;
    case kElementArc:
      o.Text("ARC");
      rect();
      if (word(0, 0) != 0) o.Text(" START=" + std::to_string(word(0, 0)));
      if (word(1, 90) != 90) o.Text(" SPAN=" + std::to_string(word(1, 90)));
      width();
      fill();
      break;
    case kElementPoly: {
      o.Text("POLY");
      // Continuation lines start under the first point, just after the keyword.
      o.SetIndent(o.Column());
      // Two words make a point; the bound leaves out an odd last word, so five words give two
      // points.
      for (int32_t i = 0; i + 1 < h.dataWords; i += 2) {
        if (o.Column() >= kWrapColumn) o.Indent(true);
        point(Point{data[i], data[i + 1]});
      }
      fill();
      width();
      break;
    }
    case kElementNode: {
      o.Text("NODE");
      // Must be taken before the points move the column: NODE written from column 0 with an extra
      // of 1 indents the lines below to 5.
      o.SetIndent(o.Column() + nodeIndentExtra);
      point(h.points[0]);
      point(h.points[1]);
      // The pen is the dot plus one, so pens 2 to 10 give DOT=1 to 9; a pen of 1 means no dot, and
      // then FILLED is not written either.
      if (h.pen >= 2 && h.pen <= 10) {
        o.Text(" DOT=" + std::to_string(h.pen - 1));
        fill();
      }
      const int32_t pin = word(kNodePinNumber, 0);
      const SheetText* number = pinTexts(pin, true);
      const SheetText* label = pinTexts(pin, false);
      std::string name, attributes;
      if (label) SplitNameAtSeparator(GetSheetTextSource(label, pool), &name, &attributes);
      // The attributes travel inside the label's string, so for an older target version they are
      // dropped here and only the name is written below.
      if (version >= kAsciiVersion36 && !attributes.empty()) {
        o.Indent(true);
        o.Text("ATTRIBUTES=");
        o.Quoted(attributes);
      }
      if (number) {
        o.Indent(true);
        o.Text("PINNUMBER");
        // A nonzero indent extra also forces the string out for kinds that would otherwise omit
        // it.
        WriteAsciiTextParameters(o, number, pool, Negated(at), nodeIndentExtra != 0);
      }
      if (label && !name.empty()) {
        o.Indent(true);
        o.Text("NODELABEL");
        WriteAsciiTextParameters(o, label, pool, Negated(at), nodeIndentExtra != 0);
      }
      break;
    }
    default:
      break;
  }
  // Ends the element's last line, which for a NODE may be that of a pin text.
  o.Newline();
}

void NumberStylesMostUsedFirst(TextStyleList list, const SheetText* firstText) {
  std::map<const TextStyle*, int32_t> uses;
  // Counted a run of texts of one style at a time: they mostly come so.
  const TextStyle* last = nullptr;
  int32_t run = 0;
  for (const SheetText* t = firstText; t; t = t->next) {
    // Styles A A B A are added as runs of 2, 1 and 1, giving A 3 and B 1. The run test keeps a
    // first text with a null style from matching the initial last.
    if (run > 0 && t->style == last) {
      ++run;
      continue;
    }
    if (run > 0) uses[last] += run;
    last = t->style;
    run = 1;
  }
  // The final run has no following text to add it.
  if (run > 0) uses[last] += run;
  TextStyle* most = nullptr;
  for (void* node = FirstNode(list); node; node = NextNode(list, node)) {
    auto* style = static_cast<TextStyle*>(node);
    // Strictly greater, so the earlier style wins a tie; a style without texts counts as 0.
    if (!most || uses[style] > uses[most]) most = style;
  }
  // Pushed only after a successful removal, so the node is never linked twice.
  if (most && most != FirstNode(list) && RemoveNode(list, most, nullptr, false)) PushNode(list, most);
  NumberTextStyles(list);
}

std::string AsciiFaceNames(int16_t face) {
  static constexpr std::pair<int16_t, const char*> kFaces[] = {{kFaceBold, "BOLD"},
                                                               {kFaceItalic, "ITALIC"},
                                                               {kFaceUnderline, "UNDERLINE"},
                                                               {kFaceOutline, "OUTLINE"},
                                                               {kFaceShadow, "SHADOW"}};
  std::string faces;
  for (const auto& [bit, name] : kFaces) {
    if (!(face & bit)) continue;
    // The first name found brings the prefix and later ones a comma: bold with shadow gives "
    // FACE=BOLD,SHADOW".
    faces += faces.empty() ? " FACE=" : ",";
    faces += name;
  }
  return faces;
}

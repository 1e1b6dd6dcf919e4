// Building sheet records from the records of the ASCII reader, as the ASCII
// schematic import and the ASCII library import both do: the scale of
// "*UNITS" and the "*OFFSET", text styles, graphic elements with their pin
// numbers taken from a set, and texts placed at their anchors. A value that
// does not fit throws AsciiBuildStop with the import's error code.
//
//   class Import : public AsciiBuilding { ... };
//   SheetElement* e = NewElement(record);    // none for a POLY of fewer than two points
//   NewTextIn(kind, record.attributes, &first, &last, false, 0, styles, pool, fallback);
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "schematic/database/ascii/SchematicAsciiReader.h"
#include "schematic/database/records/SheetRecords.h"

struct AsciiBuildStop {
  int16_t code;
};

class AsciiBuilding {
 protected:
  int16_t Range(int64_t v) const;
  int16_t ScaleValue(int32_t v) const;
  Point ScalePoint(AsciiPoint p, bool withOffset, AsciiPoint extra = {}) const;
  int16_t ScalePen(int32_t w) const { return std::max<int16_t>(1, w < 0 ? 1 : ScaleValue(w)); }
  int16_t ScaleTextSize(int32_t s) const { return s < 0 ? 18 : ScaleValue(s); }

  // A style of the record's font, size and face, numbered by it (not linked).
  TextStyle* NewStyle(const AsciiRecord& r) const;
  // The element of the record; a NODE takes the lowest free pin number and
  // keeps its attributes for its label. None for a POLY of fewer than two points.
  SheetElement* NewElement(const AsciiRecord& r);
  // A text with its attributes applied, its string interned and its anchor
  // at the (scaled) point; its style by number from the list (fallback, and
  // a stop, when there is none).
  SheetText* NewTextIn(int16_t kind, const AsciiTextAttributes& a, SheetText** head, SheetText** tail, bool withOffset,
                       int16_t owner, TextStyleList styles, StringPool pool, TextStyle* fallback);

  double scale_ = 1.0;
  AsciiPoint offset_;
  bool offsetOn_ = false;
  bool windows_ = false;
  // Styles of a file without "*PLATFORM WINDOWS" take the sizes of the other
  // platform (a sheet); a library's keep theirs and only measure anew.
  bool convertOtherPlatformStyles_ = true;
  std::set<int32_t> pinNumbers_;  // NODE pin numbers taken in the decal, definitions or item
  int16_t nodePin_ = 0;           // the last NODE's pin number
  std::string nodeAttributes_;
};

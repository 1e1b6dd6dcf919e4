// What every kind of sheet text shares: the text rectangle and anchor, the
// title-block codes of free texts ("\DATS", "\DATL", "\SHT#", "\TOT#",
// "\FILE", "\PROJ"), the key fields of user attributes (PN{ 74HC00 }), the
// name separator of node labels (0x1B), the compaction of a name pool, and
// the automatic names: the next free net name and reference designator, and
// the designators of a package's sections.
//
//   std::string designator = MakeAutoSheetRefDes(sheet, "R");     // "R4"
//   std::string shown = ExpandTitleFields(sheet, "SHEET \\SHT# OF \\TOT#");
//   std::string pn = GetAttributeField("PN", attributeString);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "schematic/database/records/SheetRecords.h"

struct SheetNet;

constexpr char kNameSeparator = 0x1B;

// ---- Texts ---------------------------------------------------------------------------------

// The string of a token ("" for none, or without a pool).
std::string PoolStringOf(uint32_t token, StringPool pool);
std::string SheetTextString(const SheetText* text, StringPool pool);
// The source: altString while the text shows an expansion (0x4000), else string.
std::string GetSheetTextSource(const SheetText* text, StringPool pool);
// The characters before the first 0x1B.
int32_t SheetTextFirstLineLength(const SheetText* text, StringPool pool);
// The rectangle at (0, 0) of the text: the string's width in its style + 2
// (+ the width of "I" for italics), the style's line height; exchanged for
// 90 and 270. A node label measures its first line only.
Rect ComputeSheetTextBounds(const SheetText* text, StringPool pool);
// Sets the string and recomputes the rectangle keeping its top-left.
void SetSheetTextString(SheetText* text, StringPool pool, std::string_view string);
// A new text at the end of the sheet's texts in the sheet's current style,
// its rectangle measured for the string with its top-left at the point.
// None when memory or the name pool runs short (nothing added then).
SheetText* AddSheetText(SheetRecord* sheet, Point point, std::string_view string);
// The anchor point of the text by its rotation.
Point DefaultTextAnchor(const SheetText* text);
// Moves the text's rectangle so that its anchor lies at the point.
void ReanchorSheetText(SheetText* text, Point anchor);
// Measures the text's rectangle again from its string and style, its anchor
// where it was (a text whose font was replaced when it was read).
void RecomputeSheetTextBounds(SheetText* text, StringPool pool);

// ---- Title-block codes ----------------------------------------------------------------

// The expansion of every code of the string for the sheet (in any case, each
// occurrence), cut to 255; empty when the string holds no code.
std::string ExpandTitleFields(const SheetRecord* sheet, std::string_view string);
// A free or loose text whose string holds codes keeps its source in
// altString and shows the expansion (0x4000).
void ExpandTitleFieldText(SheetRecord* sheet, SheetText* text);
// Re-expands every text of the sheet marked 0x4000 from its source.
void RefreshTitleBlockTexts(SheetRecord* sheet);
// The same for one text of the sheet (nothing for a text not so marked).
void RefreshTitleBlockText(SheetRecord* sheet, SheetText* text);

// ---- Attribute fields -----------------------------------------------------------------

// Where the value of the field key{value} lies (start after the "{", case
// ignored); start 0 when absent or empty.
void FindAttributeField(std::string_view key, std::string_view string, int32_t* start, int32_t* length);
// The trimmed value (case kept), or "".
std::string GetAttributeField(std::string_view key, std::string_view string);
// The same for a pass that reads many keys of one string: its upper-cased
// copy (as the search makes it) is made once by the caller.
std::string GetAttributeField(std::string_view key, std::string_view string, std::string_view upperString);
// The string without the field (when present with a value).
std::string RemoveAttributeField(std::string_view key, std::string_view string);

// ---- The name separator ----------------------------------------------------------------

std::string JoinNameWithSeparator(std::string_view name, std::string_view attributes);
// name cut to 17 characters, and what follows the separator.
void SplitNameAtSeparator(std::string_view string, std::string* name, std::string* attributes);

// ---- Name pools ------------------------------------------------------------------------------

// A new pool holding only the strings in use: the texts are re-ordered by
// decreasing string length (stable) and interned longest first, then the
// components' symbol names and the nets' names and attributes. The old pool
// is freed; when the new one cannot be made nothing changes (kErrNoMemory).
OSErr CompactNamePool(StringPool* pool, SheetText** head, SheetText** tail, SheetComponent* components = nullptr,
                      SheetNet* nets = nullptr);

// ---- Automatic names -----------------------------------------------------------------------

// The prefix and the number of a designator: U12 gives U and 12, R7A R and 7.
void SplitSheetRefDesPrefix(std::string_view designator, std::string* prefix, std::string* number);
// Marks the number of the designator (cut at its first ".") in the set when
// its first prefix-length characters, upper-cased, are the (upper-case)
// prefix and the rest is a canonical decimal number from 1 on (bit n - 1;
// the set grows up to kMaxDesignatorNumber).
constexpr int32_t kMaxDesignatorNumber = 999999;
void CollectSheetDesignatorNumbers(Handle set, std::string_view prefix, std::string_view designator);
// The number such a designator gives under the prefix, or 0 when it gives none.
int32_t SheetDesignatorNumber(std::string_view prefix, std::string_view designator);
// A designator counts on a sheet when it is a REFDES text that is not free.
bool CountsAsSheetDesignator(const SheetText* text);
// The same for every REFDES text of the sheet.
void CollectSheetRefDesNumbers(Handle set, std::string_view prefix, const SheetRecord* sheet);
// Sets bit n - 1 for every net of the sheet named with its automatic prefix
// and the number n.
void CollectSheetNetNumbers(Handle set, SheetRecord* sheet);
// The prefix as given (the default prefix of the sheet or project when empty)
// followed by the lowest number that no designator with that prefix takes,
// over the sheet or, for a project sheet or none, the project.
std::string MakeAutoSheetRefDes(const SheetRecord* sheet, std::string_view prefix);
// The prefix MakeAutoSheetRefDes puts before the number: as given, else the
// project's or the sheet's default one.
std::string GivenRefDesPrefix(const SheetRecord* sheet, std::string_view prefix);
// The same for a pass that places many components on the sheet and changes
// no other designator meanwhile: the numbers of each prefix are collected at
// its first ask and kept, and each designator a placed component ends up
// with is told (Placed), so that it counts from then on. A pass that also
// takes designators away (a component's texts taken out, a designator given
// another string) tells each one that leaves (Removed): its number is free
// again once no other designator of the sheet holds it (nor, for a project
// sheet, one of the project's other sheets or packages), as a fresh
// collection would find it.
class AutoSheetRefDes {
 public:
  explicit AutoSheetRefDes(const SheetRecord* sheet) : sheet_(sheet) {}
  ~AutoSheetRefDes();
  AutoSheetRefDes(const AutoSheetRefDes&) = delete;
  AutoSheetRefDes& operator=(const AutoSheetRefDes&) = delete;
  std::string Make(std::string_view prefix);
  void Placed(std::string_view designator);
  void Removed(std::string_view designator);

 private:
  struct Numbers {
    Handle taken = 0;              // number n - 1: held by some designator
    Handle elsewhere = 0;          // held outside the sheet (the rest of the project); none off a project
    std::vector<int32_t> holders;  // by number: how many of the sheet's designators hold it
  };
  const SheetRecord* sheet_;
  std::unordered_map<std::string, Numbers> sets_;  // by upper-case prefix
};
// The net prefix followed by the lowest number no automatic net name takes,
// over the sheet and, for a project sheet, every loaded sheet of the project.
std::string MakeAutoSheetNetName(SheetRecord* sheet);
// The numbers that the automatic names of the nets of a project's other
// loaded sheets carry, gathered once for a pass that names many nets of one
// project sheet and names or frees none of another sheet (a paste naming
// the nets it brings): while one lives for the sheet, MakeAutoSheetNetName
// gives the name it would give otherwise from them and the sheet's own
// numbers, which the sheet's layout index follows through every change of
// the sheet's nets, instead of reading every net of every loaded sheet of
// the project for each name. Off a project, with none open, or while
// another one lives, it gathers nothing and every name takes its usual road.
//
//   ProjectNetNumbers numbers(sheet);  // for the pass
//   for (SheetNet* net : nets) EditSheetNetInfo(net, false);
class ProjectNetNumbers {
 public:
  explicit ProjectNetNumbers(const SheetRecord* sheet);
  ~ProjectNetNumbers();
  ProjectNetNumbers(const ProjectNetNumbers&) = delete;
  ProjectNetNumbers& operator=(const ProjectNetNumbers&) = delete;
  // True while one lives for the sheet.
  static bool HeldFor(const SheetRecord* sheet);

 private:
  const SheetRecord* sheet_ = nullptr;  // none: nothing gathered
  Handle numbers_ = 0;
};
// Every unnamed net of the sheet takes the next automatic name (as
// MakeAutoSheetNetName gives them, one after the other), its number reserved,
// and the net labels and net-symbol names that showed its empty name show the
// new one. Whatever writes a sheet out (its file, the ASCII database, the
// design database of reports and ECO files) runs this first, so that no net
// leaves the editor without a name. The sheet is marked modified when a net
// was named; the count of nets named is returned.
int32_t NameUnnamedSheetNets(SheetRecord* sheet);
// The designator of section n of a package of count sections: the package's
// designator alone below 2 sections, else designator "." letter (A for 1).
std::string SectionRefDes(std::string_view designator, int32_t sectionCount, int32_t section);

// The writer of the ASCII board database.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/ascii/AsciiFormat.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/exports/TextExport.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"

// Writes a board design as lines of keywords, numbers, points and quoted strings. ExportBoardAscii
// opens the output, binds the shared gTextExport state to it and runs WriteBoardAscii inside a
// failure frame, then commits or abandons the result. WriteBoardAscii calls the section writers in
// a fixed order, and the kAsciiRobust level adds whole sections as well as extra fields inside
// components, ties, links and nets. Components must come before nets, because writing them fills
// the map from object handle to object number that pin ties look up. The small writers return no
// status, so failure shows only at the end, through TextExportComplete or a raised code.
int16_t gAsciiDetailLevel = kAsciiMinimum;

namespace {

using ascii_format::kFaces;
using ascii_format::kMenuFields;
using ascii_format::kTextFlags;
using ascii_format::kTextTypes;

// Longest text of a text record that is written (the reader keeps 255).
constexpr int32_t kMaxWrittenString = 255;

// ---- Primitives: each item goes through the line buffer and is flushed --------------------------

void Item(std::string_view text) {
  PutTextOutput(text);
  FlushTextOutput();
}

// The trailing space separates this token from the next, so callers add none: Keyword("ROT=")
// followed by Number(90) gives "ROT= 90 ".
void Keyword(const char* keyword) {
  std::string text(keyword);
  text += ' ';
  Item(text);
}

void Number(int32_t value) {
  // The longest int32_t, -2147483648, takes 11 characters, so the conversion always fits in the 15
  // offered. The byte held back leaves room for the space appended after it.
  char buffer[16];
  auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  *result.ptr++ = ' ';
  Item(std::string_view(buffer, size_t(result.ptr - buffer)));
}

void KeyNumber(const char* keyword, int32_t value) {
  Keyword(keyword);
  Number(value);
}

void YesNo(bool value) { Item(value ? "YES " : "NO "); }

void LineEnd() { Item("\r\n"); }

void Comma() { Item(", "); }

void WritePoint(Point p) {
  // Horizontal comes first in the text. Two 11-character numbers plus the punctuation make 30
  // characters, so 48 bytes never truncate and n is the true length.
  char buffer[48];
  int n = std::snprintf(buffer, sizeof buffer, "[ %d , %d ] ", int(p.h), int(p.v));
  Item(std::string_view(buffer, size_t(n)));
}

// The top-left point (left, top), then the bottom-right point.
void WriteRect(const Rect& r) {
  // Point is initialised vertical first, while WritePoint prints horizontal first. A rectangle
  // with left 10, top 20, right 30 and bottom 40 therefore comes out as "[ 10 , 20 ] [ 30 , 40 ]
  // ".
  WritePoint(Point{r.top, r.left});
  WritePoint(Point{r.bottom, r.right});
}

// Quoted, with a backslash before every '"' and '\'.
void WriteString(const unsigned char* bytes, int32_t length) {
  // The length is given by the caller, so a zero byte does not end the text, and bytes other than
  // the two escaped ones pass through unchanged. The three characters a"b are written as "a\"b"
  // with the outer quotes added.
  std::string text;
  text.reserve(size_t(length) + 4);
  text += '"';
  for (int32_t i = 0; i < length; ++i) {
    char c = char(bytes[i]);
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  text += "\" ";
  Item(text);
}

void WritePString(const unsigned char* string) { WriteString(string + 1, string[0]); }

void WriteCString(const char* string) {
  WriteString(reinterpret_cast<const unsigned char*>(string), int32_t(std::strlen(string)));
}

// The members of a set of `members` bits (member k is bit k - 1), joined by
// ","; "0" when empty.
void WriteBoardAsciiBitList(const uint8_t* bits, int32_t members, int32_t firstBit = 0) {
  // The list is built whole and put out as one item, with no space inside it. With firstBit 0,
  // bits 0 and 4 give "1,5 "; with firstBit 1 the same text comes from bits 1 and 5.
  std::string text;
  for (int32_t k = 1; k <= members; ++k) {
    if (!BitTst(bits, firstBit + k - 1)) continue;
    if (!text.empty()) text += ',';
    text += std::to_string(k);
  }
  if (text.empty()) text = "0";
  text += ' ';
  Item(text);
}

void WriteSet32(const uint8_t* bits) { WriteBoardAsciiBitList(bits, 32); }
void WriteSet16(const uint8_t* bits) { WriteBoardAsciiBitList(bits, 16); }

void SpinCursor() {
  // The shell may leave the hook unset, in which case long loops simply run without cursor
  // feedback.
  if (gDatabaseHooks.shell.idleSpinCursor) gDatabaseHooks.shell.idleSpinCursor();
}

void WriteName(const NameEntry& entry, StringPool pool) {
  Str255 name;
  GetNameEntryPString(entry, pool, name);
  WritePString(name);
}

// ---- Sections -----------------------------------------------------------------------------------

void WriteHeader(DesignRecord* g) {
  Keyword(kAsciiHeaderKeyword);
  LineEnd();
  Keyword("*CREATED:");
  Str255 stamp;
  // An empty string is the fallback: without a time stamp hook the line still carries a quoted,
  // empty value.
  stamp[0] = 0;
  if (gDatabaseHooks.shell.formatTimeStamp) gDatabaseHooks.shell.formatTimeStamp(stamp);
  WritePString(stamp);
  LineEnd();
  KeyNumber("*DOCVERSION", g->docVersion);
  LineEnd();
  KeyNumber("*DOCSERNUM", int32_t(g->designSerial));
  LineEnd();
  // The cast keeps the low 16 bits and reads them as signed, so 0x8001 would be written as -32767.
  KeyNumber("*DOCFILEVERSION", int16_t(g->fileVersion));
  LineEnd();
}

void WriteDesignSettings(DesignRecord* g) {
  Keyword("*WINDOWFRAME");
  WriteRect(g->windowFrame);
  LineEnd();
  KeyNumber("*DEFAULTLINE", g->toolLineWidth);
  LineEnd();
  const std::pair<const char*, uint8_t> flags[] = {{"*GRIDSNAP", g->snapToGridFlag},
                                                   {"*DRAWGRID", g->gridShown},
                                                   {"*DRAWRULE", g->rulersShown},
                                                   {"*USEPLACEGRID", g->usePlaceGrid}};
  // Any non-zero byte counts as YES, so the stored flag does not have to be exactly 1.
  for (const auto& [keyword, value] : flags) {
    Keyword(keyword);
    YesNo(value != 0);
    LineEnd();
  }
  KeyNumber("*TGRIDINTERVAL", g->trackGridStep);
  LineEnd();
  KeyNumber("*PGRIDINTERVAL", g->placeGridStep);
  LineEnd();
  Keyword("*SETVECTORFONT");
  YesNo(g->vectorFont != 0);
  LineEnd();
  Keyword("*PLOTORIGINXY");
  WritePoint(g->plotOrigin);
  LineEnd();
  Keyword("*PLOTCOMPXY");
  Number(g->plotCompensation[0]);
  Number(g->plotCompensation[1]);
  LineEnd();
  Keyword("*DEFAULTVIA");
  KeyNumber("OD=", g->defaultViaOD);
  KeyNumber("ID=", g->defaultViaID);
  LineEnd();
  Keyword("*GRIDLINETYPE");
  YesNo(g->windowSettings.gridStyle != 0);
  LineEnd();
  Keyword("*CUSTOMMENU");
  LineEnd();
  // kMenuFields drives this block: each entry gives a byte offset into windowSettings, a keyword
  // and whether the line ends after it. Four bytes are copied per field, so an offset must leave
  // four bytes inside the structure. Moving members of windowSettings means updating the table.
  const auto* settings = reinterpret_cast<const uint8_t*>(&g->windowSettings);
  for (const auto& field : kMenuFields) {
    int32_t value;
    std::memcpy(&value, settings + field.offset, sizeof value);
    KeyNumber(field.keyword, value);
    if (field.lineEnd) LineEnd();
  }
  KeyNumber("*MASKGAP", g->padGap);
  LineEnd();
  const PrintSettings& print = g->printSettings;
  Keyword("*PRINTPREFS");
  KeyNumber("SCALE=", print.scale);
  KeyNumber("PRINTERTYPE=", print.printerType);
  Keyword("ORIGIN=");
  WritePoint(print.origin);
  Keyword("MIRRORH=");
  YesNo(print.mirror != 0);
  KeyNumber("PRINTMODE=", print.printMode);
  KeyNumber("SHTTYPE=", print.sheetType);
  KeyNumber("HSIZE=", print.hSize);
  KeyNumber("VSIZE=", print.vSize);
  LineEnd();
  Keyword("*PPANEORIGINXY");
  WritePoint(g->viewOrigin);
  LineEnd();
  KeyNumber("*PPANESCALE", g->viewScale);
  LineEnd();
}

void WriteLayerSettings(DesignRecord* g) {
  KeyNumber("*MINLAND=", g->minimumAnnularRing);
  LineEnd();
  Keyword("*LAYERTXTFLAGS");
  WriteSet32(g->textLayerSet);
  LineEnd();
  KeyNumber("*DEFAULTVIALAYER", g->defaultViaLayer);
  LineEnd();
  const std::pair<const char*, const uint8_t*> sets[] = {{"*LAYEROBJFLAGS", g->objectLayerSet},
                                                         {"*LAYERNETFLAGS", g->netLayerSet},
                                                         {"*LAYERVISFLAGS", g->visibleLayers},
                                                         {"*LAYERVIS2FLAGS", g->visibleLayers2}};
  for (const auto& [keyword, bits] : sets) {
    Keyword(keyword);
    WriteSet32(bits);
    LineEnd();
  }
  KeyNumber("*DRAWLAYERSMODE", g->drawLayersMode);
  LineEnd();
  // The flag and the three datum points share one line; the line end comes only after the third
  // point.
  Keyword("DRAWDATUMXY:");
  YesNo(g->datumsShown != 0);
  const char* datums[] = {"DATUM1XY:", "DATUM2XY:", "DATUM3XY:"};
  for (int i = 0; i < 3; ++i) {
    Keyword(datums[i]);
    WritePoint(g->datums[i]);
  }
  LineEnd();
}

template <typename T>
T ValueAt(const uint8_t* block, int32_t offset) {
  // Copying the bytes avoids a misaligned read, as the block is a plain byte array and 32-bit
  // values sit at offsets such as 2 and 14.
  T value;
  std::memcpy(&value, block + offset, sizeof value);
  return value;
}

// The statistics and source block, for information only (readers drop it).
void WriteStatistics(DesignRecord* g) {
  const uint8_t* s1 = g->statistics1;
  const uint8_t* s2 = g->statistics2;
  Keyword("*STATS");
  LineEnd();
  // These values carry no keywords, so a value is known only by its place in the sequence. Adding,
  // dropping or reordering a line shifts the meaning of those after it.
  auto line = [](int32_t value) {
    Number(value);
    LineEnd();
  };
  line(ValueAt<int16_t>(s1, 0));
  line(ValueAt<int32_t>(s1, 2));
  WriteSet16(s1 + 6);
  LineEnd();
  for (int32_t at : {8, 10, 12}) line(ValueAt<int16_t>(s1, at));
  line(ValueAt<int32_t>(s1, 14));
  line(ValueAt<int16_t>(s1, 18));
  line(ValueAt<int16_t>(s1, 20));
  // Covers thirteen 16-bit values at offsets 8, 10 and so on up to 32; the two single bytes that
  // follow sit at 34 and 35.
  for (int32_t k = 0; k < 13; ++k) line(ValueAt<int16_t>(s2, 8 + 2 * k));
  line(s2[34]);
  line(s2[35]);
  Rect bounds;
  std::memcpy(&bounds, s2 + 42, sizeof bounds);
  WriteRect(bounds);
  LineEnd();
  // The source document's name: a length-prefixed string in the block's last 22 bytes.
  int32_t length = std::min<int32_t>(s2[50], 21);
  // The length was limited to 21 because one of the 22 bytes is the length itself. A stored length
  // of 40 writes 21 characters instead of reading past the block.
  WriteString(s2 + 51, length);
  LineEnd();
}

void WriteTools(const char* keyword, const LayerSet6* tools, const NameEntry* names, StringPool pool) {
  Keyword(keyword);
  LineEnd();
  LineEnd();
  for (int16_t n = 1; n <= kToolsOffered; ++n) {
    // In these sets layer k is held at bit k, not k - 1, which is why the list below is written
    // with a first bit of 1. Bits 3 and 4 therefore give "3,4".
    const LayerSet6& set = tools[n - 1];
    Item(ToolIsSelected(set) ? "ON " : "OFF ");
    Number(n);
    WriteName(names[n - 1], pool);
    // An empty tool is written "0" so that a reader clears it rather than
    // keeping what its new design had.
    WriteBoardAsciiBitList(set.bits, kDataLayerCount, 1);
    LineEnd();
  }
}

// Shared by via stacks and components, so a change to the fields or their order here alters both
// sections.
void WriteElementFields(const DesignElement& e) {
  KeyNumber("PARAM1=", e.param[0]);
  KeyNumber("PARAM2=", e.param[1]);
  KeyNumber("PARAM3=", e.param[2]);
  KeyNumber("PARAM4=", e.param[3]);
  KeyNumber("PININDEX=", e.pinIndex);
  Keyword("FLAGS=");
  WriteSet16(e.flags);
  KeyNumber("TYPEINDEX=", e.kind);
  KeyNumber("LAYER=", e.layer);
  Keyword("XYPT=");
  WritePoint(e.point);
  Keyword("BOUNDS=");
  WriteRect(e.bounds);
  // An element without a net gets neither of these fields. The tie number is written only together
  // with a net, since it has no use alone.
  if (e.net > 0) {
    KeyNumber("PINNETREF=", e.net);
    KeyNumber("PINWIREINDEX=", e.tie);
  }
}

void WriteViaStacks(DesignRecord* g) {
  Keyword("*VIASTACKS");
  // A zero marker means no stack data: the keyword then stands alone on its line.
  if (g->viaStackMarker != 0) {
    Number(g->viaStackMarker);
    KeyNumber("STACKSINUSE", g->viaStackCount);
    LineEnd();
    // The loop bound is held between 0 and kViaStackCount, so a negative or oversized stored count
    // cannot index outside the stack arrays.
    int16_t count = std::clamp<int16_t>(g->viaStackCount, 0, kViaStackCount);
    for (int16_t i = 1; i <= count; ++i) {
      KeyNumber("VIASTACKDEF", i);
      WriteRect(g->viaStackRects[i - 1]);
      LineEnd();
      for (int16_t j = 1; j <= kDataLayerCount; ++j) {
        const DesignElement& e = g->viaStacks[i - 1][j - 1];
        // Layers without an element are skipped. The layer number at the start of each line keeps
        // the gaps clear, so layers 1 and 4 can follow one another directly.
        if (e.kind == kNoElementKind) continue;
        Number(j);
        WriteElementFields(e);
        LineEnd();
      }
    }
  } else {
    LineEnd();
  }
}

void WriteLayerLabels(DesignRecord* g) {
  Keyword("*LAYERLABELS");
  LineEnd();
  for (int16_t n = 1; n <= kDataLayerCount; ++n) {
    Number(n);
    WriteName(g->dataLayerNames[n - 1], g->labelPool);
    LineEnd();
  }
}

void WriteRouteLayers(DesignRecord* g) {
  Keyword("*ROUTELAYERS");
  bool any = false;
  // Layer n is bit n - 1 in this set, unlike the tool sets, where it is bit n.
  for (int16_t n = 1; n <= kDataLayerCount; ++n)
    if (BitTst(g->allowedTraceLayers, n - 1)) {
      Number(n);
      any = true;
    }
  // The reader wants at least one number; 0 names no layer.
  if (!any) Number(0);
  LineEnd();
}

void WriteDefaultLayers(DesignRecord* g) {
  const std::pair<const char*, int16_t> numbers[] = {
      {"DFLTDRILLLYR", g->defaultDrillLayer},       {"DFLTOUTLINELYR", g->defaultOutlineLayer},
      {"DFLTPWRMASKLYR", g->defaultPowerMaskLayer}, {"DFLTSLDRMASKLYR", g->defaultSolderMaskLayer},
      {"MODEDRILLSYMB", g->drillSymbolMode},        {"SIZELIMTDRILLSYM", g->drillSymbolSizeLimit}};
  for (const auto& [keyword, value] : numbers) {
    KeyNumber(keyword, value);
    LineEnd();
  }
  const std::pair<const char*, uint8_t> flags[] = {{"HIDETHERMALRATS", g->hideThermalRats},
                                                   {"SHOWPRNTDIALOGS", g->showPrintDialogs},
                                                   {"SHOWPLOTDIALOGS", g->showPlotDialogs},
                                                   {"SINGLETEXTPASSPLT", g->singleTextPassPlot}};
  for (const auto& [keyword, value] : flags) {
    Keyword(keyword);
    YesNo(value != 0);
    LineEnd();
  }
}

void WriteColourPreferences(DesignRecord* g) {
  const LayerDisplaySettings& d = g->layerDisplayTable;
  Keyword("*COLORPREFS");
  LineEnd();
  KeyNumber("DRAWMODE=", d.displayMode);
  LineEnd();
  KeyNumber("GRIDCOLOR=", d.gridColour);
  LineEnd();
  KeyNumber("CLRBACKGRND=", d.colourBackground);
  LineEnd();
  KeyNumber("BWBACKGRND=", d.bwBackground);
  LineEnd();
  // The second value indexes the modes array of each layer's entry, and only entries 0 and 2 are
  // written. The entries themselves are indexed by the layer number directly, while the layer
  // names elsewhere use n - 1.
  const std::pair<const char*, int> modes[] = {{"*BWMODE", 0}, {"*COLORMODE", 2}};
  for (const auto& [keyword, mode] : modes) {
    Keyword(keyword);
    LineEnd();
    for (int16_t n = 1; n <= kDataLayerCount; ++n) {
      const LayerDrawStyle& style = d.entries[n].modes[mode];
      Number(n);
      KeyNumber("LAYERCOLOR=", style.colour);
      KeyNumber("LAYERBKCOLOR=", style.backColour);
      KeyNumber("PATID=", style.patternId);
      KeyNumber("PATTERN=", style.pattern);
      // The comma separates layers, so the last one has none.
      if (n < kDataLayerCount) Comma();
      LineEnd();
    }
  }
}

// The raw bytes of the label pool's strings. A failed write is the caller's
// to tell.
bool WriteLabelBuffer(DesignRecord* g) {
  // Stays 0 for a missing pool or one that fails its check, and the section then holds a zero
  // count and an empty line. PoolUsed includes the header, so a pool using the header plus 120
  // bytes is written with a count of 120.
  int32_t used = 0;
  if (g->labelPool && CheckStringPool(g->labelPool) == noErr) used = PoolUsed(g->labelPool) - kStringPoolHeaderSize;
  KeyNumber("*LABELBUF", std::max(0, used));
  LineEnd();
  // The bytes go out without quotes or escapes and may hold any value, so the count on the line
  // before is what marks where they end.
  if (used > 0 && WriteTextOutputBytes(HandleData(g->labelPool) + kStringPoolHeaderSize, used) != noErr) return false;
  LineEnd();
  return true;
}

// ---- Components ---------------------------------------------------------------------------------

// The first pin-number text (flag bit 1 set) and pin-label text (clear) of
// each object number and pin index.
struct PinTexts {
  // The pointers are borrowed from the design's text list, so the tables are valid only while that
  // list and its records stay in place.
  std::map<std::pair<int32_t, int32_t>, const TextRecord*> numbers, labels;

  explicit PinTexts(DesignRecord* g) {
    for (const TextRecord* t = g->textListHead; t; t = t->next) {
      // A negative pin node is a text type code rather than a pin index, so such texts belong to
      // no pin.
      if (t->stored.pinNode < 0) continue;
      auto key = std::make_pair(int32_t(t->stored.objectIndex), int32_t(t->stored.pinNode));
      auto& table = TextFlag(t, kTextNodeAttrib) ? numbers : labels;
      // emplace leaves an existing entry alone, which is what makes the earliest text in list
      // order win when two share a key.
      table.emplace(key, t);
    }
  }
  void Write(const char* keyword, const std::map<std::pair<int32_t, int32_t>, const TextRecord*>& table, int32_t object,
             int32_t pin, StringPool pool) const {
    Keyword(keyword);
    Str255 text;
    // A pin without a matching text still gets its keyword, followed by an empty quoted string.
    text[0] = 0;
    auto it = table.find({object, pin});
    if (it != table.end()) GetTextString(it->second, pool, text);
    WritePString(text);
  }
};

// The pairs of the object's master-reference record, when the design's table
// holds one; then the line end (an empty line without a record).
void WriteMasterReferencePairs(DesignRecord* g, int32_t serialIndex) {
  ElementArray table = g->masterReferenceTable;
  // Slots count from 1, so an index of 0 or less means the object has no record.
  const void* slot = (table && serialIndex >= 1) ? ElementPointer(table, serialIndex) : nullptr;
  if (slot && !IsElementFree(table, serialIndex)) {
    MasterReference record;
    std::memcpy(&record, slot, sizeof record);
    Handle data = MasterReferencePairData(table);
    int64_t size = IsValidHandle(data) ? GetHandleSize(data) : 0;
    // The sum is done in 64 bits and cut to the size of the pair data, so a record that claims too
    // much cannot cause a read past the end. With offset 16, length 24 and a size of 32, end is 32
    // and the count is (32 - 16) / 8 = 2. A partial pair at the end is dropped.
    int64_t end = std::min<int64_t>(int64_t(record.offset) + record.length, size);
    int32_t count = end > int64_t(record.offset) ? int32_t((end - record.offset) / 8) : 0;
    KeyNumber("QTYSERNUMS=", count);
    for (int32_t q = 0; q < count; ++q) {
      uint32_t pair[2];
      std::memcpy(pair, HandleData(data) + record.offset + 8 * q, sizeof pair);
      // The number restarts at 1 for each object. A first pair of 5 and 9 reads "ECOSNREC= 1 , 5 ,
      // 9 ".
      KeyNumber("ECOSNREC=", q + 1);
      Comma();
      Number(int32_t(pair[0]));
      Comma();
      Number(int32_t(pair[1]));
    }
  }
  LineEnd();
}

void WriteComponent(DesignRecord* g, Handle object, int32_t k, bool robust, const PinTexts& pins) {
  DesignObject o;
  // Works on a copy, so no pointer into the handle is kept across the output calls. ForEachObject
  // has already checked that the block holds at least kObjectSize bytes.
  std::memcpy(&o, HandleData(object), sizeof o);
  StringPool pool = g->labelPool;
  // This is the object's place in the list, counted from 1. Texts and pin ties refer to the object
  // by the separate number written under OBJINDX=.
  KeyNumber("*COMP", k);
  LineEnd();
  KeyNumber("ABSINDX", int32_t(o.absoluteIndex));
  if (robust) {
    KeyNumber("CLIPREF", o.clipReference);
    KeyNumber("TMPINDX", o.tempIndex);
  }
  KeyNumber("QTYELMNTS=", o.elementCount);
  LineEnd();
  KeyNumber("OBJINDX=", o.number);
  LineEnd();
  if (robust) {
    KeyNumber("OBJGRPINDX", o.group);
    LineEnd();
  }
  Keyword("OBJFLAGS=");
  WriteSet16(o.flags);
  LineEnd();
  Keyword("OBJBOUNDS");
  WriteRect(o.bounds);
  LineEnd();
  Keyword("OBJLYRFLAGS=");
  WriteSet32(o.layers);
  LineEnd();
  KeyNumber("OBJSERNUMINDX=", o.serialIndex);
  LineEnd();
  if (robust) {
    KeyNumber("OBJCLASID=", o.classId);
    LineEnd();
  }
  Keyword("OBJDATUM=");
  WritePoint(o.datum);
  LineEnd();
  const std::pair<const char*, NameEntry> names[] = {
      {"OBJNAME=", o.name}, {"OBJREFDES=", o.refDes}, {"OBJFTPRNT=", o.footprint}};
  for (const auto& [keyword, entry] : names) {
    Keyword(keyword);
    WriteName(entry, pool);
    LineEnd();
  }
  WriteMasterReferencePairs(g, o.serialIndex);
  // Limited by both the stored count and what the block can hold: 10 declared elements in a block
  // with room for 8 give 8 lines. An invalid handle gives none.
  int32_t count = 0;
  if (IsValidHandle(o.elements) && o.elementCount > 0)
    count = std::min<int32_t>(o.elementCount, GetHandleSize(o.elements) / kElementSize);
  for (int32_t i = 0; i < count; ++i) {
    DesignElement e;
    std::memcpy(&e, HandleData(o.elements) + i * kElementSize, sizeof e);
    Keyword("EDEF:");
    WriteElementFields(e);
    // Lookups use the object's number and the element's pin index, so elements that share a pin
    // index repeat the same two texts.
    pins.Write("PINNUM=", pins.numbers, o.number, e.pinIndex, pool);
    pins.Write("PINLABEL=", pins.labels, o.number, e.pinIndex, pool);
    LineEnd();
  }
}

// Folds equal styles together, puts the most used first and numbers them; a
// text's style number is its style's. False when the design has no styles.
bool PrepareTextStyles(DesignRecord* g) {
  TextStyleList list = g->textStyles;
  if (!list || NodeCount(list) == 0) return false;
  // This changes the design itself, not just the output. Merging comes first so that uses of equal
  // styles are counted on the one that remains, and numbering comes last because it relies on the
  // order the counts produce.
  MergeTextStyles(list, g->textListHead);
  CountTextStyleUse(list, g->textListHead);
  NumberTextStyles(list);
  // Keyed by style address, so it can be filled only after the merge has settled which styles
  // remain in the list and the numbering has set their values.
  std::unordered_map<const TextStyle*, int32_t> numbers;
  for (void* node = FirstNode(list); node; node = NextNode(list, node))
    numbers[static_cast<TextStyle*>(node)] = static_cast<TextStyle*>(node)->value;
  for (TextRecord* t = g->textListHead; t; t = t->next) {
    auto it = numbers.find(t->style);
    t->stored.styleNumber = uint32_t(it != numbers.end() ? it->second : 0);
  }
  return true;
}

void WriteTextStyles(DesignRecord* g) {
  TextStyleList list = g->textStyles;
  for (void* node = FirstNode(list); node; node = NextNode(list, node)) {
    auto* style = static_cast<TextStyle*>(node);
    Keyword("TEXTSTYLE=");
    LineEnd();
    Number(style->value + 1);
    char font[256];
    GetTextStyleFontName(style, font);
    WriteCString(font);
    Number(style->size);
    // The faces follow the order of the kFaces table, joined by commas into one word. A style with
    // no listed face writes nothing here.
    std::string faces;
    for (const auto& face : kFaces)
      if (style->face & face.face) {
        if (!faces.empty()) faces += ',';
        faces += face.keyword;
      }
    if (!faces.empty()) Keyword(faces.c_str());
    LineEnd();
  }
}

void WriteText(DesignRecord* g, const TextRecord* t, bool numbered) {
  const StoredTextRecord& s = t->stored;
  Keyword("*TEXTREC");
  LineEnd();
  Str255 string;
  GetTextString(t, g->labelPool, string);
  // A length byte cannot exceed 255, so the limit has an effect only if kMaxWrittenString is
  // lowered.
  WriteString(string + 1, std::min<int32_t>(string[0], kMaxWrittenString));
  LineEnd();
  Keyword("TEXTBOUNDS");
  WriteRect(s.bounds);
  // The sign of pinNode decides its meaning: zero and up is a pin index, below zero a type code
  // looked up in kTextTypes. A code that is not in the table leaves TEXTTYPE without a word after
  // it.
  if (s.pinNode >= 0) {
    KeyNumber("TEXTPINNODE", s.pinNode);
  } else {
    Keyword("TEXTTYPE");
    for (const auto& type : kTextTypes)
      if (type.node == s.pinNode) Keyword(type.keyword);
  }
  Keyword("TEXTFLAGS");
  for (const auto& flag : kTextFlags) {
    // Rotation is not a flag but is written in the middle of them, just before the place of
    // kTextSelected2. It depends on that entry being in kTextFlags: without it, no ROT= would be
    // written. A rotation of 0 is left out.
    if (flag.bit == kTextSelected2) {
      int16_t rotation = TextRotation(t);
      if (rotation) KeyNumber("ROT=", rotation);
    }
    if (TextFlag(t, flag.bit)) Keyword(flag.keyword);
  }
  if (s.objectIndex > 0) KeyNumber("TEXTOBJINDEX", s.objectIndex);
  KeyNumber("TEXTLAYER", s.layer);
  KeyNumber("TEXTVCTRLINEW", s.vectorLineWidth);
  if (numbered && s.styleNumber != 0) KeyNumber("TEXTSTYLEREF", int32_t(s.styleNumber));
  LineEnd();
}

void ReportDetachedTrack(Point point) {
  Str255 where;
  FormatBoardPoint(point, where);
  std::string message = "Detached track at  " + PStrToString(where) + " . \r\nPlease note it and repair.";
  ReportOrLogMessageC(message.c_str());
}

void WriteTie(int32_t slot, const TieRecord& tie, bool robust,
              const std::unordered_map<Handle, int16_t>& objectNumbers) {
  // The number is the tie's slot in its net's table, not a running count, so unused slots leave
  // gaps.
  KeyNumber("*CONN", slot);
  LineEnd();
  bool pin = tie.kind == kTiePin;
  Keyword(pin ? "PINCONN" : "VIACONN");
  KeyNumber("VSTACKREF=", tie.viaStack);
  KeyNumber("VIAREF=", int32_t(tie.ownIndex));
  Keyword("VIAXYPT=");
  WritePoint(tie.point);
  if (robust) {
    KeyNumber("CONNCNT", tie.connectionCount);
    KeyNumber("TMPREF", int32_t(tie.tempReference));
  }
  if (pin) {
    // Three outcomes are possible. An object met while writing components with a positive number
    // gets its reference; one with a number of 0 or less is passed over silently; a handle that
    // was never met is reported as a detached track. In each case the rest of the tie is still
    // written.
    auto it = objectNumbers.find(Handle(tie.object));
    int16_t number = it != objectNumbers.end() ? it->second : 0;
    if (number > 0) {
      KeyNumber("OBJINDXREF=", number);
      if (int32_t(tie.element) > 0) KeyNumber("ELMTREF=", int32_t(tie.element));
    } else if (it == objectNumbers.end()) {
      ReportDetachedTrack(tie.point);
    }
  }
  Keyword("THERMTABS=");
  WriteSet16(tie.thermalTabs);
  LineEnd();
  Keyword("VIAFLAGS=");
  WriteSet32(tie.viaFlags);
  LineEnd();
}

void WriteLink(const LinkRecord& link, bool robust) {
  Keyword("*WIRE");
  KeyNumber("VS:", int32_t(link.startTie));
  LineEnd();
  KeyNumber("VE:", int32_t(link.endTie));
  Keyword("ENDPT");
  WritePoint(link.endPoint);
  KeyNumber("W:", link.end.width);
  KeyNumber("L:", link.end.layer);
  KeyNumber("F:", link.end.flags);
  LineEnd();
  if (robust) {
    KeyNumber("LSANGLE=", link.startAngle);
    LineEnd();
    KeyNumber("LEANGLE=", link.endAngle);
    LineEnd();
  }
  KeyNumber("LNKINDEX", int32_t(link.ownIndex));
  LineEnd();
  KeyNumber("QTYOFPTS=", link.cornerCount);
  LineEnd();
  Keyword("LNKSPT");
  WritePoint(link.startPoint);
  KeyNumber("W:", link.start.width);
  KeyNumber("L:", link.start.layer);
  if (robust) {
    KeyNumber("F:", link.start.flags);
    LineEnd();
    Keyword("LNKBNDS");
    WriteRect(link.bounds);
    LineEnd();
    KeyNumber("LNKTMPREF", int32_t(link.tempReference));
    LineEnd();
  }
  int32_t count = 0;
  // The corner count obeys the same double limit as a component's elements: the stored number and
  // the room in the block.
  if (IsValidHandle(link.corners) && link.cornerCount > 0)
    count = std::min<int32_t>(link.cornerCount, GetHandleSize(link.corners) / kCornerSize);
  if (count == 0) return;
  Keyword("*PTS");
  // Corners record only what changes, starting from the values of the link's end that were written
  // above. With an end width of 10 and corner widths 10, 12 and 12, "W: 12 " appears once, before
  // the second point. The assignments inside the KeyNumber calls carry the new value forward, so
  // dropping one would repeat the field at later corners.
  TrackEnd running = link.end;
  for (int32_t i = 0; i < count; ++i) {
    TrackCorner c;
    std::memcpy(&c, HandleData(link.corners) + i * kCornerSize, sizeof c);
    if (i > 0) Comma();
    if (c.track.layer != running.layer) KeyNumber("L:", running.layer = c.track.layer);
    if (c.track.width != running.width) KeyNumber("W:", running.width = c.track.width);
    if (c.track.flags != running.flags) KeyNumber("F:", running.flags = c.track.flags);
    WritePoint(c.point);
  }
  LineEnd();
}

void WriteNets(DesignRecord* g, bool robust, const std::unordered_map<Handle, int16_t>& objectNumbers) {
  // A design without a net store gets no net lines, and the file goes straight on to its end mark.
  if (!g->netStore) return;
  int32_t k = 0;
  int32_t slot = 0;
  void* record = nullptr;
  while (NextUsedElement(g->netStore, &slot, &record)) {
    NetRecord net;
    std::memcpy(&net, record, sizeof net);
    SpinCursor();
    // Nets are counted consecutively from 1 whatever their slot; the net's own stored index
    // follows separately under NETINDX=.
    KeyNumber("*NET", ++k);
    KeyNumber("ABSINDX", int32_t(net.absoluteIndex));
    LineEnd();
    Keyword("NETNAME=");
    WriteString(net.name + 1, NetNameLength(&net));
    LineEnd();
    Keyword("NETLAYERS=");
    WriteSet32(net.layers);
    LineEnd();
    if (robust) {
      Keyword("NETFLAGS=");
      WriteSet16(net.flags);
      LineEnd();
      Keyword("NETBOUNDS");
      WriteRect(net.bounds);
      LineEnd();
      KeyNumber("NETPRIORITY=", net.priority);
      LineEnd();
    }
    KeyNumber("NETINDX=", int32_t(net.ownIndex));
    LineEnd();
    int32_t t = 0;
    void* tp = nullptr;
    // Ties come before links, which name their two ends by tie number. A net without a tie table
    // is skipped here, as is one without links below.
    while (net.ties && NextUsedElement(net.ties, &t, &tp)) {
      TieRecord tie;
      std::memcpy(&tie, tp, sizeof tie);
      WriteTie(t, tie, robust, objectNumbers);
    }
    // Runs once per net, after the ties, which are the only part of this loop that can report a
    // detached track.
    if (gDatabaseHooks.shell.resetReportOrLog) gDatabaseHooks.shell.resetReportOrLog();
    int32_t l = 0;
    void* lp = nullptr;
    while (net.links && NextUsedElement(net.links, &l, &lp)) {
      LinkRecord link;
      std::memcpy(&link, lp, sizeof link);
      SpinCursor();
      WriteLink(link, robust);
    }
  }
}

// Objects in list order; a list that runs into itself ends where it repeats.
template <typename Visit>
void ForEachObject(DesignRecord* g, Visit visit) {
  std::unordered_map<Handle, bool> seen;
  // The walk also stops at an invalid handle or a block too small for an object. A list A, B, C
  // that leads back to B visits A, B and C once each. The next handle is read after the visit, so
  // the visitor must leave the object in place.
  for (Handle h = g->objectListHead; IsValidHandle(h) && GetHandleSize(h) >= kObjectSize;) {
    if (!seen.emplace(h, true).second) break;
    visit(h);
    h = HandleAs<DesignObject>(h)->next;
  }
}

void ShowErrorCode(OSErr code) {
  if (gDatabaseHooks.shell.showErrorCodeAlert) gDatabaseHooks.shell.showErrorCodeAlert(code);
}

}  // namespace

bool WriteBoardAscii(DesignRecord* g, int16_t level) {
  if (!g) return false;
  bool robust = level == kAsciiRobust;
  bool ok = true;
  WriteHeader(g);
  if (robust) {
    WriteDesignSettings(g);
    WriteLayerSettings(g);
    WriteStatistics(g);
  }
  KeyNumber("*INDEXSERNUM", int32_t(g->masterReferenceSerial));
  LineEnd();
  WriteTools("*FABTOOLS", g->fabTools, g->fabToolNames, g->labelPool);
  WriteTools("*CHKTOOLS", g->checkTools, g->checkToolNames, g->labelPool);
  Keyword("*LAYERATTRIB");
  for (int16_t n = 0; n < kDataLayerCount; ++n) Number(g->layerAttributes[n]);
  LineEnd();
  WriteViaStacks(g);
  WriteLayerLabels(g);
  WriteRouteLayers(g);
  if (robust) {
    WriteDefaultLayers(g);
    WriteColourPreferences(g);
    // A failure here does not stop the export; it is remembered and makes the final result false.
    if (!WriteLabelBuffer(g)) ok = false;
  }

  // Must run before the styles and texts are written, since both use the values it assigns. False
  // means there are no styles, so the style section and the references to it are left out.
  bool numbered = PrepareTextStyles(g);
  std::unordered_map<Handle, int16_t> objectNumbers;
  {
    // Built once for all objects, so each pin costs a map lookup rather than a walk through the
    // whole text list. The block frees the tables as soon as the components are done.
    PinTexts pins(g);
    int32_t k = 0;
    ForEachObject(g, [&](Handle object) {
      // WriteNets needs this entry to turn a tie's object handle into a number, and treats a
      // handle missing from the map as detached.
      objectNumbers[object] = HandleAs<DesignObject>(object)->number;
      SpinCursor();
      WriteComponent(g, object, ++k, robust, pins);
    });
  }
  if (numbered) WriteTextStyles(g);
  for (const TextRecord* t = g->textListHead; t; t = t->next) {
    SpinCursor();
    WriteText(g, t, numbered);
  }
  WriteNets(g, robust, objectNumbers);
  Keyword("*END");
  LineEnd();
  // Comes before the completeness test, so that the answer covers the finished output.
  FinishTextExport();
  return ok && TextExportComplete();
}

OSErr ExportBoardAscii(DesignRecord* design, const FSSpec* spec, int16_t level) {
  if (!design || !spec) return kErrInvalidParameter;
  // The export-name buffer holds the file's name (continuation files of the
  // text exports are made beside it).
  Str255 name;
  PStrCopy(name, spec->name);
  if (name[0] > kExportNameMax) {
    // Only the name kept in gTextExport is shortened; the output itself is still opened from the
    // unchanged spec. Any answer but the first button ends the export before a file has been
    // touched.
    name[0] = kExportNameMax;
    std::string question = "The number of characters has been reduced to * " + PStrToString(name) +
                           " * for this operation. Do you wish to continue?";
    if (ConfirmAlertText(question, "YES", "NO") != 1) return kErrCancelled;
  }
  // The extra byte is the length byte at the front. The limit applied above keeps the copy within
  // kExportNameMax characters.
  std::memcpy(gTextExport.exportName, name, size_t(name[0]) + 1);

  SafeWrite output;
  OSErr err = BeginSafeWrite(spec, &output);
  if (err) {
    // The alert is shown here and the caller gets kErrCancelled, as with the later failures, so
    // the caller has no need to report the error again.
    ShowErrorCode(err);
    return kErrCancelled;
  }
  int16_t file = output.refNum;
  BeginTextExport(file, GetVolumeFreeBytes(spec));
  bool complete = false;
  // A failure raised while writing comes back as a code, and complete then keeps its initial
  // false.
  OSErr raised = ArmFailureFrame([&] { complete = WriteBoardAscii(design, level); });
  // A raised failure skips the finishing call inside WriteBoardAscii, so it is made here for both
  // paths, ahead of the commit or abandon.
  FinishTextExport();
  // The shared export state must not keep a file number that is about to be given up.
  gTextExport.file = 0;
  if (complete && !raised) {
    // Reached only when everything was written and nothing was raised, so partial output is never
    // committed.
    err = CommitSafeWrite(&output);
  } else {
    AbandonSafeWrite(&output);
  }
  if (err || !complete || raised) {
    // Exactly one message is shown. At this point err can come only from the commit, as a failed
    // start has already returned. Next comes a raised code other than kErrCancelled, and what
    // remains gets the general text about incomplete output.
    if (err)
      ShowErrorCode(err);
    else if (raised && raised != kErrCancelled)
      ShowErrorCode(raised);
    else
      ShowErrorAlertText(kAsciiOutputIncomplete);
    return kErrCancelled;
  }
  return noErr;
}

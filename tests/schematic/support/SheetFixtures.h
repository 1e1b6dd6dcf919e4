// Sheets built in code for the schematic database tests, a walk over a sheet
// file's bytes that knows the layout on its own (where each record lies), the
// other-byte-order twin of a file made from that walk, and a text dump of a
// sheet's records for comparing two sheets.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/records/SheetRecords.h"

namespace sheet_fixture {

// The small sheet: component 1 ("RES") with a LINE and a NODE (pin 1, bit
// index 40), its REFDES text "R1"; net "NET1" with a pin node of component 1
// and a junction, a wire from the pin to the junction with one vertex and a
// bus-entry wire from the junction to bus "BUS:1" (one segment, number 1);
// a package ("RES\tR1", one section filled by component 1) whose hidden
// name 1 is the package name "GND".
struct SmallSheet {
  SheetRecord* sheet = nullptr;
  SheetComponent* component = nullptr;
  SheetNet* net = nullptr;
  SheetNetNode* pin = nullptr;
  SheetNetNode* junction = nullptr;
  SheetWire* pinWire = nullptr;
  SheetWire* busWire = nullptr;
  Handle bus = 0;
  SheetText* refDes = nullptr;
};
SmallSheet BuildSmallSheet();

// A sheet of `components` components (a rectangle and two pins each, and a
// reference designator text) whose neighbours are joined by nets running
// through junctions, until `wireSegments` wire segments are spent.
SheetRecord* BuildLargeSheet(int32_t components, int32_t wireSegments);

// Adds `gates` packaged gates (class 7, symbol "7400", components 1 on in
// rows of 200) two to a package, the packages "7400\tU1\tDIP" on, each
// hiding the name "GND" (added to the sheet's names); each gate with the
// hidden designator of its section ("U1.A", "U1.B"). The gates of the first
// selectedPackages packages are selected. With a prefix each package hides
// besides a name of its own, the prefix and 1 on (index 2 on).
void AddPackagedGates(SheetRecord* sheet, int32_t gates, int32_t selectedPackages, const char* ownNames = nullptr);
// Appends the text to every package name of the sheet (pins, "\t7\t14", make
// the names connections an ASCII database writes).
void AppendToPackageNames(SheetRecord* sheet, const std::string& tail);

// Adds `parts` plain parts (symbol "RES", components 1 on in rows of 200),
// each with its designator "R1", "R2", ...; the first `selected` selected.
void AddDesignatedParts(SheetRecord* sheet, int32_t parts, int32_t selected);

// Adds `parts` wired parts (symbol "QUAD", components 1 on in rows of 200,
// 32 apart, the rows 50 apart), each with four pins, two on each side (pin
// 1 upper left, 2 lower left, 3 upper right, 4 lower right), and its
// designator "U1", "U2", ...; the first `selected` selected. The parts run
// in groups of ten along a row, as a drawn sheet repeats a stage: each part
// of a group is wired to the next from its upper right pin by a net named
// automatically (N1, N2, ...), the first and second, fifth and sixth, ninth
// and tenth from their lower pins by a net of a given name (D1, D2, ...),
// each of these wires with a label of its net's name; and the first part's
// lower left pin goes down to a GND net symbol (one more component, its id
// after the parts'), which names that net. The sheet's automatic net prefix
// is "N", with the numbers taken; they start at firstNumber (a sheet of a
// project carries numbers after its other sheets').
void AddWiredNamedParts(SheetRecord* sheet, int32_t parts, int32_t selected, int32_t firstNumber = 1);

// Adds `parts` one-pin parts (symbol "PART", components 1 on, each with its
// designator "R1", "R2", ...) hanging in pairs from the junctions of bars:
// a bar is a net of its own, named automatically (N1, N2, ...; the sheet's
// prefix "N"), 200 junctions 16 points apart along a row joined by straight
// wires, and each junction has a short wire up to the pin of a part above
// it and one down to the pin of a part below it (junction j of bar b holds
// components 1 + 400b + 2j and the one after). The bars lie 50 points
// apart. The parts at the first `blockJunctions` junctions of the first
// `blockBars` bars are selected, a block such as a band selects.
void AddPartsOnBars(SheetRecord* sheet, int32_t parts, int32_t blockBars, int32_t blockJunctions);

// Adds `parts` one-pin parts (symbol "PART", components 1, 3, 5, ... in rows
// of 200), each pin wired straight down to a GND net symbol of its own
// (components 2, 4, 6, ...), a net each; every step-th part, the first
// among them, selected.
void AddGroundedParts(SheetRecord* sheet, int32_t parts, int32_t step);

// Building blocks of the sheets above: a component with its id and symbol
// name at a position (no elements), a node of the net (a pin node when pinOf
// is given), and a wire from node a (slot sa) to node b (slot sb, or an open
// end when b is none).
SheetComponent* AddComponent(SheetRecord* sheet, int16_t id, Point at, const char* symbol);
SheetNetNode* AddNode(SheetNet* net, Point at, SheetComponent* pinOf);
SheetWire* AddWire(SheetRecord* sheet, SheetNetNode* a, uint8_t sa, SheetNetNode* b, uint8_t sb, Point start, Point end,
                   int16_t number);
// Each pin of the component wired, in a net of its own, to an open end 30
// points away in its direction; the wires numbered from *number on.
void WireEachPinToAnOpenEnd(SheetRecord* sheet, SheetComponent* c, int16_t* number);

// Adds a text of the kind with the string to the sheet, in the sheet's first
// style (interned from the program's default).
SheetText* AddText(SheetRecord* sheet, int16_t kind, const char* string, int16_t owner);
uint32_t Intern(SheetRecord* sheet, const char* text);

// Where the records of a sheet file lie, by name ("component0",
// "component0.element1", "text0", "net0", "net0.node1", "net0.wire0",
// "net0.wire0.vertices", "bus0", "bus0.segments", "bus0.members",
// "package0", "package0.section0", "packageName0", "pool", "styles",
// "directory", "stored", "pageSetup", "printRecord"), found from the file's own
// directory, counts and lengths as the format lays them out.
struct FileMap {
  std::map<std::string, int32_t> at;
  int32_t Of(const std::string& name) const;
};
FileMap MapSheetFile(const std::string& bytes);

// The file in the other byte order: every record converted by its layout,
// flag bytes and strings left alone, the tag's byte-order word 0.
std::string TwinOf(const std::string& bytes);

// The id of the first component (Transparent ones left out) whose body, grown
// by margin on every side, a segment of the path runs through; 0 for none.
// With margin 0 a segment that only touches a body's edge (a pin's end
// segment) does not count; with 1 it does.
int32_t ComponentCrossedByPath(const SheetRecord* sheet, const Point* path, int32_t count, int16_t margin);

// Every record of the sheet as text, one line each (styles by font, size and
// face; tokens as their strings).
std::string DescribeSheet(SheetRecord* sheet);

// Little-endian fields of a byte string.
uint32_t Long(const std::string& bytes, int32_t at);
uint16_t Word(const std::string& bytes, int32_t at);
void PutLong(std::string* bytes, int32_t at, uint32_t value);
void PutWord(std::string* bytes, int32_t at, uint16_t value);

// "same" or where two byte strings first differ, with the bytes there.
std::string FirstDifference(const std::string& a, const std::string& b);

// Reads bytes as a sheet file (from memory); the code, and the sheet on success.
OSErr ReadSheetBytes(const std::string& bytes, SheetRecord** sheet);
// Writes a sheet through the counting and real passes and the page setup into memory.
std::string WriteSheetBytes(SheetRecord* sheet);

// The text of an ASCII sheet of one-pin parts (P1, P2, ..., pin "1") and one
// net GND of that many combs, as a ground net of a large sheet is written:
// comb c is a row of junctions 20 apart along v = 100 + 60 c, each with a
// part's pin 30 below it, wired down to the pin and along the row to the
// next; the junctions first, then each comb's wires. The combs do not touch,
// so the net is read as one net per comb.
std::string CombNetAscii(int32_t combs, int32_t teeth);

// The text of an ASCII sheet as other writers make them: that many four-pin
// parts without pin-number texts (every wire end names a pin ""), 200 to a
// row 100 apart, their pins' connection points on one vertical line and each
// pin reaching 10 to the right: pin 1 wired to pin 2 (net A<n>), the wire
// leaving each level with it across the pin's far end, and pin 4 of every
// fifth part to a junction 60 right of the part, the junctions chained 70
// below the row. Without rail each row's junctions are a global net of their
// own (G<row>); with rail they are all one net GND (a junction per five
// parts), each row's first junction wired straight down to the next row's.
std::string QuadPartsAscii(int32_t parts, bool rail);

// ---- Symbols and libraries ------------------------------------------------------------------

// A symbol built in code: a rectangle from (0, 0) to (40, 30) and a line
// below it, `pins` NODE elements along the left edge (pin n at (10n, 0),
// running left to (10n, -10)) each with a pin-number text "n", a REFDES
// placeholder "\LU" and a free text "NOTE", in a style list holding the
// program's default style (also the symbol's default style).
LibrarySymbolRecord BuildTestSymbol(const char* name, int32_t pins, uint32_t classId);
// A library file at the path holding symbols of those names (BuildTestSymbol
// with one pin, class 3), left closed. False when it could not be written.
bool WriteTestLibrary(const std::string& path, std::initializer_list<const char*> names);
bool WriteTestLibrary(const std::string& path, const std::vector<std::string>& names);
// The names of the library file's directory entries, in order, as the file
// holds them now; one "(unreadable: <code>)" when it does not read.
std::vector<std::string> LibraryEntryNames(const std::string& path);
// Every record of the symbol as text (elements as bytes, texts with their
// strings and style numbers, the styles by font, size and face).
std::string DescribeSymbol(const LibrarySymbolRecord& symbol);
// The library file in the other byte order: header, entries and every
// symbol block converted by the layout (the blocks' little-endian flags cleared).
std::string LibraryTwinOf(const std::string& bytes);

}  // namespace sheet_fixture

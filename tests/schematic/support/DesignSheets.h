// Sheets for the design database tests, built in code as a person would draw
// them: parts with pins along their left edge and a designator, nets through
// those pins, component texts, pin texts, and packages with default
// connections.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "kit/EcoContext.h"
#include "platform/core/Files.h"
#include "schematic/database/records/SheetRecords.h"

namespace design_test {

struct DesignSheet {
  DesignSheet();
  // A part with a NODE per pin number (pin k of the list at v + 10k), and a
  // REFDES text unless the designator is empty.
  SheetComponent* Part(const char* refDes, const char* symbol, std::initializer_list<int16_t> pins);
  // The same at a place of the caller's (the parts above stand one under the other).
  SheetComponent* PartAt(Point at, const char* refDes, const char* symbol, std::initializer_list<int16_t> pins);
  // A net through one to three pins {component, pin number}, drawn with
  // wires (an open end, a wire with two corners, or three wires from a
  // junction); global: one or two pins and a net symbol, joined at a junction.
  SheetNet* Net(const char* name, std::initializer_list<std::pair<SheetComponent*, int16_t>> pins, bool global = false);
  // The same down a column of the caller's.
  SheetNet* NetAt(int16_t column, const char* name, std::initializer_list<std::pair<SheetComponent*, int16_t>> pins,
                  bool global);
  SheetText* Text(SheetComponent* component, int16_t kind, const char* string, uint16_t flags);
  // The net's name label on its first wire.
  SheetText* Label(SheetNet* net);
  // A pin-number text (numberText) or a pin-label text of the pin.
  SheetText* PinText(SheetComponent* component, int16_t pin, const char* string, bool numberText);
  // A package of the sections (each marked packaged) with the package-name
  // entries as its default connections.
  Handle Package(const char* fields, std::initializer_list<SheetComponent*> sections,
                 std::initializer_list<const char*> names);
  // The connection point of a pin of the part.
  static Point PinPoint(const SheetComponent* component, int16_t pin);
  void Dispose();

  SheetRecord* sheet = nullptr;
  int16_t nextId = 1;
  int16_t nextWire = 1;
};

// How a grown sheet's nets and pins are drawn.
struct PairedShape {
  // 0: every global net has a name of its own on its sheet. Else the global
  // nets take this many names in turn ("G0", "G1", ...), so that a sheet of
  // more than 10 x globalNames parts holds unconnected nets of one name: the
  // ASCII import joins each with the first of its name and splits it off
  // again under an automatic name.
  int32_t globalNames = 0;
  // The first wire of every net carries the net's name label.
  bool labels = false;
  // Every pin has a pin-number text (four texts more a part: only for a
  // sheet of less than 10,000 parts, as a sheet file counts its texts in 16
  // bits), so that the ASCII form names the pins by them.
  bool pinTexts = false;
  // Each pair of parts is the two sections of a package ("LM358", its
  // designator the pair's first part's), the parts' designators ending ".A"
  // and ".B".
  bool packaged = false;
};
// The global nets of a sheet joined and split again on import, labelled: 100
// names, so that a sheet of 5,000 parts splits 400 nets off, one of 20,000
// parts 1,900.
inline constexpr PairedShape kRejoinedShape{100, true, false};

// Sheet s (from 1) of a design grown to a size: four-pin parts (designator
// "U" numbered on from the sheet before, footprint "SH{SO8}"; two texts a
// part, as a sheet file counts its texts in 16 bits) in pairs down columns
// of 250; pins 1 and 2 of each pair joined by
// 2-pin nets, and on every fifth pair pin 3 by a global net named by the
// pair's place on its sheet ("G0", "G1", ...), so that the same pair of
// every sheet joins one net. The caller owns the sheet.
SheetRecord* BuildPairedSheet(int32_t s, int32_t components, const PairedShape& shape = {});

// A sheet of buses, as a processor's data and address lines are drawn: parts
// of four pins ("U1" on, footprint "SH{SO8}", two texts a part) in groups of
// kBusGroupParts down columns; each group has a data bus "DATA<g>" of 32
// members ("DATA<g>_D0" .. "DATA<g>_D31") and an address bus "ADDR<g>" of 16
// ("ADDR<g>_A0" .. "ADDR<g>_A15"), g from 0. Each bus has two segments,
// vertical bars beside the group's upper and lower half, each labelled with
// the bus's name; in each half pins 1 to 3 of the parts in turn reach the
// data bar (the first 32 pins) and then the address bar through bus entries
// (a wire from the pin with one corner and a slanted end on the bar, labelled
// with its net's name), so that every member net is one pin on each segment,
// its two pieces held together by the bus; pin 4 is left open. components is
// rounded down to whole groups; up to 10,880 (a sheet numbers its wires in
// 16 bits). The caller owns the sheet.
inline constexpr int32_t kBusGroupParts = 32;
SheetRecord* BuildBusSheet(int32_t components);

// A sheet of two resistors with footprints ("SH{RC0805}") on one net, as the
// ECO exchange accepts it, saved as the file; false when it could not be.
bool SaveTwoResistorSheet(const FSSpec& file, const char* first, const char* second, const char* net);
// A sheet of two resistors (footprints "SH{RC0805}") with their first pins on
// one net, local or joined to the other sheets by a connector symbol (global).
// Its drawing number is fixed: a second set of sheets of the same parts
// carries the same instance keys.
bool SaveSpanningSheet(const FSSpec& file, uint32_t drawingNumber, const char* first, const char* second,
                       const char* net, bool global);

// What ends net NET1 of a link sheet (SaveLinkSheet) besides its part's pin.
enum class LinkShape { kNeither, kBusMember, kAtConnector, kBoth };

// A sheet whose part (designator given, pin 1 at (110, 300)) starts net NET1:
// a wire left to an open end at (110, 200) (kNeither); a wire left and down
// onto bus DATA, a bar at v = 150 (kBusMember); a wire left to the pin of an
// off-page connector at (110, 150) (kAtConnector); or a junction at
// (110, 200) with the connector to its left and the bus below it (kBoth).
// linked: the net carries the link to the other sheets (a connector placed
// links its net; a sheet written elsewhere may hold the flag on any net).
// False when it could not be saved.
bool SaveLinkSheet(const FSSpec& file, uint32_t drawingNumber, const char* refDes, LinkShape shape, bool linked);

// The connections of an ECO component in connection order: " NET:PIN" each,
// with "*" after a default connection of its package.
std::string EcoConnectionsText(const EcoContext& state, uint16_t component);

// Every component of an ECO state with its connections, sorted:
// "R1 IN:1 IN:2".
std::vector<std::string> EcoStateParts(const EcoContext& state);

}  // namespace design_test

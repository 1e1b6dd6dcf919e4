// The wires a Cut parts from copper it leaves in the sheet (a pin of a part
// left behind, a junction of its net), and their way back: the scrap keeps
// each such wire with its end there open and noted (a tether), the junctions
// they leave stay, fixed, for them to come back to, and a paste that puts
// the scrap back where it was joins each there again, so that Cut then Paste
// gives the drawing and the net list back as they were. Pasted anywhere else
// such a wire would end in free space where it was joined: it is left out,
// and the person told. Once no paste back can come (the clipboard takes
// something else), the junctions kept for it are freed and tidied as any
// other; once the cut's sheet closes, its wires are left out of any paste.
//
//   std::vector<ScrapTether> tethers;
//   TetherWiresLeavingTheCut(net, nodeTaken, &designators, &tethers);  // each net of the cut's copy
//   KeepScrapTethers(std::move(tethers), origin, sheet);  // the scrap is the copy
//   FixJunctionsForPasteBack(sheet);                      // before the selection goes
//   ...
//   const PastedTethers byWire = TethersByPastedWire(wireOf);   // the paste renumbered
//   ReturnPinStubsToTheirJunctions(pasted, byWire);              // before it lands
//   PlanTetheredWires(sheet, pasted, origin, byWire, &plans);    // before it is linked
//   SettleTetheredWires(sheet, plans, &designators, &leftOut);   // once it is in
//   ...
//   ReleaseScrapTethers();  // the clipboard takes something else
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Types.h"
#include "schematic/database/records/SheetRecords.h"

// A wire end a Cut parted from copper that stays in the sheet.
struct ScrapTether {
  int16_t wire = 0;         // the scrap wire's number
  Point at{};               // where it was joined, in the sheet
  Point scrapAt{};          // the open end in the scrap
  bool wasEnd = false;      // the open end was the wire's end (the scrap's wire is turned round)
  uint8_t slot = 0;         // the end's slot (a pin's direction) as it was
  int16_t part = 0;         // the id of the part whose pin it was joined at; 0: a junction
  bool fixedByCut = false;  // the cut kept that junction, fixed, for the wire to come back to
  std::string joinedTo;     // "U1 pin 1", "a junction": for telling a wire left out
};

// The designators of a sheet's parts and the numbers their pins show, for
// telling of wires that end at their pins: read in one walk of the sheet's
// texts the first time one is asked for and kept (a pass that tells of many
// wires reads the texts once, not once for each wire). The sheet's
// designators and pin numbers must not change meanwhile; other texts may
// come and go.
class SheetPartDesignators {
 public:
  explicit SheetPartDesignators(const SheetRecord* sheet) : sheet_(sheet) {}
  // The part's designator ("" without one).
  const std::string& Of(const SheetComponent* part);
  // The number the part's pin of that number shows: its pin-number text, or
  // the number itself when it has none (or a blank one).
  std::string PinOf(const SheetComponent* part, int16_t pin);

 private:
  void Read();
  const SheetRecord* sheet_;
  bool read_ = false;
  std::unordered_map<int32_t, std::string> byId_;
  std::unordered_map<uint32_t, std::string> pins_;  // by part id and pin number
};

// What a node of the sheet is, for telling of a wire that ends there: "U1
// pin 3" (the number the pin shows), or "a junction".
std::string DescribeNode(const SheetNetNode* node, SheetPartDesignators* designators);

// A net of a Cut's copy of the sheet (designators: the copy's), as the
// copy is pruned: the wires of the net that join what the cut takes
// (nodeTaken) to copper it leaves are noted in tethers and their ends there
// made open (the open end is each one's start).
void TetherWiresLeavingTheCut(SheetNet* net, const std::function<bool(const SheetNetNode*)>& nodeTaken,
                              SheetPartDesignators* designators, std::vector<ScrapTether>* tethers);

// The tethers of the scrap the Cut made from the sheet, its contents
// relative to origin; the numbers of their wires are returned. Released
// with the scrap.
std::set<int32_t> KeepScrapTethers(std::vector<ScrapTether> tethers, Point origin, SheetRecord* sheet);
// No paste back can come any more (the clipboard takes something else): the
// junctions the cut's sheet holds fixed are freed and their nets tidied
// (a junction left with two wires becomes their corner, one with a wire its
// open end; the sheet is marked changed when one was), and the tethers
// forgotten.
void ReleaseScrapTethers();
// The tethers forgotten and nothing of their sheet changed: it closes, or
// the program ends.
void DropScrapTethers();
// The sheet the tethers came from closes: no paste back can come (another
// sheet may be opened where it was); pasted anywhere, their wires are left
// out.
void ForgetScrapTethersOf(const SheetRecord* sheet);
bool ScrapHasTethers();
// Whether the scrap's tethers came from the sheet: pasted there, they can
// come back joined.
bool ScrapTethersCameFrom(const SheetRecord* sheet);
// The junctions the scrap's wires were cut from fixed, so that the deletion
// of the selection and the tidies after it keep them for the paste back (a
// junction left with two wires would turn into a corner, which a paste would
// have to split; with wires that end open alone besides, its net would go
// for want of a pin). Before the selection goes.
void FixJunctionsForPasteBack(SheetRecord* sheet);
// Every junction the sheet holds fixed freed and its net tidied, when no
// paste back can need one (as a Cut or Copy begins there; a sheet saved with
// such a junction and opened again keeps it until then). True when one was
// (the sheet is then marked changed, its undo gone).
bool FreeJunctionsHeldFixed(SheetRecord* sheet);
// Whether the junction of the sheet is one a wire of the scrap, cut from
// there, joins again when the scrap is pasted back: the tidy of the sheet's
// nets that exports and reports run first keeps it (as
// gSchematicDatabaseHooks.keepsFixedJunction), so that they change nothing
// a paste back needs.
bool KeepsJunctionForPasteBack(const SheetRecord* sheet, const SheetNetNode* node);
// The origin at which a paste puts the tether's wire back where it was.
Point PasteBackOrigin(const ScrapTether& tether);
// The junction of the sheet where the tether's wire was joined (none for a
// pin's, or when none is there now).
SheetNetNode* TetherJunction(const SheetRecord* sheet, const ScrapTether& tether);

// The tethers by the numbers the paste gave their wires (wireOf: the
// scrap's numbers to the paste's).
using PastedTethers = std::unordered_map<int32_t, const ScrapTether*>;
PastedTethers TethersByPastedWire(const std::map<int32_t, int32_t>& wireOf);

// The tethered wires of the paste (renumbered, before it lands) that joined
// a junction on their own pin's point, a net symbol's pin that took a second
// wire there: the scrap's tidy made each a stub of the symbol, open some
// points out; it is the point again where the junction was, so that put
// back it lies as it lay (pasted elsewhere it is left out).
void ReturnPinStubsToTheirJunctions(SheetRecord* pasted, const PastedTethers& byWire);

// What becomes of a wire a cut parted from the sheet's copper, pasted.
struct TetherPlan {
  SheetWire* wire;  // in the paste
  const ScrapTether* tether;
  SheetNetNode* junction;  // the sheet's junction it joins once the paste is in; none: joined already
  bool leftOut;            // not where it was joined: left out
};

// The tethered wires of the paste (renumbered, at the origin), before it is
// linked into the sheet: each whose open end lands, in the sheet the cut came
// from, on the point where it was joined is joined there again: to the pin
// of the part it was joined to, free, by a node made in the paste now (a
// paste that runs short of memory is taken back whole); to the junction the
// cut left there once the paste is in (which needs nothing made). Each other
// is planned to be left out (it would end in free space where it was
// joined). False when memory ran short.
bool PlanTetheredWires(SheetRecord* sheet, SheetRecord* pasted, Point origin, const PastedTethers& byWire,
                       std::vector<TetherPlan>* plans);
// The plans carried out once the paste is in the sheet (nothing is made):
// each wire planned to join a junction of the sheet is seated there and its
// net joins the junction's; each planned to be left out goes, described in
// leftOut; then each net touched is tidied once.
void SettleTetheredWires(SheetRecord* sheet, const std::vector<TetherPlan>& plans, SheetPartDesignators* designators,
                         std::vector<std::string>* leftOut);

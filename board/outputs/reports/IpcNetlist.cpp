/*
 * Writes a board's nets as fixed-column IPC-D-356A test records. WriteIPC356Netlist walks the nets
 * and, within each, the ties: a pin tie is resolved to its pad by PinRecord, and a flagged via
 * takes its hole from its via stack. Both end in FormatIpcRecord, which lays the values out in one
 * blank-filled line. Pin names are indexed once before the walk, so the design's text list must
 * stay unchanged until it ends.
 */
#include "board/outputs/reports/IpcNetlist.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/outputs/reports/DrillReports.h"
#include "board/outputs/reports/ReportFormats.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"

namespace {

constexpr int32_t kIpcRecordLength = 80;

// Puts text into the record from column first (1-based).
void Place(std::string* record, int column, const std::string& text) {
  // Replaces as many characters as it inserts, so later columns do not shift. Callers cut their
  // text to the field width first; a longer one would overwrite the next field.
  record->replace(size_t(column - 1), text.size(), text);
}

// A coordinate field: the sign and five digits, then the "0" that makes the
// value read in ten-thousandths of an inch.
std::string Coordinate(int32_t value) {
  // One mil is ten ten-thousandths, hence the added "0": 1250 mils becomes "+012500". A negative
  // value brings its own minus sign from to_string.
  std::string digits = std::to_string(value);
  ZeroPadNumber(5, &digits);
  return (value >= 0 ? "+" : "") + digits + "0";
}

std::string NetName(const NetRecord& net) {
  return std::string(reinterpret_cast<const char*>(net.name + 1), size_t(NetNameLength(&net)));
}

// The size test matters because PinRecord copies a whole DesignObject out of the block.
bool IsObjectHandle(Handle object) { return object && IsValidHandle(object) && GetHandleSize(object) >= kObjectSize; }

// The pin-name texts of the design by object and pin index, the first of
// each pair winning, read once for the whole net list.
class PinNames {
 public:
  explicit PinNames(const DesignRecord* design) : design_(design) {
    // The map keeps pointers into the text list, and emplace ignores a key it already holds, which
    // is how the first text of a pair wins.
    for (const TextRecord* t = design->textListHead; t; t = t->next)
      if (t->stored.pinNode >= 0 && TextFlag(t, kTextNodeAttrib))
        names_.emplace(Key(t->stored.objectIndex, t->stored.pinNode), t);
  }
  std::string Name(int32_t pinIndex, int16_t object) const {
    auto it = names_.find(Key(object, pinIndex));
    // A pin without a name text still gets a visible mark in the pin column.
    if (it == names_.end()) return "??MP";
    Str255 text;
    text[0] = 0;
    GetTextString(it->second, design_->labelPool, text);
    return PStrToString(text);
  }

 private:
  // The object fills the upper 32 bits and the pin the lower: object 3, pin 7 gives
  // 0x0000000300000007. Casting through uint32_t keeps a negative number from spreading its sign
  // bits into the other half.
  static uint64_t Key(int32_t object, int32_t pin) { return (uint64_t(uint32_t(object)) << 32) | uint32_t(pin); }
  const DesignRecord* design_;
  std::unordered_map<uint64_t, const TextRecord*> names_;
};

std::string ReferenceName(const DesignRecord* design, const DesignObject& o) {
  Str255 text;
  text[0] = 0;
  if (design->labelPool) GetNameEntryPString(o.refDes, design->labelPool, text);
  return PStrToString(text);
}

// The mils of a point from the board datum, Y upwards.
int32_t TestX(const DesignRecord* design, Point p) { return int32_t(p.h) - PlotReferencePoint(design).h; }
// The operands are swapped compared with TestX because v grows downwards: datum 2000 and point
// 1500 give +500.
int32_t TestY(const DesignRecord* design, Point p) { return PlotReferencePoint(design).v - int32_t(p.v); }

// The record of a pin tie: its pad among the object's pads, searched from the
// last element (the element the tie names, or else the first whose point is
// the tie's).
std::string PinRecord(const DesignRecord* design, const std::string& netName, const TieRecord& tie, Handle object,
                      const PinNames& names) {
  DesignObject o;
  std::memcpy(&o, HandleData(object), sizeof o);
  // Read in place: nothing here moves the object's block.
  const DesignElement* elements = nullptr;
  const size_t count = ObjectElementCount(object, &elements);
  // These values stand when no pad matches, so such a tie still gets a "327" record, with the name
  // of pin index 0 and access 00.
  int32_t pinIndex = 0, hole = 0;
  int16_t access = 0;
  // Runs from count - 1 down to 0, so where several pads share the tie's point the last one in the
  // list is taken.
  for (size_t k = count; k-- > 0;) {
    const DesignElement& e = elements[k];
    if (!IsElementLayered(e.kind)) continue;
    // Tie element numbers start at 1, so element 5 is index 4; zero or less means the tie names no
    // element and its point decides.
    bool match = int32_t(tie.element) <= 0 ? e.point.h == tie.point.h && e.point.v == tie.point.v
                                           : int32_t(tie.element) == int32_t(k + 1);
    if (!match) continue;
    pinIndex = e.pinIndex;
    hole = e.param[1];
    access = PadAccessCode(design, e);
    break;
  }
  std::string pin = pinIndex < 0 ? "PinNum?" : names.Name(pinIndex, o.number);
  // A hole value of 1 counts as no hole: 2 is the smallest that gives "317" and a drill field, the
  // same limit PadAccessCode uses.
  return FormatIpcRecord(hole < 2 ? "327" : "317", netName, ReferenceName(design, o), pin, hole > 1, hole, true,
                         access != kIpcNoAccess, access, TestX(design, tie.point), TestY(design, tie.point));
}

// The hole of a via: the drill of its stack's data-layer-2 pad.
int32_t ViaHole(const DesignRecord* design, const TieRecord& tie) {
  int32_t stack = tie.viaStack;
  // A stack number out of range gives hole 0, which leaves the drill field of the via's record
  // blank.
  if (stack < 0 || stack >= kViaStackCount) return 0;
  return design->viaStacks[stack][1].param[1];
}

}  // namespace

std::string FormatIpcRecord(const char* code, const std::string& netName, const std::string& reference,
                            const std::string& pinName, bool drilled, int32_t hole, bool plated, bool hasAccess,
                            int16_t access, int32_t x, int32_t y) {
  // Starting from blanks means that a field which is skipped below reads as empty.
  std::string record(kIpcRecordLength, ' ');
  Place(&record, 1, code);
  Place(&record, 4, netName.substr(0, 14));
  Place(&record, 21, reference.substr(0, 6));
  // The dash needs both names; a via has the reference "VIA" but no pin name, so column 27 stays
  // blank.
  if (!reference.empty() && !pinName.empty()) Place(&record, 27, "-");
  if (!reference.empty()) Place(&record, 28, pinName.substr(0, 4));
  if (drilled) {
    // The hole is in mils, so a "0" is added as for coordinates: a plated hole of 35 becomes
    // "D0350P" in columns 33 to 38.
    std::string size = std::to_string(hole);
    ZeroPadNumber(3, &size);
    Place(&record, 33, "D" + size.substr(0, 3) + "0" + (plated ? "P" : "U"));
  }
  if (hasAccess) {
    std::string code2 = std::to_string(access);
    ZeroPadNumber(2, &code2);
    Place(&record, 39, "A" + code2.substr(0, 2));
  }
  Place(&record, 42, "X" + Coordinate(x));
  Place(&record, 50, "Y" + Coordinate(y));
  return record;
}

int16_t PadAccessCode(const DesignRecord* design, const DesignElement& pad) {
  // A drilled pad can be reached from both sides, so its layer is not looked at.
  if (pad.param[1] >= 2) return 0;
  // Layers count from 1 and the attribute array from 0; a layer outside the data layers takes
  // attribute 0 and so ends as kIpcNoAccess.
  int16_t attribute = pad.layer >= 1 && pad.layer <= kDataLayerCount ? design->layerAttributes[pad.layer - 1] : 0;
  return attribute == 4 ? 1 : attribute == 21 ? 32 : kIpcNoAccess;
}

bool WriteIPC356Netlist(DesignRecord* design) {
  const std::string E = AskTargetLineEnd();
  ReportOutput out;
  Str255 stamp;
  stamp[0] = 0;
  if (gDatabaseHooks.shell.formatTimeStamp) gDatabaseHooks.shell.formatTimeStamp(stamp);
  // The first byte of the name is its length, capped here so that a bad value cannot read beyond
  // the array.
  std::string name(reinterpret_cast<const char*>(design->name + 1),
                   std::min<size_t>(design->name[0], sizeof design->name - 1));
  WriteReportText("C  " + E + "C  " + E, E, &out);
  WriteReportText("C  Date: " + PStrToString(stamp) + E + "C  " + E, E, &out);
  WriteReportText("P  JOB   " + name + E, E, &out);
  WriteReportText("P  UNITS CUST 0" + E, E, &out);
  WriteReportText("P  VER   IPC-D-356A" + E, E, &out);
  WriteReportText("P  IMAGE PRIMARY" + E + "C  " + E, E, &out);

  const PinNames names(design);
  int32_t netIndex = 0;
  void* p = nullptr;
  // NextUsedElement moves netIndex on from its starting 0 and sets p, so the loop passes over
  // unused slots.
  while (design->netStore && !gPlotOutputFailed && NextUsedElement(design->netStore, &netIndex, &p)) {
    NetRecord net;
    // The record is copied out, so the inner loop does not depend on p staying valid while lines
    // are written.
    std::memcpy(&net, p, sizeof net);
    IdleSpinCursor();
    const std::string netName = NetName(net);
    int32_t tieIndex = 0;
    void* tp = nullptr;
    while (net.ties && !gPlotOutputFailed && NextUsedElement(net.ties, &tieIndex, &tp)) {
      TieRecord tie;
      std::memcpy(&tie, tp, sizeof tie);
      IdleSpinCursor();
      if (tie.kind == kTiePin) {
        Handle object = Handle(tie.object);
        // A tie whose object handle is no longer usable is passed over without a record.
        if (IsObjectHandle(object)) WriteReportText(PinRecord(design, netName, tie, object, names) + E, E, &out);
      } else if (BitTst(tie.viaFlags, 7)) {
        // Only vias with bit 7 of their flags set get here. Access 0 marks them as reachable from
        // both sides.
        int32_t hole = ViaHole(design, tie);
        WriteReportText(FormatIpcRecord("317", netName, "VIA", "", hole > 1, hole, true, true, 0,
                                        TestX(design, tie.point), TestY(design, tie.point)) +
                            E,
                        E, &out);
      }
    }
    CheckReportAbort();  // Escape ends the list after this net
  }
  // Outside the loop, so the end record is still written after an abort or for a design without
  // nets.
  WriteReportText("999", E, &out);
  return true;
}

// The schematic editor's wire tools as a person uses them, in whole runs of
// the program: a click that ends a wire on a pin already wired ends it there
// (the next click starts a wire of its own, the nets stay apart), a pin that
// holds a wire starts another and takes a net name, and the pins of the
// shipped example's library are wired where their free ends are drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetTidy.h"
#include "tests/programs/ExampleLibrary.h"
#include "tests/schematic/editor/editing/NetInvariants.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/support/ScriptedRun.h"

namespace {

using testing_platform::ScratchFolder;

// A pin of a part: its connection point (the free end) and the side its body
// lies on (+1: the body 10 points right of it, -1: left; or, with body 0,
// below: 10 points below it, above: -1).
struct WiringPin {
  Point at;
  int16_t body;
  int16_t below = 0;
};

// A part of pins numbered from 1, with a designator.
SheetComponent* AddWiringPart(SheetRecord* sheet, int16_t id, const char* designator,
                              const std::vector<WiringPin>& pins) {
  SheetComponent* c = sheet_fixture::AddComponent(sheet, id, pins.begin()->at, "PART");
  Rect bounds = kEmptySheetRect;
  int16_t number = 1;
  for (const WiringPin& pin : pins) {
    const Point body{int16_t(pin.at.v + pin.below * 10), int16_t(pin.at.h + pin.body * 10)};
    AppendSheetElement(NewNodeElement(pin.at, body, 1, number, 0, 1, int16_t(number - 1), false), &c->firstElement,
                       &c->lastElement);
    bounds = Rect{std::min({bounds.top, int16_t(pin.at.v - 5), body.v}), std::min({bounds.left, pin.at.h, body.h}),
                  std::max({bounds.bottom, int16_t(pin.at.v + 5), body.v}), std::max({bounds.right, pin.at.h, body.h})};
    ++number;
  }
  SetSheetComponentBounds(c, bounds);
  sheet_fixture::AddText(sheet, kTextRefDes, designator, id);
  return c;
}

void SaveWiringSheet(const ScratchFolder& scratch, SheetRecord* sheet, const char* name) {
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  EXPECT_TRUE(SafeSaveSchematic(sheet, &spec, false));
  DisposeSheetRecord(sheet);
}

SheetRecord* NewWiringSheet() {
  SheetRecord* sheet = NewSheetRecord();
  StringToPStr("N:", sheet->stored.netNamePrefix);
  return sheet;
}

// A sheet of three parts, nothing wired: A with pin 1 at (v 100, h 200); B
// with pins 1 and 2 at (200, 400) and (260, 400); C with pins 1 and 2 at
// (340, 200) and (400, 400).
void WriteThreePartSheet(const ScratchFolder& scratch, const char* name) {
  SheetRecord* sheet = NewWiringSheet();
  AddWiringPart(sheet, 1, "A", {{Point{100, 200}, -1}});
  AddWiringPart(sheet, 2, "B", {{Point{200, 400}, 1}, {Point{260, 400}, 1}});
  AddWiringPart(sheet, 3, "C", {{Point{340, 200}, -1}, {Point{400, 400}, 1}});
  SaveWiringSheet(scratch, sheet, name);
}

// Each net of the saved sheet as its name and its pins ("N:1 A:1 B:2"),
// sorted; the sheet's nets must hold together.
std::vector<std::string> SavedNetPins(const ScratchFolder& scratch, const char* name) {
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  SheetRecord* sheet = nullptr;
  if (OpenSchematicFile(&spec, 0, &sheet) != noErr) return {"unreadable"};
  std::vector<std::string> nets;
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    Str255 netName;
    GetSheetNetName(net, sheet->namePool, netName);
    std::vector<std::string> pins;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (!IsPinNode(node) || !node->component) continue;
      Point at = node->stored.position;
      int16_t direction = 0;
      const SheetElement* pin = FindPinNearComponent(sheet, node->component, &at, true, &direction);
      pins.push_back(GetSheetComponentRefDes(node->component, sheet, false) + ":" +
                     (pin ? std::to_string(SheetElementData(pin)[kNodePinNumber]) : "?"));
    }
    std::sort(pins.begin(), pins.end());
    std::string line = PStrToString(netName);
    for (const std::string& p : pins) line += " " + p;
    nets.push_back(line);
  }
  DisposeSheetRecord(sheet);
  std::sort(nets.begin(), nets.end());
  return nets;
}

// Where the first pin of the saved sheet's second part lies (-1, -1 when
// the sheet cannot be read or has no such part).
std::pair<int, int> SavedSecondPartPin(const ScratchFolder& scratch, const char* name) {
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  SheetRecord* saved = nullptr;
  if (OpenSchematicFile(&spec, 0, &saved) != noErr) return {-1, -1};
  const SheetComponent* part = saved->firstComponent ? saved->firstComponent->next.get() : nullptr;
  std::pair<int, int> at{-1, -1};
  if (part && part->firstElement) at = {part->firstElement->head.points[0].v, part->firstElement->head.points[0].h};
  DisposeSheetRecord(saved);
  return at;
}

// Content pixels of the sheet window opened from the command line: the
// drawing starts at (50, 34), one pixel per point; the palette's page 2
// button is at (16, 103), its wire tool at (36, 14) and its net-name tool at
// (14, 80). The pins: A1 (250, 134), B1 (450, 234), B2 (450, 294), C1
// (250, 374), C2 (450, 434).
constexpr const char* kWireTool = "click 101 16 103\nclick 101 36 14\n";

// The sheet opened from the command line, the wire tool chosen, the steps
// run, the sheet saved: its nets as SavedNetPins gives them (none when the
// run failed).
std::vector<std::string> WireAndSave(const ScratchFolder& scratch, const char* sheet, const std::string& steps) {
  const std::string name(sheet);
  const std::string script =
      "expect-title 101 \"" + name.substr(0, name.find('.')) + "\"\n" + kWireTool + steps + "command 204\nquit\n";
  auto [code, errors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {name.c_str()}, "ce");
  EXPECT_EQ(code, 0) << errors;
  return code == 0 ? SavedNetPins(scratch, sheet) : std::vector<std::string>{};
}

// A wire from A1 to B1; then one from B2 ended on A1, which holds that wire
// already; then a click on C1, which starts a wire of its own, ended on C2.
// The click on A1 was once lost while the wire stayed open, and the click on
// C1 ended the wire from B2 there, joining B2 to C1.
TEST(WiringRun, AWireEndedOnAWiredPinEndsThereAndTheNextClickStartsAnother) {
  ScratchFolder scratch;
  WriteThreePartSheet(scratch, "Three.SCM");
  EXPECT_EQ(WireAndSave(scratch, "Three.SCM",
                        "click 101 250 134\n"
                        "click 101 450 234\n"
                        "click 101 450 294\n"
                        "click 101 250 134\n"
                        "click 101 250 374\n"
                        "click 101 450 434\n"
                        "key 101 escape\n"),
            (std::vector<std::string>{"N:1 A:1 B:1 B:2", "N:2 C:1 C:2"}));
}

// A junction that four wires fill (net FULL, to the pins of W, E, N and S)
// has no room for a fifth: a wire ended there is told so and stays open, and
// the next click, on C1, ends it. FULL keeps its four pins.
TEST(WiringRun, AClickWhereNoWireEndFitsSaysSoAndTheWireStaysOpen) {
  ScratchFolder scratch;
  SheetRecord* sheet = NewWiringSheet();
  AddWiringPart(sheet, 1, "A", {{Point{100, 200}, -1}});
  AddWiringPart(sheet, 3, "C", {{Point{340, 200}, -1}, {Point{400, 400}, 1}});
  const Point middle{200, 300};
  const WiringPin around[] = {{Point{200, 260}, -1}, {Point{200, 340}, 1}, {Point{160, 300}, 0}, {Point{240, 300}, 0}};
  const char* names[] = {"W", "E", "N", "S"};
  SheetNet* net = NewSheetNet();
  AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
  Str255 netName;
  StringToPStr("FULL", netName);
  SetSheetNetName(net, sheet->namePool, netName);
  SheetNetNode* junction = sheet_fixture::AddNode(net, middle, nullptr);
  // Slots by the direction each wire leaves the junction: W left (3), E
  // right (1), N up (2), S down (4).
  const uint8_t slots[] = {3, 1, 2, 4};
  for (int16_t i = 0; i < 4; ++i) {
    SheetComponent* part = AddWiringPart(sheet, int16_t(10 + i), names[i], {around[i]});
    SheetNetNode* pin = sheet_fixture::AddNode(net, around[i].at, part);
    sheet_fixture::AddWire(sheet, junction, slots[i], pin, 1, middle, around[i].at, int16_t(i + 1));
  }
  GetSheetNetBounds(net);
  SaveWiringSheet(scratch, sheet, "Full.SCM");
  EXPECT_EQ(WireAndSave(scratch, "Full.SCM",
                        "click 101 250 134\n"
                        "click 101 350 234\n"
                        "expect-message \"A wire cannot be connected here.\"\n"
                        "click 101 250 374\n"),
            (std::vector<std::string>{"FULL E:1 N:1 S:1 W:1", "N:1 A:1 C:1"}));
}

// A pin that holds a wire: the net-name tool names its net there (the label's
// stub hangs on a junction at the pin), and the wire tool starts a second
// wire from it, which ends on C1.
TEST(WiringRun, APinThatHoldsAWireTakesANetNameAndStartsASecondWire) {
  ScratchFolder scratch;
  WriteThreePartSheet(scratch, "Second.SCM");
  EXPECT_EQ(WireAndSave(scratch, "Second.SCM",
                        "click 101 250 134\n"
                        "click 101 450 234\n"
                        "dialog 1004\n"
                        "  paste 3 \"clk\"\n"
                        "  hit 1\n"
                        "end\n"
                        "click 101 14 80\n"
                        "click 101 250 134\n"
                        "click 101 36 14\n"
                        "click 101 250 134\n"
                        "click 101 250 374\n"),
            (std::vector<std::string>{"CLK A:1 B:1 C:1"}));
}

// The shipped example's library, converted by the symbol utility, on a sheet
// read from its ASCII form: R1 and R2, nothing wired. The wire tool takes
// R1's pin 2 and R2's pin 1 at their free ends, where the pins are drawn
// away from the bodies (and where the small diamond of a pin's connection
// point shows); the library once had each pin's connection point on the body.
TEST(WiringRun, ThePinsOfTheExampleLibraryAreWiredAtTheirFreeEnds) {
  ScratchFolder scratch;
  testing_platform::WriteWholeFile(scratch.File("TWO.ASC"),
                                   "*QUORL_VODEVAVORE\r\n*VERSION        03.60\r\n*PLATFORM       WINDOWS\r\n"
                                   "*UNITS          72\r\n*GRID           9\r\n*NET_PREFIX     \"N:\"\r\n\r\n"
                                   "*STYLE (1) \"Arial\" SIZE=10\r\n\r\n*DECAL (1) \"RES\"\r\n\r\n"
                                   "*COMP \"R1\" DECAL=1 [100,100] INDEX=1\r\n"
                                   "*COMP \"R2\" DECAL=1 [200,100] INDEX=2\r\n*END\r\n");
  auto [converted, conversionErrors] = ConvertExampleLibrary(scratch);
  ASSERT_EQ(converted, 0) << conversionErrors;
  auto [imported, importErrors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch,
                                                                 "file \"TWO.ASC\" filter 2\n"
                                                                 "dialog 1043\n  hit 1\nend\n"
                                                                 "choose 202\n"
                                                                 "file \"TWO.SCM\"\n"
                                                                 "choose 205\n"
                                                                 "quit\n",
                                                                 {}, "ce");
  ASSERT_EQ(imported, 0) << importErrors;
  // R1's pin 2 ends 10 points below its body (h 105, v 130), R2's pin 1 10
  // points above its body (h 205, v 90). Straight from one to the other the
  // wire would turn on R1's pin 1 (up first) or on R2's pin 2 (across
  // first), looking joined to it: it is refused, and goes by a point between.
  EXPECT_EQ(WireAndSave(scratch, "TWO.SCM",
                        "click 101 155 164\n"
                        "click 101 255 124\n"
                        "expect-message \"A wire cannot turn on a pin\"\n"
                        "click 101 200 184\n"
                        "click 101 255 124\n"),
            (std::vector<std::string>{"N:1 R1:2 R2:1"}));
}

// The steps that save the sheet and write its net list with the shipped
// format (the one the board imports) under the name.
std::string NetListWritten(const std::string& name) {
  const std::string format =
      (std::filesystem::path(QUORL_CIRCUITEDITOR).parent_path() / "Formats" / "Board.FRM").string();
  return "command 204\nfile \"" + format + "\"\ndialog 1036\n  hit 3\n  pick 4 0\n  hit 1\nend\nfile \"" + name +
         "\" name \"" + name + "\"\nchoose 222\n";
}

// A wire ended by a click 5 pixels beside a pin at 100 % ends on that pin and
// the net list lists the pin; one ended 12 pixels beside a pin stays open
// (Escape ends it there) and the net list leaves that pin out. From A1 the
// wire ends 5 px left of B1 (at h 395, where it once turned at (100, 395)
// and stayed open); from C1 it ends 12 px left of C2.
TEST(WiringRun, AWireEndedAFewPixelsBesideAPinIsInTheNetList) {
  ScratchFolder scratch;
  WriteThreePartSheet(scratch, "Beside.SCM");
  EXPECT_EQ(WireAndSave(scratch, "Beside.SCM",
                        "click 101 250 134\n"
                        "click 101 445 234\n"
                        "click 101 250 374\n"
                        "click 101 438 434\n"
                        "key 101 escape\n" +
                            NetListWritten("Beside.NET")),
            (std::vector<std::string>{"N:1 A:1 B:1", "N:2 C:1"}));
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("Beside.NET")),
            "NET LIST\tBeside.SCM\t1\t1\r\n"
            "N:1\tA\t1\r\n\tB\t1\r\n"
            "N:2\tC\t1\r\n"
            "/END.\r\n");
}

// A stretch across a pin it does not end at is refused, and the person is
// told to click that pin to connect it or a point beside it: from U1's pin 1
// straight to U2's pin 3 across the end of R2's pin 1, which hangs down onto
// the line, and then, clicking that pin, to R2; from C's pin to 8 px beyond
// D's pin, which hangs onto its line the same way, ended by Escape (the grid
// takes the click 2 points above the line: turned either way, the stretch
// runs across the pin or through its diamond). The former code drew both
// across the pins without joining them: its net list said N:1 U1 1 / U2 3,
// and left D out.
TEST(WiringRun, AStretchAcrossAPinItDoesNotEndAtIsRefused) {
  ScratchFolder scratch;
  SheetRecord* sheet = NewWiringSheet();
  AddWiringPart(sheet, 1, "U1", {{Point{100, 200}, -1}});
  AddWiringPart(sheet, 2, "R2", {{Point{100, 300}, 0, -1}, {Point{60, 300}, 0, 1}});
  AddWiringPart(sheet, 3, "U2", {{Point{60, 400}, 1}, {Point{80, 400}, 1}, {Point{100, 400}, 1}});
  AddWiringPart(sheet, 4, "C", {{Point{200, 200}, -1}});
  AddWiringPart(sheet, 5, "D", {{Point{200, 300}, 0, -1}});
  SaveWiringSheet(scratch, sheet, "Cross.SCM");
  EXPECT_EQ(WireAndSave(scratch, "Cross.SCM",
                        "click 101 250 134\n"
                        "click 101 450 134\n"
                        "expect-message \"A wire cannot run across a pin\"\n"
                        "click 101 350 134\n"
                        "click 101 250 234\n"
                        "click 101 358 234\n"
                        "key 101 escape\n" +
                            NetListWritten("Cross.NET")),
            (std::vector<std::string>{"N:1 R2:1 U1:1"}));
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("Cross.NET")),
            "NET LIST\tCross.SCM\t1\t1\r\n"
            "N:1\tR2\t1\r\n\tU1\t1\r\n"
            "/END.\r\n");
}

// A part dragged with the arrow tool so that its pin's connection point
// comes to rest on another net's wire would be drawn joined to it without
// being so: the drag is refused with a message and the part stays where it
// was. U1's pin 1 wired straight to U2's pin 3 along v 100; R2, upright below
// the wire with its pin 1 at (140, 300), dragged up by its body 48 points:
// 45 on the 9-point grid, and landing on it, its pin 1 at (99, 297), a
// point beside the wire.
// The former code put the pin on the wire with nothing said, and the net
// list said N:1 U1 1 / U2 3 without R2.
TEST(WiringRun, APartDraggedOntoAWireItIsNotJoinedToIsRefused) {
  ScratchFolder scratch;
  SheetRecord* sheet = NewWiringSheet();
  AddWiringPart(sheet, 1, "U1", {{Point{100, 200}, -1}});
  AddWiringPart(sheet, 2, "R2", {{Point{140, 300}, 0, 1}, {Point{190, 300}, 0, -1}});
  // Its designator hidden, which the fixture puts by the sheet's top edge
  // (a drag stops where that would leave the drawing area).
  SetTextFlagsWord(sheet->lastText, uint16_t(TextFlagsWord(sheet->lastText) | kTextFlagHidden));
  AddWiringPart(sheet, 3, "U2", {{Point{60, 400}, 1}, {Point{80, 400}, 1}, {Point{100, 400}, 1}});
  SaveWiringSheet(scratch, sheet, "Drag.SCM");
  EXPECT_EQ(WireAndSave(scratch, "Drag.SCM",
                        "click 101 250 134\n"
                        "click 101 450 134\n"
                        "key 101 escape\n"
                        "drag 101 350 199 350 151\n"
                        "expect-message \"A pin or a wire end cannot be put down on a wire\"\n" +
                            NetListWritten("Drag.NET")),
            (std::vector<std::string>{"N:1 U1:1 U2:3"}));
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("Drag.NET")),
            "NET LIST\tDrag.SCM\t1\t1\r\n"
            "N:1\tU1\t1\r\n\tU2\t3\r\n"
            "/END.\r\n");
  // R2 stays where it was.
  EXPECT_EQ(SavedSecondPartPin(scratch, "Drag.SCM"), (std::pair<int, int>{140, 300}));
}

// Parts in a row: U4's pin 1 wired along the row to U3's pin 1, U7 beside U3
// on the same row. U3 dragged by its body to the other side of U7 would
// stretch the wire straight through U7's pin 1, drawn exactly like a join
// while the net list leaves U7 out: the drag is refused with a message and
// U3 stays where it was. So it is on a slant: with U3 further right and U7
// upright below the row between U4 and U3 (its free pin 2 at (117, 279)), U3
// dragged 81 points left and 45 down would stretch the wire to a slant from
// (99, 198) to (144, 396), which runs 0.4 points from U7's pin 2, through its
// diamond. (All on the grid of 9.) The former code made both drags without a
// word: U3 saved at h 396 and at (144, 396), the net list N:1 U3 1 / U4 1.
TEST(WiringRun, ADragThatStretchesAWireAcrossAPinIsRefused) {
  const struct {
    const char* name;
    Point u3;
    std::vector<WiringPin> u7;
    const char* drag;  // U3 by its body, 7 points right of its pin
  } rows[] = {
      {"Row", Point{99, 297}, {{Point{99, 360}, 1}}, "drag 101 354 133 453 133\n"},
      {"Slant", Point{99, 477}, {{Point{153, 279}, 0, -1}, {Point{117, 279}, 0, 1}}, "drag 101 536 133 455 178\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchFolder scratch;
    const std::string sheetFile = std::string(row.name) + ".SCM", netFile = std::string(row.name) + ".NET";
    SheetRecord* sheet = NewWiringSheet();
    AddWiringPart(sheet, 4, "U4", {{Point{99, 198}, -1}});
    AddWiringPart(sheet, 3, "U3", {{row.u3, 1}});
    // Its designator hidden, which the fixture puts near the sheet's top left
    // corner (a drag to the left stops where that would leave the drawing area).
    SetTextFlagsWord(sheet->lastText, uint16_t(TextFlagsWord(sheet->lastText) | kTextFlagHidden));
    AddWiringPart(sheet, 7, "U7", row.u7);
    SaveWiringSheet(scratch, sheet, sheetFile.c_str());
    const std::string u3Pin = "click 101 " + std::to_string(row.u3.h + 50) + " " + std::to_string(row.u3.v + 34) + "\n";
    EXPECT_EQ(WireAndSave(scratch, sheetFile.c_str(),
                          "click 101 248 133\n" + u3Pin + "key 101 escape\n" + row.drag +
                              "expect-message \"A wire that follows the move would run across a pin\"\n" +
                              NetListWritten(netFile)),
              (std::vector<std::string>{"N:1 U3:1 U4:1"}));
    EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File(netFile)),
              "NET LIST\t" + sheetFile + "\t1\t1\r\nN:1\tU3\t1\r\n\tU4\t1\r\n/END.\r\n");
    EXPECT_EQ(SavedSecondPartPin(scratch, sheetFile.c_str()), (std::pair<int, int>{row.u3.v, row.u3.h}));
  }
}

// Edit > Reroute Wire, chosen from the menu with U1's wire to U2 clicked:
// the router would run it straight along the row between the two pins,
// across the open end of U3's wire, which comes up onto the row between them
// (drawn joined, but not in the net list). The wire keeps the path it was
// drawn with (up, across and down), and the person is told. (All on the grid
// of 9.) The former code rerouted it across U3's open end without a word.
TEST(WiringRun, ARerouteAcrossAnOpenEndKeepsTheWire) {
  ScratchFolder scratch;
  SheetRecord* sheet = NewWiringSheet();
  AddWiringPart(sheet, 1, "U1", {{Point{99, 198}, -1}});
  AddWiringPart(sheet, 2, "U2", {{Point{99, 504}, 1}});
  AddWiringPart(sheet, 3, "U3", {{Point{162, 351}, 0, 1}});
  SaveWiringSheet(scratch, sheet, "Reroute.SCM");
  EXPECT_EQ(WireAndSave(scratch, "Reroute.SCM",
                        "click 101 401 196\n"
                        "click 101 401 133\n"
                        "key 101 escape\n"
                        "click 101 16 103\n"
                        "click 101 36 14\n"
                        "click 101 248 133\n"
                        "click 101 248 79\n"
                        "click 101 554 79\n"
                        "click 101 554 133\n"
                        "key 101 escape\n"
                        "click 101 401 79\n"
                        "expect-item-text 311 \"Reroute Wire\"\n"
                        "choose 311\n"
                        "expect-message \"The rerouted wire would run across a pin, a junction or a wire end\"\n" +
                            NetListWritten("Reroute.NET")),
            (std::vector<std::string>{"N:1 U1:1 U2:1", "N:2 U3:1"}));
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("Reroute.NET")),
            "NET LIST\tReroute.SCM\t1\t1\r\n"
            "N:1\tU1\t1\r\n\tU2\t1\r\n"
            "N:2\tU3\t1\r\n"
            "/END.\r\n");
  // U1's wire keeps its two corners.
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), "Reroute.SCM", &spec);
  SheetRecord* saved = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &saved), noErr);
  int32_t corners = -1;
  for (SheetNet* net = saved->firstNet; net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      for (SheetWire* w : node->wireSlots)
        if (w && w->startNode && w->endNode) corners = w->vertexCount;
  EXPECT_EQ(corners, 2);
  DisposeSheetRecord(saved);
}

// A stretch that runs along another net's wire without crossing any of its
// ends or nodes is refused, and the person is told to click that wire to
// connect it or a point beside it: R2's pin 1 wired down to the line at
// h 297, along it to h 378 and up to R3's pin 1 (all on the grid of 9); then
// from U1's pin 1 straight to U2's pin 1 over that wire (either way round the
// stretch is straight); then, clicking that wire, U1 is joined to it there. The former
// code drew the stretch over R2's wire without a word: its net list said
// N:1 R2 1 / R3 1 and N:2 U1 1 / U2 1.
TEST(WiringRun, AStretchAlongAnotherNetsWireIsRefused) {
  ScratchFolder scratch;
  SheetRecord* sheet = NewWiringSheet();
  AddWiringPart(sheet, 1, "U1", {{Point{99, 198}, -1}});
  AddWiringPart(sheet, 2, "U2", {{Point{99, 504}, 1}});
  AddWiringPart(sheet, 3, "R2", {{Point{36, 297}, 0, -1}});
  AddWiringPart(sheet, 4, "R3", {{Point{36, 378}, 0, -1}});
  SaveWiringSheet(scratch, sheet, "Along.SCM");
  EXPECT_EQ(WireAndSave(scratch, "Along.SCM",
                        "click 101 347 70\n"
                        "click 101 347 133\n"
                        "click 101 428 133\n"
                        "click 101 428 70\n"
                        "click 101 248 133\n"
                        "click 101 554 133\n"
                        "expect-message \"A wire cannot run along a wire it does not connect to\"\n"
                        "click 101 392 133\n"
                        "key 101 escape\n" +
                            NetListWritten("Along.NET")),
            (std::vector<std::string>{"N:1 R2:1 R3:1 U1:1"}));
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("Along.NET")),
            "NET LIST\tAlong.SCM\t1\t1\r\n"
            "N:1\tR2\t1\r\n\tR3\t1\r\n\tU1\t1\r\n"
            "/END.\r\n");
}

// R2's pin 1 wired along v 99 to R3's pin 1, U5's pin 1 along v 108 to
// U6's pin 1 between them; R2 and R3 clicked and replaced by the library's
// GATE (Edit > Replace Selection), whose pin comes where each part stands,
// 9 points below its pin. The wire between them would go from new pin to
// new pin along v 108, across U5's and U6's pins and over their wire, drawn
// joined while the net list keeps them apart: both parts are left as they
// were, with the message. (All on the grid of 9.) The former code weighed
// that wire as two slants from each new pin to the other part's old pin and
// put both down without a word.
TEST(WiringRun, TwoWiredPartsWhoseWireWouldRunOverAnotherNetAreNotReplaced) {
  ScratchFolder scratch;
  SheetRecord* sheet = NewWiringSheet();
  AddWiringPart(sheet, 2, "R2", {{Point{99, 198}, -1}})->stored.position = Point{108, 198};
  AddWiringPart(sheet, 3, "R3", {{Point{99, 396}, 1}})->stored.position = Point{108, 396};
  AddWiringPart(sheet, 5, "U5", {{Point{108, 252}, 0, 1}});
  AddWiringPart(sheet, 6, "U6", {{Point{108, 342}, 0, 1}});
  SaveWiringSheet(scratch, sheet, "Pair.SCM");
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch.File("Parts.SLB"), {"GATE"}));
  EXPECT_EQ(WireAndSave(scratch, "Pair.SCM",
                        "click 101 248 133\n"
                        "click 101 446 133\n"
                        "click 101 302 142\n"
                        "click 101 392 142\n"
                        "key 101 escape\n"
                        "click 101 242 133\n"
                        "click 101 452 133 shift\n"
                        "file \"Parts.SLB\"\n"
                        "command 1302\n"
                        "choose 1501\n"
                        "choose 312\n"
                        "expect-message \"A wire that follows the move would run across\"\n" +
                            NetListWritten("Pair.NET")),
            (std::vector<std::string>{"N:1 R2:1 R3:1", "N:2 U5:1 U6:1"}));
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("Pair.NET")),
            "NET LIST\tPair.SCM\t1\t1\r\n"
            "N:1\tR2\t1\r\n\tR3\t1\r\n"
            "N:2\tU5\t1\r\n\tU6\t1\r\n"
            "/END.\r\n");
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), "Pair.SCM", &spec);
  SheetRecord* saved = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &saved), noErr);
  std::vector<std::string> symbols;
  for (const SheetComponent* c = saved->firstComponent; c; c = c->next)
    symbols.push_back(GetSheetComponentSymbolName(c, saved->namePool));
  EXPECT_EQ(symbols, (std::vector<std::string>{"PART", "PART", "PART", "PART"}));
  DisposeSheetRecord(saved);
}

// The circuit editor imports the ASCII file and saves the sheet under the
// name, saying nothing; the saved sheet read back (its nets whole and in
// order), or none when the run or the reading failed.
SheetRecord* ImportedAndSaved(const ScratchFolder& scratch, const std::string& ascii, const std::string& saved) {
  const std::string script = "file \"" + ascii + "\" filter 2\ndialog 1043\n  hit 1\nend\nchoose 202\nfile \"" + saved +
                             "\"\nchoose 205\nquit\n";
  auto [imported, importErrors] = scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {}, "ce");
  EXPECT_EQ(imported, 0) << importErrors;
  EXPECT_EQ(importErrors, "");
  if (imported != 0) return nullptr;
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), saved, &spec);
  SheetRecord* sheet = nullptr;
  EXPECT_EQ(OpenSchematicFile(&spec, 0, &sheet), noErr);
  if (sheet) {
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
  }
  return sheet;
}

// A sheet read from an ASCII file whose ground net lists its pins alone:
// each pin is wired to its nearest, and the two pairs that leaves are joined
// into one net. The import once stopped there with "Out of memory".
TEST(WiringRun, AnAsciiNetListedByItsPinsAloneIsReadAsOneNet) {
  ScratchFolder scratch;
  std::string text =
      "*QUORL_VODEVAVORE\r\n*VERSION        03.60\r\n*PLATFORM       WINDOWS\r\n*UNITS          72\r\n"
      "*STYLE (1) \"Arial\" SIZE=10\r\n*DECAL (1) \"PIN\"\r\n NODE [0,0] [0,-10]\r\n  PINNUMBER [3,-5] \"1\"\r\n";
  const int across[] = {100, 110, 300, 310};
  for (int i = 1; i <= 4; ++i)
    text += "*COMP \"P" + std::to_string(i) + "\" DECAL=1 [" + std::to_string(across[i - 1]) +
            ",100] INDEX=" + std::to_string(i) + "\r\n";
  text += "*NET \"GND\"\r\n";
  for (int i = 1; i <= 4; ++i) text += " PIN (" + std::to_string(i) + ":\"1\")\r\n";
  text += "*END\r\n";
  testing_platform::WriteWholeFile(scratch.File("GROUND.ASC"), text);
  SheetRecord* sheet = ImportedAndSaved(scratch, "GROUND.ASC", "GROUND.SCM");
  ASSERT_NE(sheet, nullptr);
  // One net of the four parts' pins, in one piece, each pin wired.
  ASSERT_TRUE(sheet->firstNet && !sheet->firstNet->next);
  Str255 name;
  GetSheetNetName(sheet->firstNet, sheet->namePool, name);
  EXPECT_EQ(PStrToString(name), "GND");
  EXPECT_TRUE(IsSheetNetConnected(sheet->firstNet, nullptr, true));
  std::vector<std::string> parts;
  for (SheetNetNode* node = sheet->firstNet->firstNode; node; node = node->next)
    if (IsPinNode(node) && node->component) {
      EXPECT_NE(node->wireSlots[0], nullptr);
      parts.push_back(GetSheetComponentRefDes(node->component, sheet, false));
    }
  std::sort(parts.begin(), parts.end());
  EXPECT_EQ(parts, (std::vector<std::string>{"P1", "P2", "P3", "P4"}));
  DisposeSheetRecord(sheet);
}

// A sheet read from an ASCII file whose ground net is written as 300 combs
// of junctions and wires (33,000 wired nodes, more than a 16-bit count
// holds): the net falls apart into one net per comb, each whole, and the
// sheet saves and reads back so.
TEST(WiringRun, AnAsciiNetOfThreeHundredCombsIsReadAsANetPerComb) {
  constexpr int32_t kCombs = 300, kTeeth = 55;
  ScratchFolder scratch;
  testing_platform::WriteWholeFile(scratch.File("COMBS.ASC"), sheet_fixture::CombNetAscii(kCombs, kTeeth));
  SheetRecord* sheet = ImportedAndSaved(scratch, "COMBS.ASC", "COMBS.SCM");
  ASSERT_NE(sheet, nullptr);
  // Each net one comb: its teeth's pins, all wired, in one piece.
  int32_t nets = 0, whole = 0;
  std::set<std::string> parts;
  for (SheetNet* net = sheet->firstNet; net; net = net->next, ++nets) {
    int32_t pins = 0, wired = 0;
    std::set<int32_t> rows;
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      if (IsPinNode(node) && node->component) {
        ++pins;
        wired += node->wireSlots[0] != nullptr;
        rows.insert(node->stored.position.v);
        parts.insert(GetSheetComponentRefDes(node->component, sheet, false));
      }
    whole += pins == kTeeth && wired == kTeeth && rows.size() == 1 && IsSheetNetConnected(net, nullptr, true);
  }
  EXPECT_EQ(nets, kCombs);
  EXPECT_EQ(whole, kCombs);
  EXPECT_EQ(parts.size(), size_t(kCombs * kTeeth));
  DisposeSheetRecord(sheet);
}

}  // namespace

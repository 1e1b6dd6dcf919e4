// The schematic editor on parts drawn by their pins alone, in whole runs of
// the program: a sheet read from an ASCII file whose parts' decal is a pin
// and nothing else (as other writers' files hold them) is selected whole,
// copied and pasted, and the sheet saved; or a part's pin is wired to
// another's and the net list written; or the parts' designators are shown.
// And the shipped example, one of its parts cut and pasted back, or
// replaced by a symbol that lacks one of its pins (also with a wire of that
// pin the current one); and a run that fails a step while the clipboard
// holds a sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QImage>

#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/Metafile.h"
#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "tests/programs/ExampleLibrary.h"
#include "tests/schematic/editor/editing/NetInvariants.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/support/ScriptedRun.h"

namespace {

using testing_platform::ScratchFolder;

// P1 and P2 wired as net "SIG", P3 alone: each part's decal a pin with its
// number and nothing else.
constexpr const char* kPinPartsAscii =
    "*QUORL_VODEVAVORE\r\n*VERSION        03.60\r\n*PLATFORM       WINDOWS\r\n*UNITS          72\r\n"
    "*GRID           9\r\n*NET_PREFIX     \"N:\"\r\n"
    "*STYLE (1) \"Arial\" SIZE=10\r\n*DECAL (1) \"PIN\"\r\n NODE [0,0] [0,-10]\r\n  PINNUMBER [3,-5] \"1\"\r\n"
    "*COMP \"P1\" DECAL=1 [99,99] INDEX=1\r\n"
    "*COMP \"P2\" DECAL=1 [297,99] INDEX=2\r\n"
    "*COMP \"P3\" DECAL=1 [198,198] INDEX=3\r\n"
    "*NET \"SIG\"\r\n PIN (1:\"1\")\r\n PIN (2:\"1\")\r\n*END\r\n";

// P1 and P2 wired as net "SIG", a wire from P1's pin down to v 135 and
// right to P2's pin: 36 points down and right of P1's pin lies that level
// stretch. The parts are drawn by their pins alone.
constexpr const char* kWiredPinPartsAscii =
    "*QUORL_VODEVAVORE\r\n*VERSION        03.60\r\n*PLATFORM       WINDOWS\r\n*UNITS          72\r\n"
    "*GRID           9\r\n*NET_PREFIX     \"N:\"\r\n"
    "*STYLE (1) \"Arial\" SIZE=10\r\n*DECAL (1) \"PIN\"\r\n NODE [0,0] [0,-10]\r\n  PINNUMBER [3,-5] \"1\"\r\n"
    "*COMP \"P1\" DECAL=1 [99,99] INDEX=1\r\n"
    "*COMP \"P2\" DECAL=1 [297,135] INDEX=2\r\n"
    "*NET \"SIG\"\r\n (1:\"1\") [99,135] (2:\"1\")\r\n*END\r\n";

// Runs the circuit editor on PINS.ASC (the ASCII sheet: the parts of pins
// alone unless another is given), written into the scratch folder and read
// as the front sheet, and then the steps.
std::pair<int, std::string> RunOnPinParts(const ScratchFolder& scratch, const std::string& steps,
                                          const char* ascii = kPinPartsAscii) {
  testing_platform::WriteWholeFile(scratch.File("PINS.ASC"), ascii);
  const std::string script = "file \"PINS.ASC\" filter 2\ndialog 1043\n  hit 1\nend\nchoose 202\nselect 101\n" + steps;
  return scripted_run::RunProgramScript(QUORL_CIRCUITEDITOR, scratch, script, {}, "ce");
}

// The parts of the saved sheet by designator, and each net as its name and
// its pins ("SIG P1:1 P2:1"); the nets must hold together.
struct ClipboardSavedSheet {
  std::vector<std::string> parts;
  std::vector<std::string> nets;
  std::vector<std::string> symbols;  // the net symbols' names
};

ClipboardSavedSheet ReadClipboardSheet(const ScratchFolder& scratch, const char* name) {
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), name, &spec);
  SheetRecord* sheet = nullptr;
  ClipboardSavedSheet saved;
  if (OpenSchematicFile(&spec, 0, &sheet) != noErr) return saved;
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    if (c->stored.componentFlags[0] & kComponentNetSymbol)
      saved.symbols.push_back(PoolStringOf(c->stored.symbolName, sheet->namePool));
    else
      saved.parts.push_back(GetSheetComponentRefDes(c, sheet, false));
  std::sort(saved.parts.begin(), saved.parts.end());
  std::sort(saved.symbols.begin(), saved.symbols.end());
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    Str255 netName;
    GetSheetNetName(net, sheet->namePool, netName);
    std::vector<std::string> pins;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (!IsPinNode(node) || !node->component) continue;
      // The number of the pin its part draws there ("?" when none).
      std::string number = "?";
      for (const SheetElement* e = node->component->firstElement; e; e = e->next)
        if (e->head.kind == kElementNode && EqualPt(e->head.points[0], node->stored.position))
          number = std::to_string(SheetElementData(e)[kNodePinNumber]);
      pins.push_back(GetSheetComponentRefDes(node->component, sheet, false) + ":" + number);
    }
    std::sort(pins.begin(), pins.end());
    std::string line = PStrToString(netName);
    for (const std::string& p : pins) line += " " + p;
    saved.nets.push_back(line);
  }
  std::sort(saved.nets.begin(), saved.nets.end());
  DisposeSheetRecord(sheet);
  return saved;
}

// Select All, Copy and Paste take the parts of pins alone: the saved sheet
// holds each part twice, the copies with designators of their own (the
// preference "Make pasted Reference Designators unique" is on from the
// start), and the copy of SIG as a net of its own, under a fresh automatic
// name, joining the copies' pins. Once the selection's box held nothing of
// such parts: Copy took nothing, Paste only beeped, and the sheet was saved
// as it was read.
TEST(ClipboardRun, PartsDrawnByTheirPinsAloneAreCopiedAndPasted) {
  ScratchFolder scratch;
  auto [code, errors] = RunOnPinParts(scratch,
                                      "choose 306\n"
                                      "choose 303\n"
                                      "choose 304\n"
                                      "file \"PINS.SCM\"\n"
                                      "choose 205\n"
                                      "expect-file \"PINS.SCM\"\n"
                                      "quit\n");
  ASSERT_EQ(code, 0) << errors;
  const ClipboardSavedSheet saved = ReadClipboardSheet(scratch, "PINS.SCM");
  EXPECT_EQ(saved.parts, (std::vector<std::string>{"P1", "P2", "P3", "P4", "P5", "P6"}));
  ASSERT_EQ(saved.nets.size(), 2u);
  EXPECT_EQ(saved.nets[1], "SIG P1:1 P2:1");
  // The copy of SIG: a fresh name, the pins of two of the copies.
  const std::string copy = saved.nets[0];
  EXPECT_EQ(copy.rfind("N:", 0), 0u) << copy;
  std::set<std::string> pins;
  for (size_t at = copy.find(' '); at != std::string::npos;) {
    const size_t next = copy.find(' ', at + 1);
    pins.insert(copy.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  EXPECT_EQ(pins.size(), 2u) << copy;
  for (const std::string& pin : pins) EXPECT_TRUE(pin == "P4:1" || pin == "P5:1" || pin == "P6:1") << copy;
}

// The steps that write the front sheet's net list as PINS.NET with the
// shipped format (the board editor's), and quit.
std::string NetListSteps() {
  const std::string format =
      (std::filesystem::path(QUORL_CIRCUITEDITOR).parent_path() / "Formats" / "Board.FRM").string();
  return "file \"" + format +
         "\"\ndialog 1036\n  hit 3\n  pick 4 0\n  hit 1\nend\n"
         "file \"PINS.NET\"\nchoose 222\nquit\n";
}

// The steps that save the sheet as PINS.SCM, then NetListSteps.
std::string WriteNetListSteps() { return "file \"PINS.SCM\"\nchoose 205\n" + NetListSteps(); }

// The net list of the shipped example, saved as PINS.SCM.
constexpr const char* kExampleNetList =
    "NET LIST\tPINS.SCM\t1\t1\r\n"
    "+5V\tR1\t1\r\n"
    "GND\tR2\t2\r\n"
    "MID\tR1\t2\r\n\tR2\t1\r\n\tU1\t3\r\n"
    "N:1\tU1\t1\r\n\tU1\t2\r\n"
    "/END.\r\n";

// Runs the circuit editor on the shipped example (examples/), its library
// converted by the symbol utility first, and then the steps.
std::pair<int, std::string> RunOnTheExample(const ScratchFolder& scratch, const std::string& steps) {
  auto [converted, conversionErrors] = ConvertExampleLibrary(scratch);
  if (converted != 0) return {converted, conversionErrors};
  const std::string sheet = testing_platform::ReadWholeFile(QUORL_SOURCE_DIR "/examples/AMP.ASC");
  return RunOnPinParts(scratch, steps, sheet.c_str());
}

// What a run on the example wrote (WriteNetListSteps) is the example whole:
// its net list, and the saved sheet with its three parts and both symbols.
ClipboardSavedSheet ExpectTheExampleWhole(const ScratchFolder& scratch) {
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("PINS.NET")), kExampleNetList);
  const ClipboardSavedSheet saved = ReadClipboardSheet(scratch, "PINS.SCM");
  EXPECT_EQ(saved.parts, (std::vector<std::string>{"R1", "R2", "U1"}));
  EXPECT_EQ(saved.symbols, (std::vector<std::string>{"+5V", "GND"}));
  return saved;
}

// Edit > Cut of P2 (a marquee round it) and Edit > Paste, chosen in the
// menus: P2 is back where it was, joined to P1 by its wire as before, and
// the net list written lists SIG with both. The former code's cut left the
// wire out of its scrap, and the net list came out empty.
TEST(ClipboardRun, CutThenPasteOfAWiredPartGivesTheSameNetList) {
  ScratchFolder scratch;
  // P2's pin at (v 135, h 297): the marquee from (110, 280) to (150, 315).
  auto [code, errors] = RunOnPinParts(scratch,
                                      "drag 101 330 144 365 184\n"
                                      "choose 302\n"
                                      "choose 304\n" +
                                          WriteNetListSteps(),
                                      kWiredPinPartsAscii);
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("PINS.NET")),
            "NET LIST\tPINS.SCM\t1\t1\r\n"
            "SIG\tP1\t1\r\n\tP2\t1\r\n"
            "/END.\r\n");
}

// The shipped example (examples/), its library converted by the symbol
// utility and its sheet opened: R2 clicked, Edit > Cut and Edit > Paste
// chosen in the menus, the sheet saved and its net list written. R2 is back
// whole: on MID with pin 1 and on GND with pin 2 as the sheet read has it,
// and the saved sheet holds one +5V and one GND symbol. The former code's
// cut took the GND symbol into its scrap and left it on the sheet too: the
// paste back was refused (that symbol's pin would lie on the one left), and
// R2 was gone from the net list.
TEST(ClipboardRun, TheExamplesR2CutAndPastedBackIsWhole) {
  ScratchFolder scratch;
  // R2's body at (v 200..220, h 101..109): pixel (155, 244).
  auto [code, errors] = RunOnTheExample(scratch, "click 101 155 244\nchoose 302\nchoose 304\n" + WriteNetListSteps());
  ASSERT_EQ(code, 0) << errors;
  ExpectTheExampleWhole(scratch);
}

// The shipped example's R1, then U1 with Shift, clicked (two parts on the
// junction MID, whose third wire goes to R2), Edit > Cut and Edit > Paste
// chosen in the menus, the sheet saved, closed and opened again with File >
// Open, and the net list of the sheet opened written: the same as the sheet
// read, the saved sheet whole with the three parts and both symbols. The
// former paste back seated R1's wire at MID and tidied its net at once: MID,
// left with two wires in line, was dissolved and they were merged, and U1's
// wire was then seated at the freed junction. The sheet saved could not be
// opened again ("two wires take one slot of a node").
TEST(ClipboardRun, TheExamplesR1AndU1CutPastedBackSavedAndOpenedAgainAreWhole) {
  ScratchFolder scratch;
  // R1's body at (v 100..120, h 101..109): pixel (155, 144); U1's at (v
  // 150..190, h 200..240): pixel (265, 204).
  auto [code, errors] = RunOnTheExample(scratch,
                                        "click 101 155 144\nclick 101 265 204 shift\nchoose 302\nchoose 304\n"
                                        "file \"PINS.SCM\"\nchoose 205\nchoose 203\nfile \"PINS.SCM\"\nchoose 202\n" +
                                            NetListSteps());
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(ExpectTheExampleWhole(scratch).nets.size(), 4u);
}

// The shipped example, a second wire drawn with the wire tool from the GND
// symbol's pin to a free spot on its right (the pin takes it through a
// junction on its point), then the GND symbol clicked, Edit > Cut and Edit >
// Paste chosen, and R2 after it: the net list written is the example's, and
// the saved sheet holds both symbols and the GND net with R2 and the new
// wire. The former paste back of the symbol was refused ("The paste was
// not put down"), the symbol was gone, and R2's paste back then left its
// wire to GND out.
TEST(ClipboardRun, TheExamplesGroundSymbolCutFromTheJunctionOnItsPinComesBackJoined) {
  ScratchFolder scratch;
  // Content pixels: the palette's page 2 button at (16, 103), its wire tool
  // at (36, 14); the drawing starts at (50, 34), one pixel per point. The
  // GND symbol's pin at (v 250, h 105): pixel (155, 284); its bar at v 260:
  // pixel (155, 294). R2's body at (v 200..220, h 101..109): pixel (155, 244).
  auto [code, errors] = RunOnTheExample(scratch,
                                        "click 101 16 103\nclick 101 36 14\n"
                                        "click 101 155 284\nclick 101 210 284\nkey 101 escape\n"
                                        "click 101 155 294\nchoose 302\nchoose 304\n"
                                        "click 101 155 244\nchoose 302\nchoose 304\n" +
                                            WriteNetListSteps());
  ASSERT_EQ(code, 0) << errors;
  const ClipboardSavedSheet saved = ExpectTheExampleWhole(scratch);
  // The GND net joins the symbol's pin (a part without a designator) and R2's.
  EXPECT_NE(std::find(saved.nets.begin(), saved.nets.end(), "GND :1 R2:2"), saved.nets.end())
      << ::testing::PrintToString(saved.nets);
}

// Edit > Select All and Copy, chosen in the menus, then Edit > Clear takes the
// parts away, and another program pastes the copy: it finds the metafile and
// the PNG offered and takes both (drawn only now, the Copy drew neither), a
// picture of the parts as they were copied: the metafile opens with the
// program's comment, the PNG is as large as the metafile's frame (the parts
// grown by 16 points) and shows them.
TEST(ClipboardRun, AnotherProgramPastesThePictureOfTheCopyAfterThePartsWent) {
  ScratchFolder scratch;
  auto [code, errors] = RunOnPinParts(scratch,
                                      "choose 306\n"
                                      "choose 303\n"
                                      "choose 305\n"
                                      "clipboard-save \"image/png\" \"COPY.PNG\"\n"
                                      "clipboard-save \"image/emf\" \"COPY.EMF\"\n"
                                      "file \"PINS.SCM\"\n"
                                      "choose 205\n"
                                      "quit\n");
  ASSERT_EQ(code, 0) << errors;
  EXPECT_TRUE(ReadClipboardSheet(scratch, "PINS.SCM").parts.empty()) << "the parts were not cleared";
  const std::string emf = testing_platform::ReadWholeFile(scratch.File("COPY.EMF"));
  std::vector<MetafileRecord> records;
  ASSERT_TRUE(ReadMetafileRecords(emf, &records));
  ASSERT_GT(records.size(), 2u);
  EXPECT_EQ(records[1].data.substr(4, 16), std::string("TELK - Foliant.\0", 16));
  int32_t bounds[4] = {};
  ASSERT_GE(records[0].data.size(), sizeof bounds);
  std::memcpy(bounds, records[0].data.data(), sizeof bounds);
  const std::string png = testing_platform::ReadWholeFile(scratch.File("COPY.PNG"));
  const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG");
  ASSERT_FALSE(image.isNull());
  EXPECT_NEAR(image.width(), bounds[2] - bounds[0] + 1, 1);
  EXPECT_NEAR(image.height(), bounds[3] - bounds[1] + 1, 1);
  // P1 and P2 99 points apart side by side, P3 below between them.
  EXPECT_GT(image.width(), 198);
  EXPECT_GT(image.height(), 99);
  int32_t drawn = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(drawn, 30);
}

// Edit > Replace Selection on the shipped example: R2 clicked and replaced
// by ONE (a symbol of pin 1 alone, chosen in the Libs menu). R2 keeps MID on
// its pin 1; its pin 2 leaves GND, and the GND symbol, wired to that pin
// alone, goes with it: the saved sheet holds the +5V symbol alone and lists
// no GND. The former code left the GND symbol on the sheet wired to nothing.
TEST(ClipboardRun, ReplaceSelectionOfTheExamplesR2TakesTheGroundSymbolOfItsDroppedPin) {
  ScratchFolder scratch;
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch.File("ONE.SLB"), {"ONE"}));
  // R2's body at (v 200..220, h 101..109): pixel (155, 244).
  auto [code, errors] = RunOnTheExample(scratch,
                                        "click 101 155 244\n"
                                        "file \"ONE.SLB\"\ncommand 1302\nchoose 1501\nchoose 312\n" +
                                            WriteNetListSteps());
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("PINS.NET")),
            "NET LIST\tPINS.SCM\t1\t1\r\n"
            "+5V\tR1\t1\r\n"
            "MID\tR1\t2\r\n\tR2\t1\r\n\tU1\t3\r\n"
            "N:1\tU1\t1\r\n\tU1\t2\r\n"
            "/END.\r\n");
  const ClipboardSavedSheet saved = ReadClipboardSheet(scratch, "PINS.SCM");
  EXPECT_EQ(saved.parts, (std::vector<std::string>{"R1", "R2", "U1"}));
  EXPECT_EQ(saved.symbols, (std::vector<std::string>{"+5V"}));
}

// Edit > Replace Selection on the shipped example with the wire from MID to
// U1's pin 3 the current one: U1 clicked, that wire Shift-clicked, and U1
// replaced by RES (the example library's first symbol, chosen in the Libs
// menu), whose pins 1 and 2 take U1's: pin 3 goes with its wire, the current
// one. Then Edit > Reroute and Space (which turns a current stub's arrow),
// the sheet saved and its net list written: MID joins R1 and R2 alone, and
// U1, a resistor now, keeps its follower wire from pin 2 to pin 1. The
// former code kept the freed wire current: the window drew it after the
// replacement (the sanitizers stop the program there), and Reroute and Space
// wrote through it.
TEST(ClipboardRun, ReplacingTheExamplesU1WithItsPin3WireCurrentLeavesNoFreedWireBehind) {
  ScratchFolder scratch;
  // U1's body at (v 150..190, h 200..240): pixel (265, 204); the wire from
  // MID (v 160, h 105) to U1's pin 3 along v 160: pixel (190, 194).
  auto [code, errors] = RunOnTheExample(scratch,
                                        "file \"AMPLIB.SLB\"\ncommand 1302\nchoose 1501\nselect 101\n"
                                        "click 101 265 204\nclick 101 190 194 shift\nchoose 312\nchoose 311\n"
                                        "key 101 space\n" +
                                            WriteNetListSteps());
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("PINS.NET")),
            "NET LIST\tPINS.SCM\t1\t1\r\n"
            "+5V\tR1\t1\r\n"
            "GND\tR2\t2\r\n"
            "MID\tR1\t2\r\n\tR2\t1\r\n"
            "N:1\tU1\t1\r\n\tU1\t2\r\n"
            "/END.\r\n");
  EXPECT_EQ(ReadClipboardSheet(scratch, "PINS.SCM").parts, (std::vector<std::string>{"R1", "R2", "U1"}));
}

// Edit > Select All, Copy, and Paste twice, chosen in the menus: each copy
// goes on past the place where its P1 would lie on a wire (36 points on, on
// the copied wire; 36 points past the first copy, on its wire), and the net
// list written lists SIG and one net of two pins for each copy. The former
// code refused both pastes: the net list held SIG alone.
TEST(ClipboardRun, TwoPastesInARowEachLandClearAndJoined) {
  ScratchFolder scratch;
  auto [code, errors] = RunOnPinParts(scratch,
                                      "choose 306\n"
                                      "choose 303\n"
                                      "choose 304\n"
                                      "choose 304\n" +
                                          WriteNetListSteps(),
                                      kWiredPinPartsAscii);
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("PINS.NET")),
            "NET LIST\tPINS.SCM\t1\t1\r\n"
            "N:1\tP3\t1\r\n\tP4\t1\r\n"
            "N:2\tP5\t1\r\n\tP6\t1\r\n"
            "SIG\tP1\t1\r\n\tP2\t1\r\n"
            "/END.\r\n");
}

// Edit > Select All, Copy and Paste, chosen in the menus, on the wired pair
// with P3's pin at (v 207, h 270): 36 points on the copy of P1 would lie on
// SIG's wire, 72 points on the copy's wire would run level at v 207 through
// P3's pin (drawn joined, not joined); the copy lands 108 points on, its
// pins at (207, 207) and (243, 405) in the saved sheet, and the net list
// lists it as a net of its two pins with P3 in none. The former code put it
// 72 points on, its wire through P3's pin.
TEST(ClipboardRun, APasteWhoseWireWouldRunThroughAPinGoesOnPastIt) {
  ScratchFolder scratch;
  std::string ascii = kWiredPinPartsAscii;
  ascii.insert(ascii.find("*NET \"SIG\""), "*COMP \"P3\" DECAL=1 [270,207] INDEX=3\r\n");
  auto [code, errors] =
      RunOnPinParts(scratch, "choose 306\nchoose 303\nchoose 304\n" + WriteNetListSteps(), ascii.c_str());
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("PINS.NET")),
            "NET LIST\tPINS.SCM\t1\t1\r\n"
            "N:1\tP4\t1\r\n\tP5\t1\r\n"
            "SIG\tP1\t1\r\n\tP2\t1\r\n"
            "/END.\r\n");
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), "PINS.SCM", &spec);
  SheetRecord* sheet = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &sheet), noErr);
  std::vector<std::string> copied;
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    Str255 name;
    GetSheetNetName(net, sheet->namePool, name);
    if (PStrToString(name) != "N:1") continue;
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      if (IsPinNode(node))
        copied.push_back(std::to_string(node->stored.position.v) + "," + std::to_string(node->stored.position.h));
  }
  DisposeSheetRecord(sheet);
  std::sort(copied.begin(), copied.end());
  EXPECT_EQ(copied, (std::vector<std::string>{"207,207", "243,405"}));
}

// The wire tool, on the sheet read, from P3's pin to P2's: the net list
// written with the shipped format (the board editor's) lists P3 with SIG's
// pins. The drawing starts at content pixel (50, 34), one pixel a point: P2's
// pin at (v 99, h 297) is pixel (347, 133), P3's at (198, 198) pixel (248,
// 232). Once the pins of such parts were searched for nowhere (in their
// empty bounds): the wire was drawn from and to free space and the net list
// listed SIG alone.
TEST(PinPartsRun, AWireDrawnOntoThePinOfAPartOfPinsAloneIsInTheNetList) {
  ScratchFolder scratch;
  const std::string format =
      (std::filesystem::path(QUORL_CIRCUITEDITOR).parent_path() / "Formats" / "Board.FRM").string();
  auto [code, errors] = RunOnPinParts(scratch,
                                      "click 101 16 103\nclick 101 36 14\n"  // the wire tool: palette page 2, its cell
                                      "click 101 248 232\nclick 101 347 133\nkey 101 escape\n"
                                      "file \"PINS.SCM\"\nchoose 205\nfile \"" +
                                          format +
                                          "\"\ndialog 1036\n  hit 3\n  pick 4 0\n  hit 1\nend\n"
                                          "file \"PINS.NET\"\nchoose 222\nquit\n");
  ASSERT_EQ(code, 0) << errors;
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch.File("PINS.NET")),
            "NET LIST\tPINS.SCM\t1\t1\r\n"
            "SIG\tP1\t1\r\n\tP2\t1\r\n\tP3\t1\r\n"
            "/END.\r\n");
  EXPECT_EQ(ReadClipboardSheet(scratch, "PINS.SCM").nets, (std::vector<std::string>{"SIG P1:1 P2:1 P3:1"}));
}

// Text > Hide/Show text shows the designators of the sheet read: the import
// gave each part a hidden designator, placed left above the part's pin (its
// right edge 2 left of the pin, its bottom 10 above it), inside the drawing
// area, where the saved sheet keeps it shown. Once the import placed them by
// the parts' empty bounds, near (32767, 32767): shown, they were nowhere on
// the sheet.
TEST(PinPartsRun, DesignatorsShownOnPartsOfPinsAloneStandBesideTheirPins) {
  ScratchFolder scratch;
  auto [code, errors] = RunOnPinParts(scratch,
                                      "dialog 1012\n  hit 7\n  toggle 2\n  hit 11\nend\nchoose 553\n"
                                      "file \"PINS.SCM\"\nchoose 205\nquit\n");
  ASSERT_EQ(code, 0) << errors;
  FSSpec spec{};
  FSMakeFSSpec(scratch.Path(), "PINS.SCM", &spec);
  SheetRecord* sheet = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &sheet), noErr);
  std::vector<std::string> shown;
  for (const SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    const SheetElement* pin = c->firstElement;
    ASSERT_NE(pin, nullptr);
    const Point at = pin->head.points[0];
    for (const SheetText* t = sheet->firstText; t; t = t->next) {
      if (t->stored.ownerId != c->stored.componentId || t->stored.textKind != kTextRefDes) continue;
      const std::string name = SheetTextString(t, sheet->namePool);
      const Rect& r = t->stored.bounds;
      SCOPED_TRACE(name);
      if (!(TextFlagsWord(t) & kTextFlagHidden)) shown.push_back(name);
      const Rect pins = ComponentExtent(c);
      EXPECT_TRUE(PtInRect(at, &pins));
      EXPECT_EQ(r.right, pins.left - 2);
      EXPECT_EQ(r.bottom, pins.top - 10);
      EXPECT_TRUE(r.top >= kDrawingArea.top && r.left >= kDrawingArea.left && r.bottom <= kDrawingArea.bottom &&
                  r.right <= kDrawingArea.right)
          << r.top << "," << r.left << " " << r.bottom << "," << r.right;
      EXPECT_LT(at.v - r.bottom, 40);
      EXPECT_LT(at.h - r.right, 40);
    }
  }
  DisposeSheetRecord(sheet);
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::string>{"P1", "P2", "P3"}));
}

// A step that fails ends the run at once, without the quit hook, while the
// clipboard holds a sheet (the parts copied, or cut): what the program keeps
// until exit is given back without touching freed memory, and the run
// reports the failed step first. Freeing the clipboard's sheet at exit looks
// the sheet up in the tables kept beside each sheet (its tools' state, its
// undo); on the former code those tables had gone before that release ran,
// and the sanitizer build reported a heap-use-after-free at exit.
TEST(ClipboardRun, ARunThatFailsWhileTheClipboardHoldsASheetEndsCleanly) {
  const struct {
    const char* name;
    const char* steps;  // after the six lines that open the sheet
  } rows[] = {
      {"copied", "choose 306\nchoose 303\n"},
      {"cut", "choose 306\nchoose 302\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ScratchFolder scratch;
    auto [code, errors] =
        RunOnPinParts(scratch, std::string(row.steps) + "expect-file \"NOWHERE.SCM\"\nquit\n", kWiredPinPartsAscii);
    EXPECT_EQ(code, 1) << errors;
    const std::string failed =
        scratch.File("run.script") + ":9: \"" + scratch.File("NOWHERE.SCM") + "\" does not exist\n";
    EXPECT_EQ(errors.substr(0, failed.size()), failed);
    // The sheets the quit hook would close are left, and the sanitizer
    // build's leak check names them; nothing is used after it was freed.
    EXPECT_EQ(errors.find("ERROR: AddressSanitizer"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("runtime error"), std::string::npos) << errors;
  }
}

}  // namespace

// Cut, Copy, Paste and Select All of the sheet: what the scrap takes, where
// pastes land, that a Cut or Paste that runs out of memory leaves the sheet
// whole, and the picture the clipboard receives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <QImage>

#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/core/Testing.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/Metafile.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Scrap.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/editor/editing/EditingFixture.h"
#include "tests/schematic/editor/editing/NetInvariants.h"
#include "tests/schematic/support/NetListReport.h"
#include "tests/schematic/support/SheetNetChecks.h"
#include "tests/support/EmfChecks.h"

namespace {

// The component flag of an off-page net symbol.
constexpr uint8_t kClipboardOffPageSymbolFlag = 0x04;

int32_t CountComponents(const SheetRecord* s) {
  int32_t n = 0;
  for (const SheetComponent* c = s->firstComponent; c; c = c->next) ++n;
  return n;
}
int32_t CountNets(const SheetRecord* s) {
  int32_t n = 0;
  for (const SheetNet* net = s->firstNet; net; net = net->next) ++n;
  return n;
}
int32_t CountTexts(const SheetRecord* s) {
  int32_t n = 0;
  for (const SheetText* t = s->firstText; t; t = t->next) ++n;
  return n;
}

// Where everything of the sheet lies, leaving out ids, numbers and marks: the
// components' symbols and positions, the wires' points, the texts' strings
// and boxes, the nets' names. Sorted, so list order does not count.
std::string Geometry(SheetRecord* s, Point offset = Point{0, 0}, bool componentsOnly = false) {
  std::vector<std::string> lines;
  auto pt = [&](Point p) { return std::to_string(p.v - offset.v) + "," + std::to_string(p.h - offset.h); };
  for (SheetComponent* c = s->firstComponent; c; c = c->next)
    lines.push_back("component " + PoolStringOf(c->stored.symbolName, s->namePool) + " " + pt(c->stored.position));
  for (SheetNet* net = componentsOnly ? nullptr : s->firstNet.get(); net; net = net->next) {
    lines.push_back("net " + PoolStringOf(net->stored.name, s->namePool));
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      lines.push_back(std::string(IsPinNode(node) ? "pin " : "junction ") + pt(node->stored.position));
      for (SheetWire* w : node->wireSlots) {
        if (!w || w->startNode != node) continue;
        std::string line = "wire " + pt(w->start);
        for (int32_t k = 0; k < w->vertexCount; ++k) line += " " + pt(WireVertices(w)[k]);
        lines.push_back(line + " " + pt(w->end));
      }
    }
  }
  for (SheetText* t = componentsOnly ? nullptr : s->firstText; t; t = t->next)
    lines.push_back("text " + std::to_string(t->stored.textKind) + " " + SheetTextString(t, s->namePool) + " " +
                    pt(Point{t->stored.bounds.top, t->stored.bounds.left}));
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

class SheetClipboard : public editing_test::EditingSheet {
 protected:
  void SetUp() override {
    EditingSheet::SetUp();
    InstallSheetUndo();
    gSheetScrap = SheetScrapState{};
  }
  void TearDown() override {
    ClearSheetScrap();
    gSheetScrap = SheetScrapState{};
    SetClipboardLabelIndexEnabled(true);
    SetClipboardProjectNetNumbersGathered(true);
    EditingSheet::TearDown();
    HandSheetUndoKeeping(nullptr);
    gSheetDisposals.Remove("undo");
  }
  // A random block of the case's sheet selected: parts, net symbols and
  // junctions (so that nets fall apart in the copy).
  void SelectRandomBlock(std::mt19937& random) {
    auto percent = [&](uint32_t p) { return random() % 100 < p; };
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      if (percent(c->stored.componentFlags[0] & kComponentNetSymbol ? 50 : 60)) Select(c);
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (SheetNetNode* node = net->firstNode; node; node = node->next)
        if (!IsPinNode(node) && percent(50)) node->stored.flags[0] |= kNodeSelected;
  }
  // The selection cut now and then (its copy loses the same wires and
  // labels), else copied, and pasted once or twice into the target: beside
  // the block, or where the step beside finds no free place, at a click
  // below the parts.
  void CutOrCopyAndPasteAtRandom(std::mt19937& random, SheetRecord* target, uint32_t seed) {
    if (random() % 100 < 25)
      EXPECT_TRUE(CutSheetSelection(sheet_, kSheetWindowKind, false)) << seed;
    else
      EXPECT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false)) << seed;
    for (int paste = 0, pastes = 1 + int(random() % 2); paste < pastes; ++paste)
      if (!PasteSheetScrap(target, kSheetWindowKind)) {
        SetScrapOriginByClick(target, Point{int16_t(200 + 100 * paste), 40});
        EXPECT_TRUE(PasteSheetScrap(target, kSheetWindowKind)) << seed;
      }
  }
  // The pair with a free text, all selected.
  void BuildSelectedPair() {
    BuildPair();
    note_ = sheet_fixture::AddText(sheet_, kTextLoose, "NOTE", 0);
    SetTextFlagsWord(note_, kTextFlagSelected);
    sheet_->selectedTextCount = 1;
    Select(a_);
    Select(b_);
  }
  // A package of class-7 sections of the components with the fields given
  // (none: no fields), hiding the name "GND" of the sheet's name list.
  Handle AddPackage(const char* fields, const std::vector<SheetComponent*>& sections) {
    Handle package = NewSheetPackage(&sheet_->firstPackage, &sheet_->lastPackage);
    if (fields) {
      PackageOf(package)->packageFields = NewHandle(Size(std::strlen(fields)));
      std::memcpy(HandleData(PackageOf(package)->packageFields), fields, std::strlen(fields));
    }
    PackageOf(package)->sectionCount = int16_t(sections.size());
    PackageOf(package)->sections = NewHandleClear(Size(sections.size() * sizeof(ComponentSection)));
    for (size_t k = 0; k < sections.size(); ++k) {
      SectionsOf(PackageOf(package)->sections)[k].component = sections[k];
      SectionsOf(PackageOf(package)->sections)[k].classId = 7;
      sections[k]->stored.componentFlags[0] |= kComponentPackaged;
      sections[k]->stored.classId = 7;
    }
    AddPackageName(1, "GND");
    PackageOf(package)->hiddenNames = NewHandleClear(16);
    BitSet(HandleData(PackageOf(package)->hiddenNames), 0);
    if (fields) {
      EXPECT_EQ(AttachComponentToPackage(sheet_, package, false), noErr);
    }  // "U3.A", "U3.B"
    return package;
  }
  void AddPackageName(int16_t index, const std::string& text) {
    Handle name = NewPackageNameRecord(&sheet_->firstPackageName, &sheet_->lastPackageName);
    SetHandleSize(name, Size(kPackageNameHeadSize + 1 + text.size()));
    HandleAs<PackageNameRecord>(name)->index = index;
    HandleAs<PackageNameRecord>(name)->name[0] = uint8_t(text.size());
    std::memcpy(HandleAs<PackageNameRecord>(name)->name + 1, text.data(), text.size());
  }
  // A sheet of that file name holding a selected free text that shows it.
  SheetText* AddSelectedFileNameText(const char* fileName) {
    StringToPStr(fileName, sheet_->fileSpec.name);
    SheetText* t = sheet_fixture::AddText(sheet_, kTextLoose, "\\FILE", 0);
    ExpandTitleFieldText(sheet_, t);
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagSelected));
    ++sheet_->selectedTextCount;
    return t;
  }
  // A net symbol (an off-page one links the net across a project's sheets)
  // 60 points left of the node (a free pin, or a junction with slot 3
  // free), wired to it: the net is named as the symbol names it.
  SheetComponent* NameBySymbol(SheetNetNode* node, int16_t id, int16_t wireNumber, bool offPage) {
    SheetNet* net = node->net;
    const Point at{node->stored.position.v, int16_t(node->stored.position.h - 60)};
    SheetNetNode* symbolPin = nullptr;
    SheetComponent* symbol = Part(id, at, net, &symbolPin);
    symbol->stored.componentFlags[0] |= uint8_t(kComponentNetSymbol | (offPage ? kClipboardOffPageSymbolFlag : 0));
    SheetWire* w = sheet_fixture::AddWire(sheet_, symbolPin, 1, node, 3, at, node->stored.position, wireNumber);
    w->flags[0] |= kWireNetSymbolEnd;
    GetSheetWireBounds(w);
    GetSheetNetBounds(net);
    net->stored.flags[0] |= uint8_t(kNetTransparent | kNetHasNetSymbolEnd | (offPage ? kNetLinked : 0));
    return symbol;
  }
  // Bus "D" with member "D150", which a net symbol names: a part's pin
  // wired to a junction at (350, 250), wired on to the bus and to the symbol.
  // The part, the junction and the symbol are selected.
  void BuildSymbolNamedBusMember() {
    std::vector<SheetWire*> none;
    const Handle bus = BuildBus({}, &none);
    SheetNet* net = Net("D150");
    SheetNetNode* pin = nullptr;
    Select(Part(30, Point{300, 250}, net, &pin));
    SheetNetNode* junction = sheet_fixture::AddNode(net, Point{350, 250}, nullptr);
    sheet_fixture::AddWire(sheet_, pin, 1, junction, 1, Point{300, 250}, Point{350, 250}, 10);
    SheetWire* entry = sheet_fixture::AddWire(sheet_, junction, 2, nullptr, 0, Point{350, 250}, Point{400, 250}, 11);
    entry->flags[0] |= kWireBusEnd;
    entry->busSegment = SegmentsOf(bus)[0].number;
    net->stored.flags[0] |= kNetBusMember;
    AddNetToBus(bus, net);
    junction->stored.flags[0] |= kNodeSelected;
    Select(NameBySymbol(junction, 60, 12, false));
  }
  // The pair, its net named "D150" as a net symbol at its wire's end names it, in no bus.
  void BuildSymbolNamedPlainNet() {
    BuildPair();
    Str255 name;
    StringToPStr("D150", name);
    SetSheetNetName(net_, sheet_->namePool, name);
    wire_->flags[0] |= kWireNetSymbolEnd;
    net_->stored.flags[0] |= kNetTransparent | kNetHasNetSymbolEnd;
  }
  SheetText* note_ = nullptr;
};

TEST_F(SheetClipboard, CutThenPastePutsEverythingBackAndEachFurtherPasteLands36PointsOn) {
  BuildSelectedPair();
  const std::string before = Geometry(sheet_);
  ASSERT_TRUE(CutSheetSelection(sheet_, kSheetWindowKind, false));
  EXPECT_EQ(CountComponents(sheet_), 0);
  EXPECT_EQ(CountNets(sheet_), 0);
  EXPECT_EQ(CountTexts(sheet_), 0);
  EXPECT_EQ(CountComponents(gScrapSheet), 2);
  EXPECT_EQ(gSheetScrap.flags, kScrapHoldsContents | kScrapFromCut);
  ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
  EXPECT_EQ(Geometry(sheet_), before);
  EXPECT_EQ(sheet_->selectedComponentCount, 2);
  // The scrap stays: each further paste lands 36 points down and right of the last.
  for (int16_t step : {36, 72}) {
    SCOPED_TRACE(step);
    ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
    ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));  // only what was just pasted
    const Point back{int16_t(step - gSheetScrap.origin.v), int16_t(step - gSheetScrap.origin.h)};
    const std::string shifted = Geometry(gScrapSheet, back, true);
    std::string components;
    std::istringstream lines(before);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("component", 0) == 0) components += line + "\n";
    EXPECT_EQ(shifted, components);
  }
  EXPECT_EQ(CountComponents(sheet_), 6);
}

// Parts drawn by their pins alone (a pin and no graphic element, their
// stored bounds empty, as the ASCII import leaves them for such decals),
// parts with a body, and both on one sheet: A and B wired as net "N1", C
// alone. Each row selects all (or C alone), cuts or copies, and pastes: every
// selected part is taken whatever it is drawn with. Checked are the sheet's
// parts and its net list (each net as the points of its pins) after the cut
// and after the paste. The parts of pins alone were once left out: with only
// them selected the selection's box was empty, so that Copy took nothing and
// Cut removed nothing, and beside a part with a body their empty bounds,
// moved into the scrap, wrapped round into a box far off that the paste
// was then pinned back from.
struct PinPartsRow {
  const char* name;
  bool pinOnly[3];  // A, B, C
  bool cut;
  bool aloneC;  // C alone selected, else all
};

class SheetClipboardPinParts : public SheetClipboard, public ::testing::WithParamInterface<PinPartsRow> {
 protected:
  // A part whose pin stands at `pin` (its far end 10 left), with a 40 x 40
  // body left of it or none, its node in the net when one is given.
  SheetComponent* AddPart(int16_t id, Point pin, bool pinOnly, SheetNet* net) {
    SheetComponent* c = sheet_fixture::AddComponent(sheet_, id, pin, pinOnly ? "PIN" : "PART");
    if (!pinOnly) {
      const Point a{int16_t(pin.v - 20), int16_t(pin.h - 50)}, b{int16_t(pin.v + 20), int16_t(pin.h - 10)};
      AppendSheetElement(NewRectElement(kElementRect, a, b, 1, 0, 0, false), &c->firstElement, &c->lastElement);
    }
    AppendSheetElement(NewNodeElement(pin, Point{pin.v, int16_t(pin.h - 10)}, 1, 1, 0, 0, 0, false), &c->firstElement,
                       &c->lastElement);
    GetComponentBounds(c);
    EXPECT_EQ(EmptyRect(&c->stored.bounds), pinOnly);
    if (net) sheet_fixture::AddNode(net, pin, c);
    return c;
  }
  static std::string PartLine(SheetRecord* s, const SheetComponent* c, int16_t step) {
    return PoolStringOf(c->stored.symbolName, s->namePool) + " " + std::to_string(c->stored.position.v + step) + "," +
           std::to_string(c->stored.position.h + step);
  }
  // The parts as their symbols and positions (moved by step both ways), sorted.
  static std::vector<std::string> Parts(SheetRecord* s, int16_t step = 0) {
    std::vector<std::string> parts;
    for (SheetComponent* c = s->firstComponent; c; c = c->next) parts.push_back(PartLine(s, c, step));
    std::sort(parts.begin(), parts.end());
    return parts;
  }
  // Each net as the points of its pins (moved by step; "?" for a pin node
  // whose part draws no pin there), sorted; the nets sorted.
  static std::vector<std::string> PinNets(SheetRecord* s, int16_t step = 0) {
    std::vector<std::string> nets;
    for (SheetNet* net = s->firstNet; net; net = net->next) {
      std::vector<std::string> pins;
      for (SheetNetNode* node = net->firstNode; node; node = node->next) {
        if (!IsPinNode(node)) continue;
        bool drawn = false;
        for (const SheetElement* e = node->component ? node->component->firstElement : nullptr; e; e = e->next)
          drawn |= e->head.kind == kElementNode && EqualPt(e->head.points[0], node->stored.position);
        const Point at = node->stored.position;
        pins.push_back(drawn ? std::to_string(at.v + step) + "," + std::to_string(at.h + step) : "?");
      }
      std::sort(pins.begin(), pins.end());
      std::string line;
      for (const std::string& p : pins) line += (line.empty() ? "" : " ") + p;
      nets.push_back(line);
    }
    std::sort(nets.begin(), nets.end());
    return nets;
  }
  static std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
  }
};

TEST_P(SheetClipboardPinParts, EverySelectedPartIsCutOrCopiedAndPastedWithItsNet) {
  const PinPartsRow& row = GetParam();
  SheetNet* net = Net("N1");
  AddPart(1, Point{100, 100}, row.pinOnly[0], net);
  AddPart(2, Point{100, 300}, row.pinOnly[1], net);
  SheetComponent* c = AddPart(3, Point{200, 200}, row.pinOnly[2], nullptr);
  sheet_fixture::AddWire(sheet_, net->firstNode, 1, net->firstNode->next, 1, Point{100, 100}, Point{100, 300}, 1);
  GetSheetNetBounds(net);
  // The sheet as it is, and each part and net 36 points down and right.
  const std::vector<std::string> parts = Parts(sheet_), nets = PinNets(sheet_);
  std::vector<std::string> moved = Parts(sheet_, 36), movedNets = PinNets(sheet_, 36), left;
  ASSERT_EQ(nets, (std::vector<std::string>{"100,100 100,300"}));
  if (row.aloneC) {
    Select(c);
    moved = {PartLine(sheet_, c, 36)};
    movedNets = {};
    for (const std::string& p : parts)
      if (p != PartLine(sheet_, c, 0)) left.push_back(p);
  } else {
    SelectAllInSheet(sheet_, kSheetWindowKind, false);
  }

  ASSERT_TRUE(row.cut ? CutSheetSelection(sheet_, kSheetWindowKind, false)
                      : CopySheetSelection(sheet_, kSheetWindowKind, false));
  EXPECT_EQ(CountComponents(gScrapSheet), int32_t(moved.size()));
  if (row.cut) {
    EXPECT_EQ(Parts(sheet_), left);
    EXPECT_EQ(PinNets(sheet_), row.aloneC ? nets : std::vector<std::string>{});
  }
  ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
  EXPECT_EQ(sheet_->selectedComponentCount, int16_t(moved.size()));
  if (row.cut) {
    // Back where it was.
    EXPECT_EQ(Parts(sheet_), parts);
    EXPECT_EQ(PinNets(sheet_), nets);
  } else {
    // 36 points down and right, beside what was taken: the whole sheet
    // pasted into itself, or C once more.
    EXPECT_EQ(Parts(sheet_), Joined(parts, moved));
    EXPECT_EQ(PinNets(sheet_), Joined(nets, movedNets));
  }
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, SheetClipboardPinParts,
                         ::testing::Values(PinPartsRow{"PinsCopied", {true, true, true}, false, false},
                                           PinPartsRow{"PinsCut", {true, true, true}, true, false},
                                           PinPartsRow{"BodiesCopied", {false, false, false}, false, false},
                                           PinPartsRow{"BodiesCut", {false, false, false}, true, false},
                                           PinPartsRow{"BothCopied", {true, false, true}, false, false},
                                           PinPartsRow{"BothCut", {true, false, true}, true, false},
                                           PinPartsRow{"APinPartCopiedAlone", {false, true, true}, false, true},
                                           PinPartsRow{"APinPartCutAlone", {false, true, true}, true, true}),
                         [](const ::testing::TestParamInfo<PinPartsRow>& info) { return info.param.name; });

struct PastePlace {
  const char* name;
  bool cut;
  bool click;
  int16_t expected;  // offset of the first paste from the original, both ways
};

TEST_F(SheetClipboard, TheFirstPasteLandsByHowTheScrapCameAndWhereTheUserClicked) {
  const PastePlace kPlaces[] = {
      {"copy", false, false, 36},
      {"cut", true, false, 0},
      {"click", false, true, 54},
  };
  for (const PastePlace& place : kPlaces) {
    SCOPED_TRACE(place.name);
    RenewSheet();
    BuildSelectedPair();
    const Rect first = a_->stored.bounds;
    const Point aAt = a_->stored.position;
    const bool done = place.cut ? CutSheetSelection(sheet_, kSheetWindowKind, false)
                                : CopySheetSelection(sheet_, kSheetWindowKind, false);
    ASSERT_TRUE(done);
    // The click puts the contents' top-left grid point where it lands.
    const Point origin = gSheetScrap.origin;
    if (place.click) SetScrapOriginByClick(sheet_, Point{int16_t(origin.v + 54), int16_t(origin.h + 54)});
    ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
    SheetComponent* pasted = sheet_->lastComponent;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      if (c->stored.componentFlags[0] & kComponentSelected) {
        pasted = c;
        break;
      }
    EXPECT_EQ(pasted->stored.position.v, aAt.v + place.expected);
    EXPECT_EQ(pasted->stored.position.h, aAt.h + place.expected);
    EXPECT_EQ(pasted->stored.bounds.left - first.left, place.expected);
  }
}

TEST_F(SheetClipboard, WithoutWiringTheComponentsGoAloneAndWithItTheirWiresAndNetSymbolsCome) {
  BuildPair();
  // Part c with a net symbol wired straight to its pin.
  SheetNetNode *cPin = nullptr, *symbolPin = nullptr;
  SheetComponent* c = Part(3, Point{300, 100}, net_, &cPin);
  SheetComponent* symbol = Part(7, Point{300, 40}, net_, &symbolPin);
  symbol->stored.componentFlags[0] |= kComponentNetSymbol;
  sheet_fixture::AddWire(sheet_, symbolPin, 1, cPin, 1, Point{300, 40}, Point{300, 100}, 2);
  Select(c);
  Select(symbol);
  ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, true));
  EXPECT_EQ(CountComponents(gScrapSheet), 1);
  EXPECT_EQ(CountNets(gScrapSheet), 0);
  EXPECT_FALSE(symbol->stored.componentFlags[0] & kComponentSelected);
  ClearSheetSelection(sheet_);
  Select(a_);
  Select(c);
  ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
  EXPECT_EQ(CountComponents(gScrapSheet), 3);  // a, c and c's net symbol
  // c's wire to the symbol; a's wire, which would end open where b's pin was,
  // stays behind with b.
  ASSERT_EQ(CountNets(gScrapSheet), 1);
  int32_t wires = 0, openEnds = 0;
  for (SheetNet* net = gScrapSheet->firstNet; net; net = net->next)
    for (SheetNetNode* n = net->firstNode; n; n = n->next)
      for (SheetWire* w : n->wireSlots)
        if (w && (w->startNode == n || !w->startNode)) ++wires, openEnds += !w->endNode || !w->startNode;
  EXPECT_EQ(wires, 1);
  EXPECT_EQ(openEnds, 0);
  EXPECT_EQ(CountComponents(sheet_), 4);  // a copy takes nothing away
}

TEST_F(SheetClipboard, CopyEmptiesTheUndoRecordAndSelectAllTakesComponentsJunctionsAndFreeTexts) {
  BuildSelectedPair();
  MoveSheetSelection(sheet_, 9, 0);
  ASSERT_EQ(GetSheetUndo(sheet_)->kind, kUndoMove);
  ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
  EXPECT_EQ(GetSheetUndo(sheet_)->kind, kUndoNothing);

  ClearSheetSelection(sheet_);
  SheetNetNode* junction = sheet_fixture::AddNode(net_, Point{100, 200}, nullptr);
  SheetText* refDes = sheet_->firstText;  // "U1" of a
  ASSERT_EQ(refDes->stored.textKind, kTextRefDes);
  SelectAllInSheet(sheet_, kSheetWindowKind, false);
  EXPECT_EQ(sheet_->selectedComponentCount, 2);
  EXPECT_TRUE(junction->stored.flags[0] & kNodeSelected);
  EXPECT_TRUE(TextFlagsWord(note_) & kTextFlagSelected);
  EXPECT_FALSE(TextFlagsWord(refDes) & kTextFlagSelected);
  ClearSheetSelection(sheet_);
  SelectAllInSheet(sheet_, kSheetWindowKind, true);  // texts only, of every kind
  EXPECT_EQ(sheet_->selectedComponentCount, 0);
  EXPECT_EQ(sheet_->selectedTextCount, 2);
}

TEST_F(SheetClipboard, ACutOrPasteThatRunsOutOfMemoryLeavesTheSheetWhole) {
  BuildSelectedPair();
  const std::string whole = Geometry(sheet_);
  int32_t refusedCuts = 0;
  for (int32_t after = 0;; ++after) {
    SCOPED_TRACE(after);
    RenewSheet();
    BuildSelectedPair();
    ClearSheetScrap();
    const size_t messages = presenter_.Messages().size();
    const bool met = RunFailingAt(after, [&] { CutSheetSelection(sheet_, kSheetWindowKind, false); });
    if (CountComponents(sheet_) == 2) {
      ++refusedCuts;
      EXPECT_EQ(Geometry(sheet_), whole);
      EXPECT_EQ(gScrapSheet, nullptr);
      ASSERT_GT(presenter_.Messages().size(), messages);
      EXPECT_EQ(presenter_.Messages().back().request.text, kCopyNoMemoryMessage);
    } else {
      EXPECT_EQ(CountComponents(sheet_), 0);
      ASSERT_NE(gScrapSheet, nullptr);
      EXPECT_EQ(CountComponents(gScrapSheet), 2);
      EXPECT_EQ(CountTexts(gScrapSheet), 2);
    }
    if (!met) break;
  }
  EXPECT_GT(refusedCuts, 0);

  RenewSheet();
  BuildSelectedPair();
  ASSERT_TRUE(CutSheetSelection(sheet_, kSheetWindowKind, false));
  int32_t refusedPastes = 0;
  for (int32_t after = 0;; ++after) {
    SCOPED_TRACE(after);
    gSheetScrap.flags &= uint16_t(~kScrapPasted);
    const size_t messages = presenter_.Messages().size();
    bool pasted = false;
    const bool met = RunFailingAt(after, [&] { pasted = PasteSheetScrap(sheet_, kSheetWindowKind); });
    if (!pasted) {
      ++refusedPastes;
      EXPECT_EQ(CountComponents(sheet_), 0);
      EXPECT_EQ(CountNets(sheet_), 0);
      EXPECT_EQ(CountTexts(sheet_), 0);
      EXPECT_EQ(TakeLowestNumber(sheet_->componentIdSet, kMaxSixteenBitNumber), 1);
      ReleaseNumber(sheet_->componentIdSet, 1);
      ASSERT_GT(presenter_.Messages().size(), messages);
      EXPECT_EQ(presenter_.Messages().back().request.text, kPasteNoMemoryMessage);
    } else {
      EXPECT_EQ(Geometry(sheet_), whole);
      // Taken out again for the next round.
      ASSERT_TRUE(CutSheetSelection(sheet_, kSheetWindowKind, false));
    }
    if (!met) break;
  }
  EXPECT_GT(refusedPastes, 0);
}

// A sheet numbers its parts and wires with 16-bit numbers: a paste that
// needs more than are left is refused and says so, with the counts, not as
// a lack of memory (which it was said to be). The sheets are filled with
// plain parts, or with open wires, up to one short of or at the limit.
TEST_F(SheetClipboard, APasteThatWouldPassASheetsPartOrWireLimitSaysSo) {
  struct Case {
    const char* things;
    int32_t held, pasted;
  };
  for (const Case& row : {Case{"parts", 32766, 2}, Case{"wires", 32767, 1}}) {
    SCOPED_TRACE(row.things);
    RenewSheet();
    BuildSelectedPair();
    ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
    ClearSheetSelection(sheet_);
    const bool parts = std::string(row.things) == "parts";
    SheetNet* loose = parts ? nullptr : AppendSheetNet(NewSheetNet(), &sheet_->firstNet, &sheet_->lastNet);
    for (int32_t n = 3; n <= row.held + (parts ? 0 : 1); ++n) {
      const Point at{int16_t(1000 + n / 200 * 10), int16_t(n % 200 * 10)};
      if (parts)
        sheet_fixture::AddComponent(sheet_, int16_t(n), at, "PART");
      else
        sheet_fixture::AddWire(sheet_, sheet_fixture::AddNode(loose, at, nullptr), 1, nullptr, 0, at,
                               Point{at.v, int16_t(at.h + 5)}, int16_t(n - 1));
    }
    const int32_t components = CountComponents(sheet_), nets = CountNets(sheet_);
    const size_t messages = presenter_.Messages().size();
    EXPECT_FALSE(PasteSheetScrap(sheet_, kSheetWindowKind));
    ASSERT_EQ(presenter_.Messages().size(), messages + 1);
    const std::string said = presenter_.Messages().back().request.text;
    EXPECT_EQ(said, PasteTooManyMessage(row.things, row.held, row.pasted));
    EXPECT_NE(said.find("at most 32,767 " + std::string(row.things)), std::string::npos) << said;
    EXPECT_NE(said.find("32,768 in all"), std::string::npos) << said;
    EXPECT_EQ(said.find("memory"), std::string::npos) << said;
    // Taken back whole: the numbers the paste took are free again.
    EXPECT_EQ(CountComponents(sheet_), components);
    EXPECT_EQ(CountNets(sheet_), nets);
    Handle set = parts ? sheet_->componentIdSet : sheet_->wireNumberSet;
    EXPECT_EQ(TakeLowestNumber(set, kMaxSixteenBitNumber), parts ? 32767 : 0);
    if (parts) ReleaseNumber(set, 32767);
  }
}

TEST_F(SheetClipboard, APastedNetWhoseNameIsTakenGetsAFreshAutomaticName) {
  BuildSelectedPair();
  ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
  ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
  ASSERT_EQ(CountNets(sheet_), 2);
  const std::string first = PoolStringOf(sheet_->firstNet->stored.name, sheet_->namePool);
  const std::string second = PoolStringOf(sheet_->lastNet->stored.name, sheet_->namePool);
  EXPECT_EQ(first, "N1");
  EXPECT_NE(second, "N1");
  EXPECT_FALSE(second.empty());
}

TEST_F(SheetClipboard, ACutComponentLeavesItsPackageAndTheLastOneTakesThePackageAlong) {
  BuildPair();
  Handle package = AddPackage("PART\tU3", {a_, b_});
  Select(a_);
  ASSERT_TRUE(CutSheetSelection(sheet_, kSheetWindowKind, false));
  ASSERT_EQ(sheet_->firstPackage, package);
  EXPECT_EQ(SectionsOf(PackageOf(package)->sections)[0].component, nullptr);
  EXPECT_EQ(SectionsOf(PackageOf(package)->sections)[1].component, b_);
  EXPECT_FALSE(sheet_fixture::WriteSheetBytes(sheet_).empty());
  ASSERT_NE(gScrapSheet->firstPackage, Handle(0));
  ClearSheetSelection(sheet_);
  Select(b_);
  ASSERT_TRUE(CutSheetSelection(sheet_, kSheetWindowKind, false));
  EXPECT_EQ(sheet_->firstPackage, Handle(0));
  EXPECT_FALSE(sheet_fixture::WriteSheetBytes(sheet_).empty());
}

// Where pasted sections go: back into the package they left, into a new
// package of a fresh designator beside the one they were copied from, or
// into a package of their own designator on a sheet without it.
struct PackagePaste {
  const char* name;
  bool cut;                // only A cut, else A and B copied
  bool otherSheet;         // pasted into a fresh sheet holding the name "VCC" already
  int32_t packages;        // on the sheet after the paste
  const char* designator;  // of the package the pasted A joined (the lowest free one when renamed)
};

class SheetClipboardPackages : public SheetClipboard, public ::testing::WithParamInterface<PackagePaste> {};

TEST_P(SheetClipboardPackages, PastedSectionsJoinTheSheetsPackages) {
  const PackagePaste& row = GetParam();
  BuildPair();
  AddPackage("PART\tU3", {a_, b_});
  Select(a_);
  if (!row.cut) Select(b_);
  ASSERT_TRUE(row.cut ? CutSheetSelection(sheet_, kSheetWindowKind, false)
                      : CopySheetSelection(sheet_, kSheetWindowKind, false));
  if (row.otherSheet) {
    RenewSheet();
    AddPackageName(1, "VCC");
  }
  ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
  int32_t packages = 0;
  for (Handle p = sheet_->firstPackage; p; p = PackageOf(p)->next) ++packages;
  EXPECT_EQ(packages, row.packages);
  // The pasted A: the first pasted component, selected.
  SheetComponent* pastedA = nullptr;
  for (SheetComponent* c = sheet_->firstComponent; c && !pastedA; c = c->next)
    if (c->stored.componentFlags[0] & kComponentSelected) pastedA = c;
  ASSERT_NE(pastedA, nullptr);
  EXPECT_TRUE(pastedA->stored.componentFlags[0] & kComponentPackaged);
  Handle joined = 0;
  for (Handle p = sheet_->firstPackage; p && !joined; p = PackageOf(p)->next)
    if (SectionsOf(PackageOf(p)->sections)[0].component == pastedA) joined = p;
  ASSERT_NE(joined, Handle(0));
  EXPECT_EQ(GetTabField(PackageOf(joined)->packageFields, 2), row.designator);
  // Its hidden name is one of this sheet's names.
  Handle name = sheet_->firstPackageName;
  while (name && !BitTst(HandleData(PackageOf(joined)->hiddenNames), HandleAs<PackageNameRecord>(name)->index - 1))
    name = HandleAs<PackageNameRecord>(name)->next;
  ASSERT_NE(name, Handle(0));
  EXPECT_EQ(PackageNameText(name), "GND");
  // A new package wrote its designator into its sections.
  if (!row.cut) {
    EXPECT_EQ(GetSheetComponentRefDes(pastedA, sheet_, false), std::string(row.designator) + ".A");
  }
  EXPECT_FALSE(sheet_fixture::WriteSheetBytes(sheet_).empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, SheetClipboardPackages,
                         ::testing::Values(PackagePaste{"CutSectionReturnsToItsPackage", true, false, 1, "U3"},
                                           PackagePaste{"CopyBesideItsPackageIsRenamed", false, false, 2, "U1"},
                                           PackagePaste{"CopyIntoAnotherSheetKeepsItsName", false, true, 1, "U3"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Pasting a block of packaged gates beside the packages it was copied from:
// every pasted package takes the next free designator of its prefix, and the
// paste (which reads the copy back) walks the sheet's texts and components a number of times that does
// not grow with the packages or the sheet, nor searches the sheet's whole
// pool for each name and designator it stores, nor walks the sheet's package
// names (each package hides one of its own) for each name it finds.
TEST_F(SheetClipboard, PastingPackagedGatesWalksTheSheetANumberOfTimesThatDoesNotGrow) {
  uint64_t walks[2][kSheetListKinds] = {};
  uint64_t poolBytes[2] = {}, nameWalks[2] = {};
  for (int32_t size : {0, 1}) {
    const int32_t packages = size ? 80 : 20;
    RenewSheet();
    sheet_fixture::AddPackagedGates(sheet_, 8 * packages, packages, "N");
    ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k));
    poolBytes[size] = PoolBytesSearched();
    nameWalks[size] = gPackageNameListWalks;
    ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k)) - walks[size][k];
    poolBytes[size] = PoolBytesSearched() - poolBytes[size];
    nameWalks[size] = gPackageNameListWalks - nameWalks[size];
    // The pasted packages hide the names of those they were copied from, which the sheet holds already.
    int32_t names = 0;
    for (Handle h = sheet_->firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next) ++names;
    EXPECT_EQ(names, 4 * packages + 1);
    Handle pasted = sheet_->firstPackage;
    for (int32_t k = 0; k < 4 * packages; ++k) pasted = PackageOf(pasted)->next;
    for (int32_t k = 0; k < packages; ++k, pasted = PackageOf(pasted)->next) {
      Handle set = PackageOf(pasted)->hiddenNames;
      EXPECT_TRUE(BitTst(HandleData(set), 0) && BitTst(HandleData(set), k + 1)) << k;
    }
    // The pasted packages follow the sheet's 4 x packages, renumbered on from there.
    int32_t n = 0;
    for (Handle p = sheet_->firstPackage; p; p = PackageOf(p)->next, ++n)
      ASSERT_EQ(GetTabField(PackageOf(p)->packageFields, 2), "U" + std::to_string(n + 1)) << size;
    EXPECT_EQ(n, 5 * packages);
    SheetComponent* last = sheet_->lastComponent;
    EXPECT_TRUE(last->stored.componentFlags[0] & kComponentSelected);
    EXPECT_EQ(GetSheetComponentRefDes(last, sheet_, false), "U" + std::to_string(5 * packages) + ".B");
  }
  for (int32_t k = 0; k < kSheetListKinds; ++k) EXPECT_EQ(walks[1][k], walks[0][k]) << k;
  EXPECT_EQ(poolBytes[1], poolBytes[0]) << "bytes of the pool searched";
  EXPECT_EQ(nameWalks[1], nameWalks[0]) << "walks of the package names";
}

// A whole sheet of named nets (each wired between the pins of two parts,
// with a stub up from a junction on the way that ends open) copied and
// pasted into itself, at two sizes: every pasted net finds its name taken and
// gets a fresh automatic one, the pasted stubs of every other net end on a
// pin of the net they were copied from (36 points down and right) and are
// left out, the others end on nothing and stay; and the sheet's nets are walked a
// number of times that does not grow with the nets named and the open ends
// (a look-up of each name in the whole net list, and then a walk of the net
// list for each open end to find what lies there, made it grow with their
// square).
TEST_F(SheetClipboard, PastingNamedNetsIntoTheirSheetWalksItsNetsANumberOfTimesThatDoesNotGrow) {
  uint64_t walks[2][kSheetListKinds] = {};
  for (int32_t size : {0, 1}) {
    const int32_t nets = size ? 300 : 75;  // 600 and 150 components
    RenewSheet();
    std::set<std::pair<int16_t, int16_t>> openEnds;
    for (int32_t k = 0; k < nets; ++k) {
      SheetNet* net = Net(("S" + std::to_string(k)).c_str());
      const Point from{int16_t(100 + 40 * (k / 20)), int16_t(100 + 80 * (k % 20))};
      const Point to{from.v, int16_t(from.h + 40)};
      SheetNetNode *pa = nullptr, *pb = nullptr;
      Select(Part(int16_t(2 * k + 1), from, net, &pa));
      Select(Part(int16_t(2 * k + 2), to, net, &pb));
      // The wire turns into a selected junction 4 points on, whence the stub
      // goes up 36 (its copy ends on this net's second pin) or 27 (on nothing).
      const Point fork{from.v, int16_t(from.h + 4)};
      SheetNetNode* junction = sheet_fixture::AddNode(net, fork, nullptr);
      junction->stored.flags[0] |= kNodeSelected;
      sheet_fixture::AddWire(sheet_, pa, 1, junction, 3, from, fork, int16_t(k + 1));
      sheet_fixture::AddWire(sheet_, junction, 1, pb, 1, fork, to, int16_t(nets + k + 1));
      const Point stubEnd{int16_t(fork.v - (k % 2 ? 27 : 36)), fork.h};
      sheet_fixture::AddWire(sheet_, junction, 2, nullptr, 0, fork, stubEnd, int16_t(2 * nets + k + 1));
      openEnds.insert({stubEnd.v, stubEnd.h});
      if (k % 2) openEnds.insert({int16_t(stubEnd.v + 36), int16_t(stubEnd.h + 36)});
      GetSheetNetBounds(net);
    }
    ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k));
    ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k)) - walks[size][k];
    std::set<std::string> names;
    std::set<std::pair<int16_t, int16_t>> ends;
    int32_t n = 0;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next, ++n) {
      const std::string name = PoolStringOf(net->stored.name, sheet_->namePool);
      if (n < nets) {
        ASSERT_EQ(name, "S" + std::to_string(n)) << size;
      }
      EXPECT_TRUE(names.insert(name).second) << name;
      for (SheetWire* w : SheetNetWires(net))
        if (!w->endNode) ends.insert({w->end.v, w->end.h});
    }
    EXPECT_EQ(n, 2 * nets);
    EXPECT_EQ(ends, openEnds) << size;
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  }
  EXPECT_EQ(walks[1][kSheetNetList], walks[0][kSheetNetList]);
}

// Duplicating a block of designated parts with the preference "Make pasted
// Reference Designators unique": every pasted part takes the next free
// number in paste order, and the sheet's texts are walked a number of times
// that does not grow with the block or the sheet.
TEST_F(SheetClipboard, DuplicatingDesignatedPartsRenumbersThemWalkingTheSheetANumberOfTimesThatDoesNotGrow) {
  gSchematicPrefs->namingOptions |= kUniquePastedRefDes;
  uint64_t walks[2][kSheetListKinds] = {};
  for (int32_t size : {0, 1}) {
    const int32_t block = size ? 80 : 20;
    RenewSheet();
    sheet_fixture::AddDesignatedParts(sheet_, 4 * block, block);
    ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k));
    ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k)) - walks[size][k];
    int32_t n = 0;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next, ++n) {
      SheetText* t = FindComponentRefDesText(sheet_->firstText, c->stored.componentId);
      ASSERT_NE(t, nullptr) << n;
      ASSERT_EQ(SheetTextString(t, sheet_->namePool), "R" + std::to_string(n + 1)) << size;
    }
    EXPECT_EQ(n, 5 * block);
  }
  gSchematicPrefs->namingOptions &= uint16_t(~kUniquePastedRefDes);
  for (int32_t k = 0; k < kSheetListKinds; ++k) EXPECT_EQ(walks[1][k], walks[0][k]) << k;
}

// What the random pastes below compare of a sheet: its nets' names in list
// order, the texts that show them (net labels, net symbols' names), its net
// list and records; its nets are sound.
std::string DescribeNamedNets(SheetRecord* s) {
  EXPECT_EQ(editing_test::NetInvariantFaults(s), "");
  std::string description;
  for (SheetNet* net = s->firstNet; net; net = net->next)
    description += "net " + PoolStringOf(net->stored.name, s->namePool) + "\n";
  for (SheetText* t = s->firstText; t; t = t->next)
    if (t->stored.textKind == kTextNetLabel || t->stored.textKind == kTextName)
      description += std::to_string(t->stored.textKind) + " " + SheetTextString(t, s->namePool) + "\n";
  return description + report_test::BoardNetListOf(s) + sheet_fixture::DescribeSheet(s);
}

// The name of the net each wire's label (by its number) should show.
std::map<int16_t, std::string> NetNamesByWire(SheetRecord* s) {
  std::map<int16_t, std::string> names;
  for (SheetNet* net = s->firstNet; net; net = net->next)
    for (SheetWire* w : SheetNetWires(net)) names[w->number] = PoolStringOf(net->stored.name, s->namePool);
  return names;
}

// A block of wired parts (sheet_fixture::AddWiredNamedParts: nets named
// automatically and by hand, each wire between parts labelled, a GND symbol
// to each ten parts) copied and pasted beside itself, the block and its
// sheet at two sizes, the larger four times the smaller: every pasted net but
// GND finds its name taken and gets a fresh automatic one, which its label
// shows, and the pasted GND nets join the sheet's. The sheet's lists are
// walked a number of times that does not grow with them: the Copy read every
// text for the label of each wire it left behind, and the Paste for the
// labels and symbol names of each net it renamed, which grew with the square
// of the sheet.
TEST_F(SheetClipboard, PastingLabelledNetsBesideThemselvesWalksTheSheetANumberOfTimesThatDoesNotGrow) {
  uint64_t walks[2][kSheetListKinds] = {}, layouts[2] = {};
  for (int32_t size : {0, 1}) {
    SCOPED_TRACE(size);
    const int32_t block = size ? 80 : 20, parts = 10 * block;
    RenewSheet();
    sheet_fixture::AddWiredNamedParts(sheet_, parts, block);
    const int32_t nets = CountNets(sheet_), grounds = parts / 10, automatic = parts / 10 * 9;
    ClearSheetScrap();  // the scrap the Copy replaces, walked as it goes, is the same at both sizes
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k));
    layouts[size] = SheetLayoutIndexBuilds();
    ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
    ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k)) - walks[size][k];
    layouts[size] = SheetLayoutIndexBuilds() - layouts[size];
    // Nine automatic and three given names to each ten parts pasted, named on
    // from the sheet's last number in paste order; GND joined.
    std::set<std::string> names;
    int32_t n = 0, fresh = 0, ground = 0;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next, ++n) {
      const std::string name = PoolStringOf(net->stored.name, sheet_->namePool);
      if (name == "GND") {
        ++ground;
        continue;
      }
      EXPECT_TRUE(names.insert(name).second) << name;
      if (n >= nets) {
        EXPECT_EQ(name, "N" + std::to_string(automatic + ++fresh));
      }
    }
    EXPECT_EQ(fresh, block / 10 * 12);
    EXPECT_EQ(ground, grounds);
    EXPECT_EQ(n, nets + fresh);
    const std::map<int16_t, std::string> byWire = NetNamesByWire(sheet_);
    int32_t labels = 0;
    for (SheetText* t = sheet_->firstText; t; t = t->next)
      if (t->stored.textKind == kTextNetLabel) {
        ++labels;
        ASSERT_EQ(SheetTextString(t, sheet_->namePool), byWire.at(t->stored.ownerNumber)) << t->stored.ownerNumber;
      }
    EXPECT_EQ(labels, parts / 10 * 12 + fresh);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  }
  for (int32_t k = 0; k < kSheetListKinds; ++k) EXPECT_EQ(walks[1][k], walks[0][k]) << k;
  // The layout of the copy, and of the sheet with the paste in it, for the
  // next free automatic name: built once each, not again for each name.
  EXPECT_EQ(layouts[0], 2u);
  EXPECT_EQ(layouts[1], 2u);
}

// Every other part of a sheet of wired parts (sheet_fixture::AddWiredNamedParts)
// cut, the sheet at two sizes, the larger four times the smaller: the cut
// parts nearly every wire between parts, each from a pin of a part left
// behind whose designator the scrap keeps to tell of the wire, and its lists
// are walked a number of times that does not grow with them (the cut read
// every text of the sheet for the designator of each parted wire, which grew
// with the square of the sheet).
TEST_F(SheetClipboard, CuttingEveryOtherWiredPartWalksTheSheetANumberOfTimesThatDoesNotGrow) {
  uint64_t walks[2][kSheetListKinds] = {};
  for (int32_t size : {0, 1}) {
    SCOPED_TRACE(size);
    const int32_t parts = size ? 800 : 200;
    RenewSheet();
    sheet_fixture::AddWiredNamedParts(sheet_, parts, 0);
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      if (c->stored.componentId % 2 && !(c->stored.componentFlags[0] & kComponentNetSymbol)) Select(c);
    ClearSheetScrap();
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k));
    ASSERT_TRUE(CutSheetSelection(sheet_, kSheetWindowKind, false));
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k)) - walks[size][k];
    EXPECT_EQ(CountComponents(sheet_), parts / 2);  // the GND symbols go with the first part of each ten
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  }
  for (int32_t k = 0; k < kSheetListKinds; ++k) EXPECT_EQ(walks[1][k], walks[0][k]) << k;
}

// A block of parts hanging from the junctions of bars
// (sheet_fixture::AddPartsOnBars), cut, every junction it parts a wire from
// kept for it, and pasted back: each returning wire joins its bar's net
// again, the sheet is as it was, and its lists are walked (and its nets
// searched for the one before a net that goes) a number of times that grows
// with neither the block nor the sheet. The former paste back read every
// text of the sheet for each net it joined to a bar (for the labels of the
// net's new name), which grew with the product of the block and the sheet.
TEST_F(SheetClipboard, PastingBackABlockCutFromKeptJunctionsWalksTheSheetANumberOfTimesThatDoesNotGrow) {
  uint64_t walks[2][kSheetListKinds] = {}, searched[2] = {};
  for (int32_t size : {0, 1}) {
    SCOPED_TRACE(size);
    const int32_t parts = size ? 3200 : 800, bars = parts / 400, block = size ? 320 : 80;
    RenewSheet();
    sheet_fixture::AddPartsOnBars(sheet_, parts, size ? 4 : 2, size ? 40 : 20);
    ASSERT_EQ(sheet_->selectedComponentCount, block);
    const std::string drawn = Geometry(sheet_);
    ASSERT_TRUE(CutSheetSelection(sheet_, kSheetWindowKind, false));
    ASSERT_EQ(CountComponents(sheet_), parts - block);
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k));
    searched[size] = SheetNetUnlinkSearchSteps();
    ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k)) - walks[size][k];
    searched[size] = SheetNetUnlinkSearchSteps() - searched[size];
    EXPECT_EQ(CountComponents(sheet_), parts);
    EXPECT_EQ(CountNets(sheet_), bars);
    EXPECT_EQ(Geometry(sheet_), drawn);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    EXPECT_EQ(sheet_fixture::CheckSheetNets(sheet_), "");
  }
  for (int32_t k = 0; k < kSheetListKinds; ++k) EXPECT_EQ(walks[1][k], walks[0][k]) << k;
  EXPECT_EQ(searched[1], searched[0]);
}

// A sheet of 200 wired parts (sheet_fixture::AddWiredNamedParts) whose
// groups also share a clock net C1, C2, ...: a bar of junctions, each tapped
// up to a part's lower left pin, named by a net symbol at its start (or, on
// a sheet without them, by hand).
SheetRecord* ClockedSheet(bool symbols, int32_t firstNumber = 1) {
  SheetRecord* sheet = NewSheetRecord();
  CurrentSheetFor current(sheet);
  sheet->stored.drawingNumber = 1;  // a new sheet draws one of its own
  const int32_t parts = 200;
  sheet_fixture::AddWiredNamedParts(sheet, parts, 0, firstNumber);
  int16_t id = int16_t(parts + parts / 10);
  const auto number = [&] { return int16_t(TakeLowestNumber(sheet->wireNumberSet, kMaxSixteenBitNumber)); };
  for (int32_t first = 0; first < parts; first += 10) {
    const std::string name = "C" + std::to_string(first / 10 + 1);
    SheetNet* clock = editing_test::AddNamedNet(sheet, name.c_str());
    SheetNetNode* before = nullptr;
    for (int32_t i = first + 2; i <= first + 4; ++i) {
      SheetComponent* part = FindSheetComponentById(sheet->firstComponent, i + 1);
      const Point pin{int16_t(part->stored.position.v + 5), int16_t(part->stored.position.h - 12)};
      const Point at{int16_t(pin.v + 25), pin.h};
      if (!before && symbols) {
        const Point from{at.v, int16_t(at.h - 20)};
        SheetComponent* symbol = sheet_fixture::AddComponent(sheet, ++id, from, name.c_str());
        symbol->stored.componentFlags[0] |= kComponentNetSymbol;
        AppendSheetElement(NewNodeElement(from, Point{from.v, int16_t(from.h - 4)}, 1, 1, 0, 0, 0, false),
                           &symbol->firstElement, &symbol->lastElement);
        GetComponentBounds(symbol);
        sheet_fixture::AddText(sheet, kTextName, name.c_str(), id);
        before = sheet_fixture::AddNode(clock, from, symbol);
        clock->stored.flags[0] |= kNetTransparent | kNetHasNetSymbolEnd;
      }
      SheetNetNode* junction = sheet_fixture::AddNode(clock, at, nullptr);
      if (before) {
        SheetWire* w =
            sheet_fixture::AddWire(sheet, before, kDirRight, junction, kDirLeft, before->stored.position, at, number());
        if (IsPinNode(before)) w->flags[0] |= kWireNetSymbolEnd;
      }
      sheet_fixture::AddWire(sheet, sheet_fixture::AddNode(clock, pin, part), kDirDown, junction, kDirUp, pin, at,
                             number());
      before = junction;
    }
    GetSheetNetBounds(clock);
    NormalizeSheetNet(&clock, false);
  }
  return sheet;
}

// Random blocks of that sheet (random parts, junctions and net symbols
// selected, so that nets fall apart in the copy and their pieces get fresh
// names) copied or cut and pasted once or twice beside themselves, or into
// a sheet of the same parts whose clock nets are named by hand (where each
// pasted clock net is named afresh, its symbol's name with it): the sheets
// (their records, the net names and the labels) and their net lists are the
// same whether the Copy and the Paste find the labels through an index of
// the sheet's texts or by reading them all for each wire and net, as before.
TEST_F(SheetClipboard, RandomBlocksPasteTheSameSheetWithTheLabelsIndexedOrRead) {
  int32_t renamedSymbols = 0;
  auto pasted = [&](uint32_t seed, bool indexed) {
    std::mt19937 random(seed);
    DisposeSheetRecord(sheet_);
    gCurrentSheet = sheet_ = ClockedSheet(true);
    SelectRandomBlock(random);
    SheetRecord* other = random() % 100 < 50 ? ClockedSheet(false) : nullptr;
    SetClipboardLabelIndexEnabled(indexed);
    CutOrCopyAndPasteAtRandom(random, other ? other : sheet_, seed);
    SetClipboardLabelIndexEnabled(true);
    std::string description;
    for (SheetRecord* s : {sheet_, other}) {
      if (!s) continue;
      description += DescribeNamedNets(s);
      for (SheetText* t = s->firstText; t; t = t->next)
        renamedSymbols += indexed && t->stored.textKind == kTextName && SheetTextString(t, s->namePool)[0] == 'N';
    }
    if (other) DisposeSheetRecord(other);
    gCurrentSheet = sheet_;
    return description;
  };
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const std::string read = pasted(seed, false);
    const std::string indexed = pasted(seed, true);
    EXPECT_TRUE(read == indexed) << "seed " << seed << ": " << sheet_fixture::FirstDifference(read, indexed);
  }
  EXPECT_GT(renamedSymbols, 0);
}

// A project of the sheets (files S1.SCM, S2.SCM, ... in the folder, in that
// order) whose automatic net names are "N" and a number, as the sheets of
// sheet_fixture::AddWiredNamedParts name theirs. CloseProjectState frees them.
void MakeProjectOf(const testing_platform::ScratchFolder& folder, const std::vector<SheetRecord*>& sheets) {
  CloseProjectState();
  FSSpec spec{};
  FSMakeFSSpec(folder.Path(), "design.SPR", &spec);
  SetUpProjectState(spec);
  StringToPStr("N", gProject.documentPrefs);
  for (size_t k = 0; k < sheets.size(); ++k) {
    sheets[k]->stored.drawingNumber = int16_t(k + 1);
    FSMakeFSSpec(folder.Path(), ("S" + std::to_string(k + 1) + ".SCM").c_str(), &spec);
    int32_t s = 0;
    EXPECT_EQ(AddSheetToProject(&spec, sheets[k], &s), noErr);
  }
  SetProjectChangeFlags(0);
}

// The block of the test above pasted beside itself, at the same two sizes,
// into a plain sheet and into the same sheet as the second of a project of
// three (the others wired alike, the automatic numbers running on from the
// first sheet to the second and the third): there each pasted net named
// afresh is new over the project, numbered on from the third sheet's last
// number, and the paste walks the nets of the project's other two sheets
// once each, not again for each name (which grew with the square of the
// project); what else the project adds to the walks does not grow either.
TEST_F(SheetClipboard, PastingLabelledNetsIntoAProjectSheetWalksItsOtherSheetsOnce) {
  testing_platform::ScratchFolder folder;
  uint64_t more[2][kSheetListKinds] = {};  // the walks the project adds, at each size
  for (int32_t size : {0, 1}) {
    SCOPED_TRACE(size);
    const int32_t block = size ? 80 : 20, parts = 10 * block, automatic = parts / 10 * 9;
    uint64_t walks[2][kSheetListKinds] = {};
    for (const bool project : {false, true}) {
      SCOPED_TRACE(project);
      SheetRecord* target = NewSheetRecord();
      sheet_fixture::AddWiredNamedParts(target, parts, block, project ? automatic + 1 : 1);
      if (project) {
        SheetRecord* first = NewSheetRecord();
        SheetRecord* third = NewSheetRecord();
        sheet_fixture::AddWiredNamedParts(first, parts, 0, 1);
        sheet_fixture::AddWiredNamedParts(third, parts, 0, 2 * automatic + 1);
        MakeProjectOf(folder, {first, target, third});
      }
      gCurrentSheet = target;
      const int32_t nets = CountNets(target);
      ClearSheetScrap();
      for (int32_t k = 0; k < kSheetListKinds; ++k) walks[project][k] = SheetListWalks(SheetListKind(k));
      EXPECT_TRUE(CopySheetSelection(target, kSheetWindowKind, false));
      EXPECT_TRUE(PasteSheetScrap(target, kSheetWindowKind));
      for (int32_t k = 0; k < kSheetListKinds; ++k)
        walks[project][k] = SheetListWalks(SheetListKind(k)) - walks[project][k];
      std::set<std::string> names;
      int32_t n = 0, fresh = 0;
      const int32_t last = project ? 3 * automatic : automatic;
      for (SheetNet* net = target->firstNet; net; net = net->next, ++n) {
        const std::string name = PoolStringOf(net->stored.name, target->namePool);
        if (name == "GND") continue;
        EXPECT_TRUE(names.insert(name).second) << name;
        if (n >= nets) {
          EXPECT_EQ(name, "N" + std::to_string(last + ++fresh));
        }
      }
      EXPECT_EQ(fresh, block / 10 * 12);
      EXPECT_EQ(editing_test::NetInvariantFaults(target), "");
      if (project)
        CloseProjectState();  // the sheets go with it
      else
        DisposeSheetRecord(target);
      gCurrentSheet = sheet_;
    }
    for (int32_t k = 0; k < kSheetListKinds; ++k) more[size][k] = walks[1][k] - walks[0][k];
    EXPECT_EQ(more[size][kSheetNetList], 2u);
  }
  // (The other sheets' texts are read a fixed number of times too: for the
  // designators the paste makes unique.)
  for (int32_t k = 0; k < kSheetListKinds; ++k) EXPECT_EQ(more[1][k], more[0][k]) << k;
}

// The automatic numbers the nets of the sheets carry.
std::set<int32_t> AutoNumbersOf(const std::vector<SheetRecord*>& sheets) {
  std::set<int32_t> numbers;
  for (SheetRecord* s : sheets) {
    CurrentSheetFor current(s);
    for (SheetNet* net = s->firstNet; net; net = net->next)
      if (int32_t n = 0; ParseAutoNetNumber(net, &n) && n >= 1) numbers.insert(n);
  }
  return numbers;
}

// Random blocks of a sheet of a project of three (ClockedSheet, its numbers
// from a random first one; the second sheet alike, the third of 40 wired
// parts, their numbers overlapping the first's or not), copied or cut and
// pasted once or twice beside themselves or into the second sheet: the
// pasted nets whose names the sheet holds are named afresh over the
// project, past numbers the sheet leaves free and the others hold; the
// sheets and their net lists are the same whether the Paste gathers the
// other sheets' automatic numbers once or reads every sheet of the project
// for each name, as before.
TEST_F(SheetClipboard, RandomBlocksPasteTheSameProjectSheetsWithTheNumbersGatheredOrRead) {
  testing_platform::ScratchFolder folder;
  DisposeSheetRecord(sheet_);  // the project's first sheet stands in for it
  sheet_ = nullptr;
  int32_t skipped = 0;  // numbers free on the sheet that a fresh name passed, held elsewhere
  auto pasted = [&](uint32_t seed, bool gathered) {
    std::mt19937 random(seed);
    ClearSheetScrap();
    gSheetScrap = SheetScrapState{};
    SheetRecord* first = ClockedSheet(true, 1 + int32_t(random() % 200));
    SheetRecord* second = ClockedSheet(false, 1 + int32_t(random() % 200));
    SheetRecord* third = NewSheetRecord();
    sheet_fixture::AddWiredNamedParts(third, 40, 0, 1 + int32_t(random() % 300));
    MakeProjectOf(folder, {first, second, third});
    gCurrentSheet = sheet_ = first;
    SelectRandomBlock(random);
    SheetRecord* target = random() % 100 < 50 ? second : first;
    const std::set<int32_t> own = AutoNumbersOf({target}), all = AutoNumbersOf({first, second, third});
    SetClipboardProjectNetNumbersGathered(gathered);
    CutOrCopyAndPasteAtRandom(random, target, seed);
    SetClipboardProjectNetNumbersGathered(true);
    int32_t highest = 0;  // of the numbers new to the project
    for (int32_t n : AutoNumbersOf({target}))
      if (!all.count(n)) highest = n;
    for (int32_t n : all) skipped += gathered && n < highest && !own.count(n);
    std::string description;
    for (SheetRecord* s : {first, second, third}) description += DescribeNamedNets(s);
    CloseProjectState();  // the sheets go with it
    gCurrentSheet = sheet_ = nullptr;
    return description;
  };
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    const std::string read = pasted(seed, false);
    const std::string gathered = pasted(seed, true);
    EXPECT_TRUE(read == gathered) << "seed " << seed << ": " << sheet_fixture::FirstDifference(read, gathered);
  }
  EXPECT_GT(skipped, 0);
}

// A cut of every other part of a sheet of designated parts, at two sizes:
// the scrap holds the selected parts with their designators and the sheet
// the others with theirs, each in the order they had.
TEST_F(SheetClipboard, CuttingEveryOtherPartSplitsThePartsAndTheirDesignatorsInOrder) {
  for (int32_t parts : {80, 320}) {
    SCOPED_TRACE(parts);
    RenewSheet();
    sheet_fixture::AddDesignatedParts(sheet_, parts, 0);
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      if (c->stored.componentId % 2 == 0) {
        c->stored.componentFlags[0] |= kComponentSelected;
        ++sheet_->selectedComponentCount;
      }
    ASSERT_TRUE(CutSheetSelection(sheet_, kSheetWindowKind, false));
    for (SheetRecord* s : {gScrapSheet, sheet_}) {
      const int32_t parity = s == gScrapSheet ? 0 : 1;
      std::vector<std::string> designators, expected;
      for (SheetText* t = s->firstText; t; t = t->next) designators.push_back(SheetTextString(t, s->namePool));
      int32_t n = 0;
      for (SheetComponent* c = s->firstComponent; c; c = c->next, ++n) {
        ASSERT_EQ(c->stored.componentId % 2, parity);
        ASSERT_EQ(c->stored.componentId, 2 * n + 2 - parity);
        expected.push_back("R" + std::to_string(c->stored.componentId));
      }
      EXPECT_EQ(n, parts / 2);
      EXPECT_EQ(designators, expected);
    }
  }
}

TEST_F(SheetClipboard, APasteOfPackagedPartsShortOfMemoryAddsNothingOrPacksEveryPart) {
  int32_t refused = 0;
  for (int32_t at = 0;; ++at) {
    SCOPED_TRACE(at);
    RenewSheet();
    BuildPair();
    AddPackage("PART\tU3", {a_, b_});
    Select(a_);
    Select(b_);
    ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
    const std::string before = sheet_fixture::WriteSheetBytes(sheet_);
    const size_t messages = presenter_.Messages().size();
    bool pasted = false;
    const bool met = RunFailingAt(at, [&] { pasted = PasteSheetScrap(sheet_, kSheetWindowKind); });
    if (!pasted) {
      ++refused;
      EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), before), "same");
      ASSERT_GT(presenter_.Messages().size(), messages);
      EXPECT_EQ(presenter_.Messages().back().request.text, kPasteNoMemoryMessage);
    } else {
      // Every pasted part sits in a package of the sheet.
      for (SheetComponent* c = sheet_->firstComponent; c; c = c->next) {
        int32_t section = 0;
        EXPECT_NE(FindPackageOfComponent(c, 0, &section), Handle(0)) << c->stored.componentId;
        EXPECT_TRUE(c->stored.componentFlags[0] & kComponentPackaged);
      }
      EXPECT_FALSE(sheet_fixture::WriteSheetBytes(sheet_).empty());
    }
    if (!met) break;
  }
  EXPECT_GT(refused, 0);
}

TEST_F(SheetClipboard, APastedTitleBlockTextShowsTheSheetItLandsOn) {
  SheetText* shown = AddSelectedFileNameText("AMP.SCM");
  ASSERT_EQ(SheetTextString(shown, sheet_->namePool), "AMP");
  ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
  RenewSheet();
  StringToPStr("TUNER.SCM", sheet_->fileSpec.name);
  ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
  ASSERT_NE(sheet_->firstText, nullptr);
  EXPECT_EQ(SheetTextString(sheet_->firstText, sheet_->namePool), "TUNER");
  EXPECT_EQ(GetSheetTextSource(sheet_->firstText, sheet_->namePool), "\\FILE");
}

// A cut, copy or paste run short of memory at each of its allocations in
// turn: refused, it leaves the sheet byte for byte as it was (and a refused
// paste the scrap too, so it can be tried again) and says so; let through, it
// gives what it gives with memory to spare.
// kBusMemberToPlainNet: a bus member named by a symbol, pasted into a sheet
// whose net of that name, also named by a symbol, is in no bus.
// kAutoNamedBus: bus "BUS:3000", whose number lies past the room a fresh
// sheet's set of bus numbers has.
enum class ShortSheet { kPair, kSectionA, kSectionsAB, kBus, kTitleText, kBusMemberToPlainNet, kAutoNamedBus };
constexpr int32_t kClipboardAutoBusNumber = 3000;
struct ShortOfMemoryRow {
  const char* name;
  ShortSheet sheet;
  bool cut;                // the selection cut into the scrap, else copied
  bool otherSheet;         // pasted into a fresh sheet holding the package name "VCC"
  bool uniqueDesignators;  // the preference "Make pasted Reference Designators unique"
};

class SheetClipboardShortOfMemory : public SheetClipboard, public ::testing::WithParamInterface<ShortOfMemoryRow> {
 protected:
  void TearDown() override {
    gSchematicPrefs->namingOptions &= uint16_t(~kUniquePastedRefDes);
    SheetClipboard::TearDown();
  }
  // A fresh sheet, of the same drawing number every time, so that sheets
  // made apart compare byte for byte.
  void RenewNumberedSheet() {
    RenewSheet();
    sheet_->stored.drawingNumber = 1;
  }
  // A fresh sheet of the row's kind with its selection; the scrap empty.
  void BuildRowSheet() {
    const ShortOfMemoryRow& row = GetParam();
    RenewNumberedSheet();
    ClearSheetScrap();
    gSheetScrap = SheetScrapState{};
    if (row.uniqueDesignators)
      gSchematicPrefs->namingOptions |= kUniquePastedRefDes;
    else
      gSchematicPrefs->namingOptions &= uint16_t(~kUniquePastedRefDes);
    switch (row.sheet) {
      case ShortSheet::kPair:
        BuildSelectedPair();
        break;
      case ShortSheet::kSectionA:
      case ShortSheet::kSectionsAB:
        BuildPair();
        AddPackage("PART\tU3", {a_, b_});
        Select(a_);
        if (row.sheet == ShortSheet::kSectionsAB) Select(b_);
        break;
      case ShortSheet::kBus: {
        std::vector<SheetWire*> wires;
        BuildBus({150, 250}, &wires);
        for (SheetWire* w : wires) Select(w->startNode->component);
        break;
      }
      case ShortSheet::kTitleText:
        AddSelectedFileNameText("A.SCM");
        break;
      case ShortSheet::kBusMemberToPlainNet:
        BuildSymbolNamedBusMember();
        break;
      case ShortSheet::kAutoNamedBus: {
        std::vector<SheetWire*> wires;
        const Handle bus = BuildBus({150, 250}, &wires);
        StringToPStr(("BUS:" + std::to_string(kClipboardAutoBusNumber)).c_str(), BusOf(bus)->name);
        for (SheetWire* w : wires) Select(w->startNode->component);
        break;
      }
    }
  }
  // How many of the messages shown after the first `from` are `text`; the
  // memory alert comes last (a package record that found no memory tells
  // its own diagnostic before it).
  int32_t AlertsSince(size_t from, const char* text) const {
    const auto& shown = presenter_.Messages();
    int32_t n = 0;
    for (size_t k = from; k < shown.size(); ++k) n += shown[k].request.text == text;
    if (shown.size() <= from || shown.back().request.text != text) return -1;
    return n;
  }
  // Builds afresh and runs the operation with each of its allocations in
  // turn failing: refused, the sheet saves as before it; `check` sees
  // whether it went through and how many messages were shown before it.
  // Gives how many were refused.
  template <typename Build, typename Operation, typename Check>
  int32_t RunEachAllocationFailing(Build build, Operation operation, Check check) {
    int32_t refused = 0;
    for (int32_t at = 0;; ++at) {
      SCOPED_TRACE(at);
      build();
      const std::string before = sheet_fixture::WriteSheetBytes(sheet_);
      const size_t messages = presenter_.Messages().size();
      bool done = false;
      const bool met = RunFailingAt(at, [&] { done = operation(); });
      if (!done) {
        ++refused;
        EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), before), "same");
      }
      check(done, messages);
      EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
      if (!met) return refused;
    }
  }
  bool CutOrCopy() {
    return GetParam().cut ? CutSheetSelection(sheet_, kSheetWindowKind, false)
                          : CopySheetSelection(sheet_, kSheetWindowKind, false);
  }
  // The row's sheet with its selection in the scrap, and the sheet pasted into.
  void BuildScrapAndTarget() {
    BuildRowSheet();
    ASSERT_TRUE(CutOrCopy());
    if (GetParam().otherSheet) {
      RenewNumberedSheet();
      StringToPStr("B.SCM", sheet_->fileSpec.name);
      AddPackageName(1, "VCC");
      if (GetParam().sheet == ShortSheet::kBusMemberToPlainNet) BuildSymbolNamedPlainNet();
    }
  }
};

TEST_P(SheetClipboardShortOfMemory, ARefusedPasteLeavesTheSheetAndTheScrapAsTheyWere) {
  BuildScrapAndTarget();
  ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
  const std::string whole = sheet_fixture::WriteSheetBytes(sheet_);
  std::string scrap;
  SheetScrapState state;
  const int32_t refused = RunEachAllocationFailing(
      [&] {
        BuildScrapAndTarget();
        scrap = sheet_fixture::WriteSheetBytes(gScrapSheet);
        state = gSheetScrap;
      },
      [&] { return PasteSheetScrap(sheet_, kSheetWindowKind); },
      [&](bool pasted, size_t messages) {
        if (!pasted) {
          EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(gScrapSheet), scrap), "same");
          EXPECT_EQ(gSheetScrap.flags, state.flags);
          EXPECT_EQ(gSheetScrap.origin.v, state.origin.v);
          EXPECT_EQ(gSheetScrap.origin.h, state.origin.h);
          EXPECT_EQ(AlertsSince(messages, kPasteNoMemoryMessage), 1);
          if (GetParam().sheet == ShortSheet::kAutoNamedBus) {
            EXPECT_FALSE(NumberInUse(sheet_->busNumberSet, kClipboardAutoBusNumber));
          }
          // Tried again with memory to spare, it pastes as a first try does.
          ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
        } else {
          EXPECT_EQ(presenter_.Messages().size(), messages);
        }
        // The automatic name of a bus that came whole is the sheet's.
        if (GetParam().sheet == ShortSheet::kAutoNamedBus) {
          EXPECT_TRUE(NumberInUse(sheet_->busNumberSet, kClipboardAutoBusNumber));
        }
        EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), whole), "same");
      });
  EXPECT_GT(refused, 0);
}

TEST_P(SheetClipboardShortOfMemory, ARefusedCutOrCopyLosesNothing) {
  BuildRowSheet();
  ASSERT_TRUE(CutOrCopy());
  const std::string whole = sheet_fixture::WriteSheetBytes(sheet_);
  const std::string wholeScrap = sheet_fixture::WriteSheetBytes(gScrapSheet);
  const int32_t refused = RunEachAllocationFailing(
      [&] { BuildRowSheet(); }, [&] { return CutOrCopy(); },
      [&](bool done, size_t messages) {
        if (!done) {
          EXPECT_EQ(gScrapSheet, nullptr);
          EXPECT_EQ(AlertsSince(messages, kCopyNoMemoryMessage), 1);
          return;
        }
        EXPECT_EQ(presenter_.Messages().size(), messages);
        EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), whole), "same");
        ASSERT_NE(gScrapSheet, nullptr);
        EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(gScrapSheet), wholeScrap), "same");
      });
  EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SheetClipboardShortOfMemory,
    ::testing::Values(
        ShortOfMemoryRow{"CutPairPastedBack", ShortSheet::kPair, true, false, false},
        ShortOfMemoryRow{"CopiedPairBesideItself", ShortSheet::kPair, false, false, false},
        ShortOfMemoryRow{"CopiedPairWithUniqueDesignators", ShortSheet::kPair, false, false, true},
        ShortOfMemoryRow{"CopiedPairIntoAnotherSheet", ShortSheet::kPair, false, true, false},
        ShortOfMemoryRow{"CutSectionReturnsToItsPackage", ShortSheet::kSectionA, true, false, false},
        ShortOfMemoryRow{"CopyBesideItsPackageIsRenamed", ShortSheet::kSectionsAB, false, false, false},
        ShortOfMemoryRow{"CopyIntoAnotherSheetKeepsItsName", ShortSheet::kSectionsAB, false, true, false},
        ShortOfMemoryRow{"CopiedBusJoinsTheSheetsBus", ShortSheet::kBus, false, false, false},
        ShortOfMemoryRow{"CutBusMembers", ShortSheet::kBus, true, false, false},
        ShortOfMemoryRow{"CopiedTitleTextIntoAnotherSheet", ShortSheet::kTitleText, false, true, false},
        ShortOfMemoryRow{"CopiedBusMemberJoinsANetInNoBus", ShortSheet::kBusMemberToPlainNet, false, true, false},
        ShortOfMemoryRow{"CopiedAutoNamedBusIntoAnotherSheet", ShortSheet::kAutoNamedBus, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Pastes into a sheet of a project run short of memory at each allocation
// in turn. There the packages live in the project's lists, their sections
// naming components by sheet codes, and the sheet's parts, nets and buses
// are registered in the project's tables: refused, the paste leaves the
// sheet and the project file's image byte for byte as they were, with no
// change bit set, and a retry pastes as a first try does.
enum class ProjectScrap { kPackagedPart, kNamedNets, kBus };
struct ProjectPasteRow {
  const char* name;
  ProjectScrap scrap;
  bool cut;  // cut from the project's first sheet, else copied
};

class SheetClipboardProjectShortOfMemory : public SheetClipboard,
                                           public ::testing::WithParamInterface<ProjectPasteRow> {
 protected:
  void SetUp() override {
    SheetClipboard::SetUp();
    savedTitleBlocks_ = gSchematicDatabaseHooks.refreshTitleBlockTexts;
    gSchematicDatabaseHooks.refreshTitleBlockTexts = RefreshTitleBlockTexts;
    DisposeSheetRecord(sheet_);
    gCurrentSheet = sheet_ = nullptr;
  }
  void TearDown() override {
    CloseProjectState();  // the project's sheets go with it
    gCurrentSheet = sheet_ = nullptr;
    gSchematicDatabaseHooks.refreshTitleBlockTexts = savedTitleBlocks_;
    SheetClipboard::TearDown();
  }
  FSSpec ProjectSpec(const char* name) {
    FSSpec spec{};
    FSMakeFSSpec(projectFolder_.Path(), name, &spec);
    return spec;
  }
  // A project of sheets A (the row's parts, selected) and B; the row's
  // selection cut or copied from A; B, saved a moment ago, to paste into.
  void BuildProjectAndScrap() {
    const ProjectPasteRow& row = GetParam();
    ClearSheetScrap();
    gSheetScrap = SheetScrapState{};
    CloseProjectState();
    gCurrentSheet = sheet_ = NewSheetRecord();
    sheet_->stored.drawingNumber = 1;
    if (row.scrap == ProjectScrap::kPackagedPart) {
      BuildPair();
      AddPackage("PART\tU3", {a_, b_});
      Select(a_);
    } else {
      // Two nets named "CLK" by off-page symbols, a part on each: pasted,
      // they are one net, linked like the project's "CLK" of sheet A.
      SheetNetNode* pin = nullptr;
      for (int16_t id : {1, 2}) {
        Select(Part(id, Point{int16_t(100 * id), 100}, Net("CLK"), &pin));
        NameBySymbol(pin, int16_t(id + 50), id, true);
      }
    }
    if (row.scrap == ProjectScrap::kBus) {
      std::vector<SheetWire*> wires;
      BuildBus({150, 250}, &wires);
      for (SheetWire* w : wires) Select(w->startNode->component);
    }
    SetUpProjectState(ProjectSpec("design.SPR"));
    SheetRecord* a = sheet_;
    int32_t s = 0;
    FSSpec spec = ProjectSpec("A.SCM");
    ASSERT_EQ(AddSheetToProject(&spec, a, &s), noErr);
    SheetRecord* b = NewSheetRecord();
    b->stored.drawingNumber = 2;
    spec = ProjectSpec("B.SCM");
    ASSERT_EQ(AddSheetToProject(&spec, b, &s), noErr);
    ASSERT_EQ(s, 2);
    ASSERT_TRUE(row.cut ? CutSheetSelection(a, kSheetWindowKind, false)
                        : CopySheetSelection(a, kSheetWindowKind, false));
    gCurrentSheet = sheet_ = b;
    SetProjectChangeFlags(0);
  }
  static std::string ProjectImage() {
    Handle image = 0;
    EXPECT_EQ(BuildProjectImage(0, kProjectAllChanged, &image), noErr);
    std::string bytes = image ? std::string(HandleData(image), size_t(GetHandleSize(image))) : std::string();
    DisposeHandle(image);
    return bytes;
  }
  // What a paste with memory to spare gives in sheet B.
  void ExpectPastedIntoSheetB() {
    if (GetParam().scrap == ProjectScrap::kBus) {
      // A bus new to sheet B is registered with the project for sheet B.
      const Handle bus = sheet_->firstBus;
      ASSERT_NE(bus, Handle(0));
      const int32_t i =
          FindProjectBus(std::string(reinterpret_cast<const char*>(BusOf(bus)->name + 1), BusOf(bus)->name[0]));
      ASSERT_GE(i, 0);
      EXPECT_TRUE(BusUsedOnSheet(i, 2));
      return;
    }
    if (GetParam().scrap == ProjectScrap::kPackagedPart) {
      // The part completes the project's package again, named by its code.
      ASSERT_NE(sheet_->firstComponent, nullptr);
      int32_t section = 0;
      const Handle package = FindPackageOfComponent(sheet_->firstComponent, 2, &section);
      ASSERT_NE(package, Handle(0));
      EXPECT_EQ(GetTabField(PackageOf(package)->packageFields, 2), "U3");
      EXPECT_EQ(SectionSheet(PackageOf(package)->sections, section - 1), 2);
      EXPECT_TRUE(sheet_->firstComponent->stored.componentFlags[0] & kComponentPackaged);
      EXPECT_EQ(FindProjectComponent(2, uint16_t(sheet_->firstComponent->stored.componentId)) >= 0, true);
      return;
    }
    // The two pasted nets are one; the project's "CLK" is still sheet A's.
    EXPECT_EQ(CountNets(sheet_), 1);
    EXPECT_EQ(PoolStringOf(sheet_->firstNet->stored.name, sheet_->namePool), "CLK");
    int32_t first = 0;
    const int32_t i = FindProjectNet("CLK", -1, &first);
    ASSERT_GE(i, 0);
    EXPECT_TRUE(NetUsedOnSheet(i, 1));
  }
  // The title blocks are refreshed as the circuit editor has them; the
  // member as it was before.
  decltype(gSchematicDatabaseHooks.refreshTitleBlockTexts) savedTitleBlocks_ = nullptr;
  testing_platform::ScratchFolder projectFolder_;
};

TEST_P(SheetClipboardProjectShortOfMemory, ARefusedPasteLeavesTheSheetAndTheProjectAsTheyWere) {
  BuildProjectAndScrap();
  ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
  ExpectPastedIntoSheetB();
  const std::string whole = sheet_fixture::WriteSheetBytes(sheet_);
  const std::string wholeProject = ProjectImage();
  const uint8_t wholeChanges = gProject.changeFlags;
  int32_t refused = 0;
  for (int32_t at = 0;; ++at) {
    SCOPED_TRACE(at);
    BuildProjectAndScrap();
    const std::string before = sheet_fixture::WriteSheetBytes(sheet_);
    const std::string beforeProject = ProjectImage();
    bool pasted = false;
    const bool met = RunFailingAt(at, [&] { pasted = PasteSheetScrap(sheet_, kSheetWindowKind); });
    if (!pasted) {
      ++refused;
      EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), before), "same");
      EXPECT_EQ(sheet_fixture::FirstDifference(ProjectImage(), beforeProject), "same");
      EXPECT_EQ(gProject.changeFlags, 0);
      ASSERT_FALSE(presenter_.Messages().empty());
      EXPECT_EQ(presenter_.Messages().back().request.text, kPasteNoMemoryMessage);
      // Tried again with memory to spare, it pastes as a first try does.
      ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
    }
    EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), whole), "same");
    EXPECT_EQ(sheet_fixture::FirstDifference(ProjectImage(), wholeProject), "same");
    EXPECT_EQ(gProject.changeFlags, wholeChanges);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    if (!met) break;
  }
  EXPECT_GT(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SheetClipboardProjectShortOfMemory,
    ::testing::Values(ProjectPasteRow{"PackagedPartCutFromAnotherSheet", ProjectScrap::kPackagedPart, true},
                      ProjectPasteRow{"NamedNetsBesideTheProjectsNetOfTheirName", ProjectScrap::kNamedNets, false},
                      ProjectPasteRow{"BusCutWholeFromAnotherSheet", ProjectScrap::kBus, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SheetClipboard, APastedPackageWithoutItsFieldsIsToldAndLeavesItsComponentUnpackaged) {
  BuildPair();
  AddPackage(nullptr, {a_, b_});
  Select(a_);
  ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, true));
  ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_EQ(presenter_.Messages().back().request.text, "A diagnostic error #9 has been detected.");
  EXPECT_FALSE(sheet_->lastComponent->stored.componentFlags[0] & kComponentPackaged);
  EXPECT_EQ(PackageOf(sheet_->firstPackage)->next, Handle(0));
}

// The pair (a "U1", b as the row gives) copied and pasted beside itself.
// With the preference "Make pasted Reference Designators unique" a copy whose
// designator the sheet has takes the next free one of its letters, the
// original keeps its own, and a part pasted without one stays without.
struct PastedDesignatorRow {
  const char* name;
  bool unique;
  const char* b;      // b's designator, none: b has none
  const char* copyA;  // the pasted a's
  const char* copyB;  // the pasted b's, none: it has none
};

TEST_F(SheetClipboard, PastedDesignatorsAreMadeUniqueWhenThePreferenceAsks) {
  const PastedDesignatorRow kRows[] = {
      {"off", false, nullptr, "U1", nullptr},
      {"on, b bare", true, nullptr, "U2", nullptr},
      {"on, b U2", true, "U2", "U3", "U4"},
      {"off, b U2", false, "U2", "U1", "U2"},
  };
  for (const PastedDesignatorRow& row : kRows) {
    SCOPED_TRACE(row.name);
    RenewSheet();
    BuildSelectedPair();
    if (row.b) sheet_fixture::AddText(sheet_, kTextRefDes, row.b, b_->stored.componentId);
    if (row.unique)
      gSchematicPrefs->namingOptions |= kUniquePastedRefDes;
    else
      gSchematicPrefs->namingOptions &= uint16_t(~kUniquePastedRefDes);
    ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
    ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
    SheetComponent* pastedA = nullptr;
    SheetComponent* pastedB = nullptr;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      if (c->stored.componentFlags[0] & kComponentSelected) (pastedA ? pastedB : pastedA) = c;
    ASSERT_NE(pastedB, nullptr);
    auto designator = [&](const SheetComponent* c) {
      SheetText* t = FindComponentRefDesText(sheet_->firstText, c->stored.componentId);
      return t ? SheetTextString(t, sheet_->namePool) : std::string("(none)");
    };
    EXPECT_EQ(designator(pastedA), row.copyA);
    EXPECT_EQ(designator(pastedB), row.copyB ? row.copyB : "(none)");
    EXPECT_EQ(designator(a_), "U1");
    EXPECT_EQ(designator(b_), row.b ? row.b : "(none)");
  }
}

TEST_F(SheetClipboard, APastedNetNamedLikeANetOfTheSheetJoinsItWhenBothAreNamedBySymbols) {
  for (bool transparent : {false, true}) {
    SCOPED_TRACE(transparent);
    RenewSheet();
    BuildSelectedPair();
    if (transparent) {
      // As a net symbol at the wire's end names it.
      wire_->flags[0] |= kWireNetSymbolEnd;
      net_->stored.flags[0] |= kNetTransparent | kNetHasNetSymbolEnd;
    }
    ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
    ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
    EXPECT_EQ(CountNets(sheet_), transparent ? 1 : 2);
    EXPECT_EQ(PoolStringOf(sheet_->firstNet->stored.name, sheet_->namePool), "N1");
  }
}

TEST_F(SheetClipboard, APastedBusMemberJoiningANetOfItsNameInNoBusMakesThatNetAMember) {
  BuildSymbolNamedBusMember();
  ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
  RenewSheet();
  BuildSymbolNamedPlainNet();
  ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
  EXPECT_EQ(CountNets(sheet_), 1);
  ASSERT_EQ(sheet_->firstNet, net_);
  const Handle bus = sheet_->firstBus;
  ASSERT_NE(bus, Handle(0));
  EXPECT_EQ(BusOf(bus)->memberCount, 1);
  EXPECT_EQ(MembersOf(bus)[0], net_);
  EXPECT_EQ(net_->bus, bus);
  EXPECT_TRUE(net_->stored.flags[0] & kNetBusMember);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
}

TEST_F(SheetClipboard, BusesTravelWithTheirWiresAndJoinTheSheetsBusOfTheirName) {
  std::vector<SheetWire*> wires;
  Handle bus = BuildBus({150, 250}, &wires);
  for (SheetWire* w : wires) Select(w->startNode->component);
  ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
  ASSERT_NE(gScrapSheet->firstBus, Handle(0));
  EXPECT_EQ(BusOf(gScrapSheet->firstBus)->segmentCount, 1);
  EXPECT_EQ(BusOf(gScrapSheet->firstBus)->memberCount, 2);
  // Into the sheet of the bus: its segment joins bus D and its members, named
  // as D's members are, join them.
  const int32_t nets = CountNets(sheet_);
  ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
  EXPECT_EQ(sheet_->firstBus, bus);
  EXPECT_EQ(sheet_->lastBus, bus);
  ASSERT_EQ(BusOf(bus)->segmentCount, 2);
  EXPECT_EQ(BusOf(bus)->memberCount, 2);
  EXPECT_EQ(CountNets(sheet_), nets);
  EXPECT_EQ(sheet_->selectedSegmentCount, 1);
  const BusSegment pasted = SegmentsOf(bus)[1];
  EXPECT_EQ(pasted.rect.top, SegmentsOf(bus)[0].rect.top + 36);
  EXPECT_NE(pasted.number, SegmentsOf(bus)[0].number);
  int32_t resting = 0;
  for (int32_t m = 0; m < BusOf(bus)->memberCount; ++m) {
    SheetNet* net = MembersOf(bus)[m];
    EXPECT_EQ(net->bus, bus);
    for (SheetWire* w : SheetNetWires(net)) resting += (w->flags[0] & kWireBusEnd) && w->busSegment == pasted.number;
  }
  EXPECT_EQ(resting, 2);
  // Into a sheet without it: bus D comes whole.
  RenewSheet();
  ASSERT_TRUE(PasteSheetScrap(sheet_, kSheetWindowKind));
  ASSERT_NE(sheet_->firstBus, Handle(0));
  EXPECT_EQ(BusOf(sheet_->firstBus)->segmentCount, 1);
  EXPECT_EQ(BusOf(sheet_->firstBus)->memberCount, 2);
  EXPECT_EQ(MembersOf(sheet_->firstBus)[0]->bus, sheet_->firstBus);
  EXPECT_FALSE(sheet_fixture::WriteSheetBytes(sheet_).empty());
}

TEST_F(SheetClipboard, APasteJoiningABusThatRunsOutOfMemoryLeavesASoundSheetAndSaysSo) {
  std::vector<SheetWire*> wires;
  BuildBus({150, 250}, &wires);
  for (SheetWire* w : wires) Select(w->startNode->component);
  ASSERT_TRUE(CopySheetSelection(sheet_, kSheetWindowKind, false));
  const int32_t components = CountComponents(sheet_);
  for (int32_t after = 0;; ++after) {
    SCOPED_TRACE(after);
    const size_t messages = presenter_.Messages().size();
    bool pasted = false;
    const bool met = RunFailingAt(after, [&] { pasted = PasteSheetScrap(sheet_, kSheetWindowKind); });
    EXPECT_EQ(CountComponents(sheet_), pasted ? components + 2 : components);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    EXPECT_FALSE(sheet_fixture::WriteSheetBytes(sheet_).empty());
    // Whatever is told is the paste's shortage (a refused paste always tells).
    if (!pasted) {
      ASSERT_GT(presenter_.Messages().size(), messages);
    }
    if (presenter_.Messages().size() > messages) {
      EXPECT_EQ(presenter_.Messages().back().request.text, kPasteNoMemoryMessage);
    }
    if (!met) break;
    if (pasted) {
      ASSERT_TRUE(CutSheetSelection(sheet_, kSheetWindowKind, false));  // the pasted pair out again
    }
  }
}

TEST_F(SheetClipboard, ACutBusSegmentWithWiresStaysDeselectedAndOneWithoutGoes) {
  std::vector<SheetWire*> wires;
  Handle bus = BuildBus({150}, &wires);
  Rect bar{300, 600, 300, 900};
  MakeBusSegmentRect(&bar);
  BusSegment lone;
  InitBusSegment(&lone, bar);
  lone.number = int16_t(TakeLowestNumber(sheet_->busSegmentNumberSet, kMaxSixteenBitNumber));
  AddBusSegment(bus, lone);
  BusOf(bus)->flags[0] |= kSegmentSelected;
  for (int32_t n = 0; n < 2; ++n) SegmentsOf(bus)[n].flags[0] |= kSegmentSelected;
  sheet_->selectedSegmentCount = 2;
  ASSERT_TRUE(CutSheetSelection(sheet_, kSheetWindowKind, false));
  ASSERT_EQ(BusOf(bus)->segmentCount, 1);
  EXPECT_FALSE(SegmentsOf(bus)[0].flags[0] & kSegmentSelected);
  EXPECT_NE(SegmentsOf(bus)[0].number, lone.number);
  EXPECT_EQ(BusOf(gScrapSheet->firstBus)->segmentCount, 2);
}

class SheetClipboardPicture : public EditorTest {};

TEST_F(SheetClipboardPicture, CopyPutsAPictureOfTheSelectionWithItsCommentFirst) {
  SheetRecord* sheet = NewUntitledSheet();
  SheetComponent* c = sheet_fixture::AddComponent(sheet, 1, Point{100, 100}, "PART");
  AppendSheetElement(NewRectElement(kElementRect, Point{80, 50}, Point{120, 90}, 1, 0, 0, false), &c->firstElement,
                     &c->lastElement);
  GetComponentBounds(c);
  c->stored.componentFlags[0] |= kComponentSelected;
  sheet->selectedComponentCount = 1;
  MenuCommandRecord record{kMenuCommandKind, kCopyCommand, 0, 0, 0, 0, 0};
  ASSERT_EQ(DoSchematicMenuCommand(static_cast<WindowRef>(sheet->window), &record), 1);
  const std::string emf = GetScrapData("image/emf");
  ASSERT_FALSE(emf.empty());
  std::vector<MetafileRecord> records;
  ASSERT_TRUE(ReadMetafileRecords(emf, &records));
  ASSERT_GT(records.size(), 2u);
  EXPECT_EQ(records[1].data.substr(4, 16), std::string("TELK - Foliant.\0", 16));
  testing_platform::ScratchFolder folder;
  testing_platform::WriteWholeFile(folder.File("picture.emf"), emf);
  const emf_checks::Svg converted = emf_checks::ConvertToSvg(folder.File("picture.emf"));
  ASSERT_EQ(converted.exitCode, 0) << converted.errors;
  EXPECT_NE(converted.text.find("<path"), std::string::npos) << converted.text.substr(0, 2000);
  // Beside it a PNG rendering of the same frame (the part grown by 16 points), with the part drawn.
  const std::string png = GetScrapData("image/png");
  const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG");
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), c->stored.bounds.right - c->stored.bounds.left + 32);
  EXPECT_EQ(image.height(), c->stored.bounds.bottom - c->stored.bounds.top + 32);
  int32_t drawn = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) != qRgb(255, 255, 255);
  EXPECT_GT(drawn, 0);
  // The scrap is current: Paste takes it, not the picture, 36 points on.
  record.command = kPasteCommand;
  ASSERT_EQ(DoSchematicMenuCommand(static_cast<WindowRef>(sheet->window), &record), 1);
  ASSERT_EQ(CountComponents(sheet), 2);
  EXPECT_EQ(sheet->lastComponent->stored.position.h, 136);
  // Another program's picture that cannot be read is told, and the older
  // scrap is not pasted in its place.
  ASSERT_EQ(PutScrapPicture(std::string("not a metafile"), std::string()), noErr);
  ASSERT_EQ(DoSchematicMenuCommand(static_cast<WindowRef>(sheet->window), &record), 1);
  EXPECT_EQ(CountComponents(sheet), 2);
  EXPECT_FALSE(presenter_.Messages().empty());
  // One that reads but holds nothing to draw: a beep, and again not the older
  // scrap.
  {
    MetafileRecorder empty(Rect{0, 0, 10, 10});
    ASSERT_EQ(PutScrapPicture(empty.Finish(), std::string()), noErr);
    const int32_t before = presenter_.Beeps();
    ASSERT_EQ(DoSchematicMenuCommand(static_cast<WindowRef>(sheet->window), &record), 1);
    EXPECT_EQ(CountComponents(sheet), 2);
    EXPECT_EQ(presenter_.Beeps(), before + 1);
  }
  // With nothing in the scrap, Paste beeps and adds nothing.
  ClearSheetScrap();
  const int32_t beeps = presenter_.Beeps();
  ASSERT_EQ(DoSchematicMenuCommand(static_cast<WindowRef>(sheet->window), &record), 1);
  EXPECT_EQ(CountComponents(sheet), 2);
  EXPECT_EQ(presenter_.Beeps(), beeps + 1);
}

}  // namespace

namespace {

// A wire selected alone (the current wire, as a click on it makes it): Edit
// offers Cut and Copy, but the scrap can carry no wire without the parts it
// joins. Cut and Copy beep and leave the sheet byte for byte as it was, the
// wire still selected; the Paste after them adds nothing.
TEST_F(SheetClipboardPicture, CutAndCopyOfAWireSelectedAloneBeepAndLoseNothing) {
  SheetRecord* sheet = NewUntitledSheet();
  const editing_test::WiredPair pair = editing_test::BuildWiredPair(sheet);
  const std::string before = sheet_fixture::WriteSheetBytes(sheet);
  for (uint16_t command : {kCopyCommand, kCutCommand}) {
    SCOPED_TRACE(command);
    sheet->currentNet = pair.net;
    sheet->currentWire = pair.wire;
    MenuCommandRecord record{kMenuCommandKind, command, 0, 0, 0, 0, 0};
    const int32_t beeps = presenter_.Beeps();
    ASSERT_EQ(DoSchematicMenuCommand(static_cast<WindowRef>(sheet->window), &record), 1);
    EXPECT_EQ(presenter_.Beeps(), beeps + 1);
    EXPECT_EQ(sheet->currentWire, pair.wire);
    EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet), before), "same");
    record.command = kPasteCommand;
    ASSERT_EQ(DoSchematicMenuCommand(static_cast<WindowRef>(sheet->window), &record), 1);
    EXPECT_EQ(CountComponents(sheet), 2);
    EXPECT_EQ(CountNets(sheet), 1);
    EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet), before), "same");
  }
  EXPECT_TRUE(presenter_.Messages().empty());
}

}  // namespace

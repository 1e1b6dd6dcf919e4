// The real board editor under scripts placing footprints: a generator tool
// of the palette clicked into an empty design twice, a footprint of a
// library handed over placed from channel EXT1, and a connected device's
// footprint replaced by a library footprint of the same pin names (also once
// the device was turned and moved to the bottom). The saved
// designs are read back here.
//
// The designs and the library are made by the test with the footprint code
// (the library's footprints are generated ones, with their pin-number
// texts). The window opens at scale 10 without rulers: a board point (v, h)
// lies at the content pixel (50 + h / 10, 37 + v / 10); the palette's cells
// lie one pixel in from the content's corner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "board/database/files/DesignFile.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/texts/PadTexts.h"
#include "board/footprints/creation/CreateByTool.h"
#include "board/footprints/creation/InternalFootprint.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/LibraryFile.h"
#include "board/footprints/library/PlacementBuffer.h"
#include "board/footprints/placement/FootprintPlacement.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "kit/BitStrings.h"
#include "platform/core/Resources.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/BoardScriptFixture.h"
#include "tests/board/support/ConnectivityCheck.h"
#include "tests/board/support/CreationHooks.h"
#include "tests/board/support/EcoBoards.h"
#include "tests/board/support/ReportFixture.h"
#include "tests/board/support/RoutingBoards.h"
#include "tests/board/support/ScriptedRun.h"
#include "tests/board/support/SelectionFixture.h"
#include "tests/boardeditor/WindowPoints.h"

namespace {

using testing_platform::ScratchFolder;

// Palette cells (content pixels): the pads page from the main page, its TO
// tool of three leads, the selection tool of the main page.
constexpr const char* kPadsPage = "13 32";
constexpr const char* kToTool = "38 72";
constexpr const char* kSelectTool = "13 11";

std::string String(const NameEntry& entry, StringPool pool) {
  Str255 s;
  GetNameEntryPString(entry, pool, s);
  return PStrToString(s);
}

class FootprintScriptTest : public board_script::BoardEditorRunTest {
 protected:
  void SetUp() override {
    BoardEditorRunTest::SetUp();
    if (!gLibraryChannel) InitLibraryChannels();
    gLibraryChannelIndex = kChannelInternal;
    InitGeneratorSettings();
    InitPadTextPlacement();
    InstallInternalFootprintTexts();
    Str255 name;
    CToPStr("board", name);
    design_ = NewDesignRecord(name, nullptr, nullptr, nullptr);
    ASSERT_NE(design_, nullptr);
    design_->rulersShown = 0;
    design_->windowFrame = Rect{10, 10, 600, 800};
    design_->viewOrigin = Point{0, 0};
    design_->viewScale = 10;
    design_->placeGridStep = 50;
    design_->snapToGridFlag = 0;
    std::memset(design_->visibleLayers, 0xFF, 4);
    DrawFields(design_)->currentLayer = selection_fixture::kPadLayer;
  }
  void TearDown() override {
    FreePlacementBuffer();
    DiscardInternalFootprint();
    BoardEditorRunTest::TearDown();
  }

  // Builds the tool kind's footprint into channel INT.
  void Generate(int16_t kind) {
    gCurrentDesign = design_;
    ToolElementKind(design_) = kind;
    Point start{0, 0}, end{0, 0};
    FreePlacementBuffer();
    ASSERT_TRUE(CreateByTool(&start, &end, kDesignWindowKind, true, false, true, false));
  }
  // The library Parts.PLB of generated footprints: a small outline of 14
  // pins ("SO14") and a TO of three leads ("TO3").
  void WriteLibrary() {
    std::vector<std::pair<std::string, Handle>> blocks;
    auto add = [&](const char* name) {
      LibraryFootprint f;
      f.elements = gInternalFootprint.elements;
      f.elementCount = gInternalFootprint.elementCount;
      f.texts = gInternalFootprint.textHead;
      f.styles = gInternalFootprint.styles;
      f.defaultStyle = gInternalFootprint.style;
      f.pool = gInternalFootprint.pool;
      Handle block = 0;
      ASSERT_EQ(BuildFootprintBlock(f, &block), noErr);
      blocks.push_back({name, block});
    };
    gSoicPinsPerSide = 7;
    gSurfaceMountTool = 1;
    Generate(23);
    gSurfaceMountTool = 0;
    add("SO14");
    gToLeadCount = 3;
    Generate(15);
    add("TO3");
    FSSpec spec = Spec("Parts.PLB");
    PlbHeader header{};
    LibraryWriter w;
    ASSERT_EQ(BeginLibraryWrite(&spec, header, nullptr, 0, &w), noErr);
    std::vector<StoredPlbEntry> entries;
    for (auto& [name, block] : blocks) {
      StoredPlbEntry entry{};
      Str255 n;
      CToPStr(name.c_str(), n);
      SetEntryName(&entry, n);
      BitSet(entry.flags, kEntryLittleEndian);
      int32_t offset = 0;
      ASSERT_EQ(AppendLibraryBlock(&w, HandleData(block), GetHandleSize(block), &offset), noErr);
      entry.blockOffset = offset;
      entries.push_back(entry);
      DisposeHandle(block);
    }
    ASSERT_EQ(FinishLibraryWrite(&w, entries), noErr);
  }
  // Two dual-in-line devices from INT, #1 at (1000, 1000) and #2 at (1000,
  // 3000), joined by two nets: N1 from pin 1 to pin 1, N2 from #1's pin 8 to
  // #2's pin 14; saved.
  void SaveTwoJoinedDevices() {
    gCurrentDesign = design_;
    Generate(9);
    ASSERT_EQ(PlaceBufferAsDevice(Point{1000, 1000}, true, true, nullptr), noErr);
    ASSERT_EQ(PlaceBufferAsDevice(Point{1000, 3000}, true, true, nullptr), noErr);
    Handle u1 = design_->objectListHead, u2 = design_->objectListTail;
    selection_fixture::AddNet(design_, "N1", u1, 1, u2, 1, {});
    selection_fixture::AddNet(design_, "N2", u1, 8, u2, 14, {});
    ASSERT_EQ(connectivity_check::ConnectivityProblems(design_), "");
    ToolElementKind(design_) = 0;
    SaveBoard();
  }
  void SaveBoard() {
    FSSpec spec = Spec("board.QBD");
    ASSERT_TRUE(SaveDesignFile(design_, &spec));
    DisposeDesign(design_);
    design_ = nullptr;
  }

  // Runs the editor on board.QBD with Parts.PLB handed over; its exit code and errors.
  std::pair<int, std::string> Run(const std::string& script) {
    return scripted_run::RunBoardEditorScript(scratch_, script, {"board.QBD", "Parts.PLB"}, "fp");
  }
  DesignRecord* Saved() { return scripted_run::OpenSavedDesign(scratch_, "board.QBD"); }
  // Parts.PLB (or file) as the run left it, opened in channel EXT1: the names of its
  // footprints in order and the entry of the one named (none if missing).
  PlbEntry* OpenSavedLibrary(const std::string& wanted, std::vector<std::string>* names,
                             const std::string& file = "Parts.PLB") {
    SaveLibraryChannelBuffer();
    gLibraryChannelIndex = kChannelExternal1;
    LoadLibraryChannelBuffer();
    FSSpec spec = Spec(file);
    if (!OpenFootprintLibrary(&spec)) {
      ADD_FAILURE() << "the library does not open";
      return nullptr;
    }
    PlbEntry* found = nullptr;
    for (PlbEntry* e = WorkingLibraryChannel()->directoryHead; e; e = e->next) {
      names->push_back(PStrToString(e->stored.name));
      if (names->back() == wanted) found = e;
    }
    return found;
  }
  static std::vector<Handle> Objects(DesignRecord* g) {
    std::vector<Handle> out;
    for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next) out.push_back(h);
    return out;
  }
  // The pin-number texts of the device's pads, in element order.
  static std::vector<std::string> PinNames(DesignRecord* g, Handle device) {
    std::vector<std::string> names;
    const DesignObject* o = HandleAs<DesignObject>(device);
    for (int16_t i = 0; i < o->elementCount; ++i) {
      const DesignElement& e = HandleAs<DesignElement>(o->elements)[i];
      Str255 s;
      if (e.kind >= 1 && e.kind <= 6 && FindNodeText(g->textListHead, g->labelPool, o->number, e.pinIndex, s))
        names.push_back(PStrToString(s));
    }
    return names;
  }

  // A footprint's texts as (owner, text), sorted.
  static std::vector<std::pair<int, std::string>> SymbolTexts(const LoadedSymbol& symbol) {
    std::vector<std::pair<int, std::string>> texts;
    for (TextRecord* t = symbol.textHead; t; t = t->next) {
      Str255 s;
      GetTextString(t, symbol.stringPool, s);
      texts.push_back({int(t->stored.pinNode), PStrToString(s)});
    }
    std::sort(texts.begin(), texts.end());
    return texts;
  }

  DesignRecord* design_ = nullptr;
};

TEST_F(FootprintScriptTest, AGeneratorToolAndALibraryFootprintPlaceNumberedDevices) {
  WriteLibrary();
  SaveBoard();
  auto [code, errors] = Run(std::string("expect-window 264 1\n") +
                            "# the TO tool of the pads page, clicked twice into the design\n"
                            "click 264 " +
                            kPadsPage + "\n" + "click 264 " + kToTool + "\n" +
                            "click 264 150 137\n"
                            "click 264 250 137\n"
                            "# the library's second footprint from channel EXT1\n"
                            "click 264 " +
                            kExt1Cell + "\n" +
                            "choose 6402\n"
                            "click 264 350 237\n"
                            "command 2205\n"
                            "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  const std::vector<Handle> objects = Objects(g);
  ASSERT_EQ(objects.size(), 3u);
  struct Expect {
    const char* refDes;
    const char* name;
    const char* footprint;
    int16_t datumV, datumH;
  } expected[] = {{"#1", "", "TOS\t3\t35\t50", 1000, 1000},
                  {"#2", "", "TOS\t3\t35\t50", 1000, 2000},
                  {"#3", "TO3", "\\F.TO3\t\t\t", 2000, 3000}};
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(expected[i].refDes);
    const DesignObject* o = HandleAs<DesignObject>(objects[i]);
    EXPECT_EQ(String(o->refDes, g->labelPool), expected[i].refDes);
    EXPECT_EQ(String(o->name, g->labelPool), expected[i].name);
    EXPECT_EQ(String(o->footprint, g->labelPool), expected[i].footprint);
    EXPECT_EQ(o->datum.v, expected[i].datumV);
    EXPECT_EQ(o->datum.h, expected[i].datumH);
    EXPECT_EQ(PinNames(g, objects[i]), (std::vector<std::string>{"1", "2", "3"}));
    // The first lead lies 50 to the right of the click.
    EXPECT_EQ(HandleAs<DesignElement>(o->elements)[0].point.h, expected[i].datumH + 50);
  }
}

// The TOs and Pads menus while the TO tool is out: custom TOs of 8 leads,
// a custom pad width asked with Ctrl held, then a fixed one; each placement
// carries the values chosen before it (the footprint under the cursor is
// built again).
TEST_F(FootprintScriptTest, TOAndPadValuesChosenFromTheMenusReachThePlacedFootprints) {
  SaveBoard();
  auto [code, errors] =
      Run(std::string("expect-window 264 1\n") + "click 264 " + kPadsPage + "\n" + "click 264 " + kToTool + "\n" +
          "expect-item 3201 unchecked\n"
          "expect-item 3213 disabled\n"
          "choose 3201\n"
          "choose 3206\n"
          "expect-item 3206 checked\n"
          "expect-item 2808 checked\n"
          "hold ctrl\n"
          "expect-item-text 2801 \"Set Custom Pad Width\"\n"
          "dialog 1257\n"
          "  paste 4 \"120\"\n"
          "  hit 1\n"
          "end\n"
          "choose 2801\n"
          "release ctrl\n"
          "expect-item-text 2801 \".120  Custom Pad Width\"\n"
          "expect-item 2801 checked\n"
          "click 264 150 137\n"
          "choose 2811\n"
          "expect-item 2811 checked\n"
          "expect-item 2801 unchecked\n"
          "click 264 250 137\n"
          "command 2205\n"
          "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  const std::vector<Handle> objects = Objects(g);
  ASSERT_EQ(objects.size(), 2u);
  const int16_t widths[] = {120, 100};
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(i);
    const DesignObject* o = HandleAs<DesignObject>(objects[i]);
    int pads = 0;
    for (int16_t e = 0; e < o->elementCount; ++e) {
      const DesignElement& element = HandleAs<DesignElement>(o->elements)[e];
      if (element.kind < 1 || element.kind > 6) continue;
      ++pads;
      EXPECT_EQ(element.param[0], widths[i]);
    }
    EXPECT_EQ(pads, 8);
  }
  EXPECT_EQ(int32_t{g->windowSettings.customPadWidth[0]}, 120) << "the custom width is kept";
}

TEST_F(FootprintScriptTest, AReplacedFootprintKeepsTheNetsOfItsPins) {
  WriteLibrary();
  SaveTwoJoinedDevices();
  auto [code, errors] = Run(std::string("expect-window 264 1\n") +
                            "# EXT1's first footprint (SO14) is the new one\n"
                            "click 264 " +
                            kExt1Cell + "\n" +
                            "choose 6401\n"
                            "# the selection tool picks #1 by its first pad, on the top\n"
                            "# pad layer (its cell in the status bar)\n"
                            "click 264 " +
                            kSelectTool + "\n" +
                            "click 264 446 26\n"
                            "click 264 150 139\n"
                            "# YES, then Repair\n"
                            "dialog 303\n"
                            "  expect-text 3 \"Are you sure you want to replace item   (#1)  with SO14?  "
                            "If the pin numbers do not match, some nets may be deleted!\"\n"
                            "  hit 1\n"
                            "end\n"
                            "dialog 303\n"
                            "  hit 1\n"
                            "end\n"
                            "command 2315\n"
                            "command 2205\n"
                            "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  const std::vector<Handle> objects = Objects(g);
  ASSERT_EQ(objects.size(), 2u);
  Handle fresh = 0;
  for (Handle h : objects)
    if (String(HandleAs<DesignObject>(h)->name, g->labelPool) == "SO14") fresh = h;
  ASSERT_NE(fresh, Handle(0));
  EXPECT_EQ(String(HandleAs<DesignObject>(fresh)->refDes, g->labelPool), "#1");
  // Every pin tie of the nets lies on a pad of its name: pins 1 and 8 of the
  // new device, 1 and 14 of #2.
  int onFresh = 0;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(g->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0;
    void* q = nullptr;
    while (NextUsedElement(net->ties, &t, &q)) {
      const auto* tie = static_cast<const TieRecord*>(q);
      ASSERT_EQ(tie->kind, kTiePin);
      if (Handle(tie->object) != fresh) continue;
      ++onFresh;
      const DesignElement* pad = ObjectElement(fresh, int32_t(tie->element));
      Str255 s;
      ASSERT_TRUE(FindNodeText(g->textListHead, g->labelPool, HandleAs<DesignObject>(fresh)->number, pad->pinIndex, s));
      EXPECT_EQ(PStrToString(s), PStrToString(net->name) == "N1" ? "1" : "8");
      EXPECT_EQ(pad->param[1], 0);  // a surface pad of the small outline
    }
  }
  EXPECT_EQ(onFresh, 2);
  EXPECT_EQ(connectivity_check::ConnectivityProblems(g), "");
}

// #1 turned a quarter (rotation cell 2, Edit > Rotate Selected) and moved to
// the bottom (Edit > Move to other side), saved, then given EXT1's SO14 with
// Edit > Replace Footprint and saved under another name: the new device
// stands as #1 stood, its first pad where #1's was, its pads on the bottom
// pad layer and its pins 2 and 8 the way the quarter turn and the mirror lay
// them ((h, v) to (v, -h), then h to -h: pin 2 of the small outline, 50 below
// pin 1, to 50 left of it; pin 8, 200 right and 300 below, to 300 left and
// 200 above), and the nets' ties on its pads.
TEST_F(FootprintScriptTest, AReplacedFootprintStandsAsTheTurnedPartOnTheBottomStood) {
  WriteLibrary();
  SaveTwoJoinedDevices();
  auto [code, errors] = Run(std::string("expect-window 264 1\n") +
                            "# #1 by its first pad, on the top pad layer, a quarter turn and the\n"
                            "# other side; saved\n"
                            "click 264 " +
                            kSelectTool + "\n" +
                            "click 264 446 26\n"
                            "click 264 150 139\n"
                            "click 264 139 24\n"
                            "choose 2317\n"
                            "choose 2318\n"
                            "command 2205\n"
                            "# found again (the save let go of it), EXT1's SO14 chosen, and the\n"
                            "# footprint replaced: YES, then Repair; saved as after.QBD\n"
                            "dialog 137\n  hit 4\n  paste 7 \"#1\"\n  hit 1\nend\n"
                            "choose 3701\n"
                            "click 264 " +
                            kExt1Cell + "\n" +
                            "choose 6401\n"
                            "idle\n"
                            "dialog 303\n  hit 1\nend\n"
                            "dialog 303\n  hit 1\nend\n"
                            "choose 2315\n"
                            "file \"after.QBD\"\n"
                            "choose 2206\n"
                            "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* before = Saved();
  ASSERT_NE(before, nullptr);
  const Handle old = Objects(before).at(0);
  const Point datum = HandleAs<DesignObject>(old)->datum;
  EXPECT_EQ(ObjectElement(old, 1)->layer, 9) << "#1 was on the bottom";
  DisposeDesign(before);
  DesignRecord* g = scripted_run::OpenSavedDesign(scratch_, "after.QBD");
  ASSERT_NE(g, nullptr);
  Handle fresh = 0;
  for (Handle h : Objects(g))
    if (String(HandleAs<DesignObject>(h)->name, g->labelPool) == "SO14") fresh = h;
  ASSERT_NE(fresh, Handle(0));
  EXPECT_EQ(connectivity_check::P(HandleAs<DesignObject>(fresh)->datum), connectivity_check::P(datum));
  std::map<std::string, Point> pads;
  const std::vector<std::string> names = PinNames(g, fresh);
  for (int16_t i = 0, pin = 0; i < HandleAs<DesignObject>(fresh)->elementCount; ++i) {
    const DesignElement& e = HandleAs<DesignElement>(HandleAs<DesignObject>(fresh)->elements)[i];
    if (e.kind < 1 || e.kind > 6) continue;
    EXPECT_EQ(e.layer, 9) << "pad " << names.at(size_t(pin));
    pads[names.at(size_t(pin++))] = e.point;
  }
  auto from1 = [&](const char* pin) {
    return std::to_string(pads.at(pin).h - pads.at("1").h) + "," + std::to_string(pads.at(pin).v - pads.at("1").v);
  };
  EXPECT_EQ(connectivity_check::P(pads.at("1")), connectivity_check::P(datum));
  EXPECT_EQ(from1("2"), "-50,0");
  EXPECT_EQ(from1("8"), "-300,-200");
  for (const TextRecord* t = g->textListHead; t; t = t->next)
    if (t->stored.objectIndex == HandleAs<DesignObject>(fresh)->number && t->stored.pinNode == kTextRefDes) {
      EXPECT_EQ(t->stored.layer, 7) << "the reference text on the bottom side";
      EXPECT_TRUE(TextFlag(t, kTextDrawLeft)) << "and mirrored";
    }
  // N1 on the new pin 1 and N2 on its pin 8, each tie on its pad.
  std::vector<std::string> onFresh;
  eco_boards::ForEachTie(g, [&](NetRecord* net, int32_t, TieRecord* tie) {
    if (Handle(tie->object) != fresh) return;
    for (const auto& [pin, pad] : pads)
      if (pad.h == tie->point.h && pad.v == tie->point.v) onFresh.push_back(PStrToString(net->name) + " " + pin);
  });
  std::sort(onFresh.begin(), onFresh.end());
  EXPECT_EQ(onFresh, (std::vector<std::string>{"N1 1", "N2 8"}));
  EXPECT_EQ(connectivity_check::ConnectivityProblems(g), "");
}

TEST_F(FootprintScriptTest, ALibraryFootprintIsLabelledCheckedSavedUnderANewNameAndPlaced) {
  WriteLibrary();
  SaveBoard();
  auto [code, errors] = Run(std::string("expect-window 264 1\n") +
                            "# TO3 of EXT1 opens in the footprint editor (a double click on the\n"
                            "# palette's preview)\n"
                            "click 264 " +
                            kExt1Cell + "\n" +
                            "choose 6402\n"
                            "click 264 20 300 double\n"
                            "expect-window 265 1\n"
                            "expect-title 265 \"TO3\"\n"
                            "# its value and class through Edit > Footprint Labels...\n"
                            "dialog 134\n"
                            "  paste 3 \"21\"\n"
                            "  paste 6 \"BC547\"\n"
                            "  hit 1\n"
                            "end\n"
                            "command 2342\n"
                            "# Utilities > Verify Current Design with all its checks\n"
                            "dialog 518\n"
                            "  expect-value 4 1\n"
                            "  hit 1\n"
                            "end\n"
                            "command 3704\n"
                            "idle 2\n"
                            "# File > Save As under a new name\n"
                            "dialog 1008\n"
                            "  expect-text 4 \"Save Symbol As:\"\n"
                            "  paste 3 \"TO3X\"\n"
                            "  hit 1\n"
                            "end\n"
                            "command 2206\n"
                            "expect-title 265 \"TO3X\"\n"
                            "# a change, then the close box: Cancel keeps the editor, Save closes it\n"
                            "dialog 134\n"
                            "  paste 6 \"BC548\"\n"
                            "  hit 1\n"
                            "end\n"
                            "command 2342\n"
                            "# the question names the footprint\n"
                            "dialog 260\n"
                            "  expect-text 104 \"\\\"TO3X\\\"\\nSave changes before closing?\"\n"
                            "  hit 3\n"
                            "end\n"
                            "close 265\n"
                            "expect-window 265 1\n"
                            "dialog 260\n"
                            "  hit 1\n"
                            "end\n"
                            "close 265\n"
                            "expect-no-window 265\n"
                            "# the saved footprint placed from the library's menu\n"
                            "click 264 " +
                            kExt1Cell + "\n" +
                            "choose 6403\n"
                            "click 264 350 237\n"
                            "command 2205\n"
                            "quit\n");
  ASSERT_EQ(code, 0) << errors;
  // The library read anew: TO3X after the two footprints it had, with the
  // class and the last value given.
  std::vector<std::string> names;
  PlbEntry* saved = OpenSavedLibrary("TO3X", &names);
  EXPECT_EQ(names, (std::vector<std::string>{"SO14", "TO3", "TO3X"}));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(int32_t(saved->stored.classId), 21);  // a packed field, read by value
  LoadedSymbol symbol{};
  ASSERT_TRUE(LoadLibrarySymbol(saved, &symbol));
  std::vector<std::string> values;
  for (TextRecord* t = symbol.textHead; t; t = t->next) {
    Str255 s;
    GetTextString(t, symbol.stringPool, s);
    if (t->stored.pinNode == kTextAttribute) values.push_back(PStrToString(s));
  }
  EXPECT_EQ(values, (std::vector<std::string>{"BC548"}));
  FreeLoadedSymbol(&symbol, true);
  CloseLibraryChannel();
  // The board holds the device of the new footprint with its three pins.
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  const std::vector<Handle> objects = Objects(g);
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(String(HandleAs<DesignObject>(objects[0])->name, g->labelPool), "TO3X");
  EXPECT_EQ(PinNames(g, objects[0]), (std::vector<std::string>{"1", "2", "3"}));
}

// A footprint point (v, h), relative to the datum, as a content pixel of a
// new footprint's editor: it opens at scale 10 with the datum at (164, 151).
std::string EditorPixel(int v, int h) { return std::to_string(164 + h / 10) + " " + std::to_string(151 + v / 10); }

// A new footprint made in the editor as a person would: two pads and a line
// from the palette, the line dragged, a pad's drag taken back with Edit >
// Undo, a pad made taller by its handle, nudged and aligned to the grid, its
// pin named, the footprint named with the name tool, checked, saved into the
// library and closed; opened again from the library and placed on the board.
TEST_F(FootprintScriptTest, ANewFootprintIsDrawnNamedSavedIntoTheLibraryAndPlaced) {
  WriteLibrary();
  SaveBoard();
  constexpr int kLineDrag = 100, kPadDrag = 200, kHandleDrag = 100, kNudges = 13;
  std::string nudges;
  for (int i = 0; i < kNudges; ++i) nudges += "key 265 right shift\n";
  auto [code, errors] = Run(std::string("expect-window 264 1\n") +
                            "# the library's TO3 opened from the preview puts EXT1 in library mode\n"
                            "click 264 " +
                            kExt1Cell + "\n" +
                            "choose 6402\n"
                            "click 264 20 300 double\n"
                            "expect-title 265 \"TO3\"\n"
                            "close 265\n"
                            "expect-no-window 265\n"
                            "choose 2201\n"
                            "expect-title 265 \"New Symbol 1\"\n"
                            "# the pads page, its rectangular pad tool, two pads\n"
                            "click 265 37 71\n"
                            "click 265 12 31\n"
                            "click 265 " +
                            EditorPixel(0, 0) + "\n" + "click 265 " + EditorPixel(0, 300) + "\n" +
                            "# back to the main page, its line tool, a line drawn\n"
                            "click 265 37 10\n"
                            "click 265 12 31\n"
                            "drag 265 " +
                            EditorPixel(500, -100) + " " + EditorPixel(500, 400) + "\n" +
                            "# the pointer: the line dragged down, the second pad dragged and taken back\n"
                            "click 265 12 10\n"
                            "drag 265 " +
                            EditorPixel(500, 150) + " " + EditorPixel(500 + kLineDrag, 150) + "\n" + "drag 265 " +
                            EditorPixel(0, 300) + " " + EditorPixel(0, 300 + kPadDrag) + "\n" +
                            "expect-item-text 2301 \"Undo Move\"\n"
                            "choose 2301\n"
                            "# the first pad: its lower right handle dragged down, nudged right with\n"
                            "# Shift, put on the grid, its pin named\n"
                            "click 265 " +
                            EditorPixel(0, 0) + "\n" + "drag 265 " + EditorPixel(90, 60) + " " +
                            EditorPixel(90 + kHandleDrag, 60) + "\n" + nudges +
                            "choose 2331\n"
                            "dialog 129\n"
                            "  paste 6 \"A1\"\n"
                            "  paste 7 \"VIN\"\n"
                            "  hit 1\n"
                            "end\n"
                            "choose 2343\n"
                            "# the name tool asks for the footprint's name\n"
                            "dialog 136\n"
                            "  paste 3 \"QPAD2\"\n"
                            "  hit 1\n"
                            "end\n"
                            "click 265 24 170\n"
                            "idle 2\n"
                            "click 265 12 10\n"
                            "dialog 518\n"
                            "  hit 1\n"
                            "end\n"
                            "choose 3704\n"
                            "idle 2\n"
                            "# a new footprint is saved with Save As, under the name it was given\n"
                            "dialog 1008\n"
                            "  expect-text 3 \"QPAD2\"\n"
                            "  hit 1\n"
                            "end\n"
                            "choose 2206\n"
                            "close 265\n"
                            "expect-no-window 265\n"
                            "# opened again from the library, then placed on the board\n"
                            "click 264 " +
                            kExt1Cell + "\n" +
                            "choose 6403\n"
                            "click 264 20 300 double\n"
                            "expect-title 265 \"QPAD2\"\n"
                            "close 265\n"
                            "expect-no-window 265\n"
                            "choose 6403\n"
                            "click 264 350 237\n"
                            "choose 2205\n"
                            "quit\n");
  ASSERT_EQ(code, 0) << errors;

  std::vector<std::string> names;
  PlbEntry* saved = OpenSavedLibrary("QPAD2", &names);
  EXPECT_EQ(names, (std::vector<std::string>{"SO14", "TO3", "QPAD2"}));
  ASSERT_NE(saved, nullptr);
  const int32_t grid = int16_t(saved->stored.gridStep);  // a packed field, read by value
  ASSERT_GT(grid, 0);
  LoadedSymbol symbol{};
  ASSERT_TRUE(LoadLibrarySymbol(saved, &symbol));
  ASSERT_EQ(symbol.elementCount, 3);
  const DesignElement first = HandleAs<DesignElement>(symbol.elements)[0];
  const DesignElement second = HandleAs<DesignElement>(symbol.elements)[1];
  const DesignElement line = HandleAs<DesignElement>(symbol.elements)[2];
  // The first pad: nudged right, then moved back onto the grid line at or
  // left of where the nudges left it; taller by the handle's drag on each
  // side of its centre, as wide as the untouched pad.
  const int nudged = kNudges * 10;
  EXPECT_EQ(first.kind, second.kind);
  EXPECT_EQ(first.point.v, 0);
  EXPECT_EQ(first.point.h, nudged - nudged % grid);
  EXPECT_NE(first.point.h, 0);
  EXPECT_EQ(first.bounds.bottom - first.bounds.top, second.bounds.bottom - second.bounds.top + 2 * kHandleDrag);
  EXPECT_EQ(first.bounds.right - first.bounds.left, second.bounds.right - second.bounds.left);
  EXPECT_EQ(first.bounds.left + first.bounds.right, 2 * first.point.h);
  // The second pad where it was made: its drag was taken back.
  EXPECT_EQ(second.point.v, 0);
  EXPECT_EQ(second.point.h, 300);
  // The line, dragged down whole.
  EXPECT_EQ(line.kind, 7);
  EXPECT_EQ(line.point.v, 500 + kLineDrag);
  EXPECT_EQ(line.point.h, -100);
  EXPECT_EQ(line.param[1], 500);  // its horizontal extent
  EXPECT_EQ(line.param[2], 0);
  // The texts: the name, the first pin's number and label, the second
  // pin's generated number.
  const std::vector<std::pair<int, std::string>> texts = SymbolTexts(symbol);
  EXPECT_EQ(texts, (std::vector<std::pair<int, std::string>>{{-4, "QPAD2"}, {1, "A1"}, {1, "VIN"}, {2, "2"}}));
  EXPECT_EQ(first.pinIndex, 1);
  EXPECT_EQ(second.pinIndex, 2);
  FreeLoadedSymbol(&symbol, true);
  CloseLibraryChannel();

  // The board: one device of the new footprint, its pads where the library
  // has them from the datum, with their pin numbers.
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  const std::vector<Handle> objects = Objects(g);
  ASSERT_EQ(objects.size(), 1u);
  const DesignObject* o = HandleAs<DesignObject>(objects[0]);
  EXPECT_EQ(String(o->name, g->labelPool), "QPAD2");
  ASSERT_EQ(o->elementCount, 3);
  const DesignElement placed = HandleAs<DesignElement>(o->elements)[0];
  EXPECT_EQ(placed.point.h - o->datum.h, first.point.h);
  EXPECT_EQ(placed.point.v - o->datum.v, first.point.v);
  EXPECT_EQ(PinNames(g, objects[0]), (std::vector<std::string>{"A1", "2"}));
}

// The editor's layer cell of layer 1 (its status bar): outlines go there.
constexpr const char* kEditorLayer1Cell = "378 9";

// The pad of a device whose pin-number text reads the name, 0 if none.
const DesignElement* PadNamed(DesignRecord* g, Handle device, const std::string& name) {
  const DesignObject* o = HandleAs<DesignObject>(device);
  for (int16_t i = 0; i < o->elementCount; ++i) {
    const DesignElement& e = HandleAs<DesignElement>(o->elements)[i];
    Str255 s;
    if (e.kind >= 1 && e.kind <= 6 && FindNodeText(g->textListHead, g->labelPool, o->number, e.pinIndex, s) &&
        PStrToString(s) == name)
      return &e;
  }
  return nullptr;
}

// A person with no library at all walks the guides' road on a board whose
// parts list gave it an 8-pin part, U1: Libs > New... makes LIB.PLB and
// opens it on EXT1 in library mode. A double click on the empty preview
// opens an empty footprint, and so does File > New Library Footprint...;
// two pads are drawn, then an outline of four lines on layer 1 (its cell in
// the editor's status bar), the footprint named and saved into the library.
// File > Close Library ends library mode; the library opened again to place
// from leaves the File menu the design's. The footprint is placed on the
// board, and a net list naming its pins 1 and 2 joins them to U1's: the new
// footprint's pads are numbered from 1, not on from U1's 8, and its outline
// lies on the top legend, which no copper film takes.
TEST_F(FootprintScriptTest, AFirstFootprintIsMadeInANewLibraryPlacedAndWired) {
  SaveBoard();
  testing_platform::WriteWholeFile(scratch_.File("parts.prt"),
                                   "PART LIST\tFIRST\t1\t1\r\nLM358\tU1\tDUAL OP AMP\t\tVDIP\t8\r\n");
  testing_platform::WriteWholeFile(
      scratch_.File("nets.net"), "NET LIST\tFIRST\t1\t1\r\nIN\tU1\t3\r\n\t#2\t1\r\nOUT\tU1\t1\r\n\t#2\t2\r\n/END.\r\n");
  const std::pair<int, int> corners[] = {{-100, -100}, {-100, 400}, {200, 400}, {200, -100}, {-100, -100}};
  std::string outline;
  for (int i = 0; i < 4; ++i)
    outline += "drag 265 " + EditorPixel(corners[i].first, corners[i].second) + " " +
               EditorPixel(corners[i + 1].first, corners[i + 1].second) + "\n";
  auto [code, errors] =
      scripted_run::RunBoardEditorScript(scratch_,
                                         std::string("expect-window 264 1\n"
                                                     "# the parts list gives the board U1, an 8-pin part\n"
                                                     "dialog 605\n"
                                                     "  hit 8\n"
                                                     "  hit 2\n"
                                                     "end\n"
                                                     "file \"parts.prt\"\n"
                                                     "choose 2255\n"
                                                     "expect-item-text 2201 \"New PCB Design ...\"\n"
                                                     "# Libs > New... from the library book\n"
                                                     "popup 6601\n"
                                                     "file \"LIB.PLB\" prompt \"Create Library:\"\n"
                                                     "click 264 ") +
                                             kBook +
                                             "\n"
                                             "expect-file \"LIB.PLB\"\n"
                                             "expect-item-text 6401 \"EMPTY\"\n"
                                             "expect-item-text 2201 \"New Library Footprint...\"\n"
                                             "expect-item 2201 enabled\n"
                                             "expect-item-text 2203 \"Close Library\"\n"
                                             "# the empty preview opens an empty footprint\n"
                                             "click 264 20 300 double\n"
                                             "expect-window 265 1\n"
                                             "expect-title 265 \"New Symbol 1\"\n"
                                             "close 265\n"
                                             "expect-no-window 265\n"
                                             "choose 2201\n"
                                             "expect-window 265 1\n"
                                             "expect-title 265 \"New Symbol 1\"\n"
                                             "# the pads page, its rectangular pad tool, two pads\n"
                                             "click 265 37 71\n"
                                             "click 265 12 31\n"
                                             "click 265 " +
                                             EditorPixel(0, 0) + "\n" + "click 265 " + EditorPixel(0, 300) + "\n" +
                                             "# the main page, its line tool, layer 1, the outline\n"
                                             "click 265 37 10\n"
                                             "click 265 12 31\n"
                                             "click 265 " +
                                             kEditorLayer1Cell + "\n" + outline +
                                             "# the name tool asks for the footprint's name\n"
                                             "click 265 12 10\n"
                                             "dialog 136\n"
                                             "  paste 3 \"LIBFIRST\"\n"
                                             "  hit 1\n"
                                             "end\n"
                                             "click 265 24 170\n"
                                             "idle 2\n"
                                             "click 265 12 10\n"
                                             "dialog 1008\n"
                                             "  expect-text 3 \"LIBFIRST\"\n"
                                             "  hit 1\n"
                                             "end\n"
                                             "expect-item-text 2206 \"Save Library Footprint As...\"\n"
                                             "choose 2206\n"
                                             "expect-title 265 \"LIBFIRST\"\n"
                                             "close 265\n"
                                             "expect-no-window 265\n"
                                             "expect-item-text 6401 \"LIBFIRST\"\n"
                                             "# File > Close Library, and the library opened again to place from\n"
                                             "choose 2203\n"
                                             "expect-window 264 1\n"
                                             "expect-no-item 6401\n"
                                             "expect-item-text 2201 \"New PCB Design ...\"\n"
                                             "popup 6602\n"
                                             "file \"LIB.PLB\"\n"
                                             "click 264 " +
                                             kBook +
                                             "\n"
                                             "expect-item-text 6401 \"LIBFIRST\"\n"
                                             "expect-item-text 2201 \"New PCB Design ...\"\n"
                                             "# placed on the board from EXT1's cell\n"
                                             "click 264 " +
                                             kExt1Cell +
                                             "\n"
                                             "choose 6401\n"
                                             "click 264 350 237\n"
                                             "idle 3\n"
                                             "click 264 13 11\n"
                                             "idle 3\n"
                                             "choose 2510\n"
                                             "idle 3\n"
                                             "# the net list joins its pins 1 and 2 to U1's\n"
                                             "dialog 606\n"
                                             "  hit 1\n"
                                             "end\n"
                                             "file \"nets.net\"\n"
                                             "choose 2256\n"
                                             "choose 2205\n"
                                             "quit\n",
                                         {"board.QBD"}, "first");
  ASSERT_EQ(code, 0) << errors;

  // The library holds the one footprint: its two pads, the four lines of
  // its outline on layer 1, its name, the place of its reference designator
  // and the pins' numbers, 1 and 2.
  std::vector<std::string> names;
  PlbEntry* saved = OpenSavedLibrary("LIBFIRST", &names, "LIB.PLB");
  ASSERT_EQ(names, std::vector<std::string>{"LIBFIRST"});
  ASSERT_NE(saved, nullptr);
  LoadedSymbol symbol{};
  ASSERT_TRUE(LoadLibrarySymbol(saved, &symbol));
  int pads = 0;
  std::vector<int> lineLayers;
  for (int32_t i = 0; i < symbol.elementCount; ++i) {
    const DesignElement& e = HandleAs<DesignElement>(symbol.elements)[i];
    if (e.kind >= 1 && e.kind <= 6) ++pads;
    if (e.kind == 7) lineLayers.push_back(e.layer);
  }
  EXPECT_EQ(pads, 2);
  EXPECT_EQ(lineLayers, (std::vector<int>{1, 1, 1, 1}));
  const std::vector<std::pair<int, std::string>> texts = SymbolTexts(symbol);
  EXPECT_EQ(texts, (std::vector<std::pair<int, std::string>>{{-4, "LIBFIRST"}, {-1, "\\L"}, {1, "1"}, {2, "2"}}));
  FreeLoadedSymbol(&symbol, true);
  CloseLibraryChannel();

  // The board: U1 and the device of the footprint, its pads 1 and 2 on the
  // nets the list named, its outline on a layer no copper film takes.
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  const std::vector<Handle> objects = Objects(g);
  ASSERT_EQ(objects.size(), 2u);
  Handle fresh = objects[1];
  const DesignObject* o = HandleAs<DesignObject>(fresh);
  EXPECT_EQ(String(o->name, g->labelPool), "LIBFIRST");
  EXPECT_EQ(String(o->refDes, g->labelPool), "#2");
  EXPECT_EQ(o->elementCount, 6);
  EXPECT_EQ(PinNames(g, fresh), (std::vector<std::string>{"1", "2"}));
  const int copperTools[] = {3, 4, 5, 6, 13, 14, 15, 16};
  for (int tool : copperTools) EXPECT_TRUE(ToolHasLayer(g->fabTools[tool - 1], 2)) << "tool " << tool;
  for (int16_t i = 0; i < o->elementCount; ++i) {
    const DesignElement& e = HandleAs<DesignElement>(o->elements)[i];
    if (e.kind != 7) continue;
    for (int tool : copperTools) EXPECT_FALSE(ToolHasLayer(g->fabTools[tool - 1], e.layer)) << "tool " << tool;
  }
  for (const char* pin : {"1", "2"}) {
    SCOPED_TRACE(pin);
    const DesignElement* pad = PadNamed(g, fresh, pin);
    ASSERT_NE(pad, nullptr);
    const NetRecord* net = GetNet(g->netStore, pad->net);
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(PStrToString(net->name), std::string(pin) == "1" ? "IN" : "OUT");
  }
}

// The File menu and Import > Netlist... as a design window shows them: the
// design's, or, in library mode, the library's (the net list greyed).
std::string ExpectDesignFileMenu() {
  return "expect-item-text 2201 \"New PCB Design ...\"\n"
         "expect-item-text 2202 \"Open File...\"\n"
         "expect-item-text 2203 \"Close PCB File\"\n"
         "expect-item-text 2206 \"Save PCB File As...\"\n"
         "expect-item 2255 enabled\n"
         "expect-item 2256 enabled\n"
         "# Ctrl+O opens a design\n"
         "file-cancel\n"
         "key 264 \"o\" ctrl\n";
}
std::string ExpectLibraryFileMenu() {
  return "expect-item-text 2201 \"New Library Footprint...\"\n"
         "expect-item-text 2202 \"Open Library Footprint...\"\n"
         "expect-item-text 2203 \"Close Library\"\n"
         "expect-item-text 2206 \"Delete Library Footprint\"\n"
         "expect-item 2255 disabled\n"
         "expect-item 2256 disabled\n";
}

// Library mode comes only where the person works on the library: with
// Libs > New... and with a library footprint opened to edit (the preview's
// double click). A library handed over, opened with Libs > Open... or taken
// from by a parts-list import is there to place from: the design's File menu
// (Ctrl+O a design, Ctrl+W the design's close) and imports stay. Leaving the
// channel (INT's cell) or File > Close Library ends library mode, and coming
// back to the channel does not bring it back.
TEST_F(FootprintScriptTest, LibraryModeOnlyWhereThePersonWorksOnTheLibrary) {
  WriteLibrary();
  testing_platform::WriteWholeFile(scratch_.File("Other.PLB"),
                                   testing_platform::ReadWholeFile(scratch_.File("Parts.PLB")));
  testing_platform::WriteWholeFile(scratch_.File("parts.prt"),
                                   "PART LIST\tMODE\t1\t1\r\nBC547\tQ1\tNPN\t\t\\F.TO3\r\n");
  // Two devices on the board: the net list can be imported.
  gCurrentDesign = design_;
  Generate(9);
  ASSERT_EQ(PlaceBufferAsDevice(Point{1000, 1000}, true, true, nullptr), noErr);
  ASSERT_EQ(PlaceBufferAsDevice(Point{1000, 3000}, true, true, nullptr), noErr);
  ToolElementKind(design_) = 0;
  SaveBoard();
  const std::string intCell = "64 7";
  struct Case {
    const char* what;
    std::string in;    // the way in (Parts.PLB handed over on EXT1)
    bool libraryMode;  // what the File menu is then
    std::string out;   // a way out, or back to the channel: the design's menu after it
  } cases[] = {
      {"EXT1's cell, its library handed over", "click 264 " + std::string(kExt1Cell) + "\n", false, ""},
      {"Libs > Open... on EXT2",
       "click 264 " + std::string(kExt2Cell) + "\npopup 6602\nfile \"Other.PLB\"\nclick 264 " + kBook + "\n", false,
       ""},
      {"a parts-list import taking TO3 from the library opened on EXT1, after INT's cell",
       "click 264 " + std::string(kExt1Cell) + "\npopup 6602\nfile \"Other.PLB\"\nclick 264 " + kBook + "\nclick 264 " +
           intCell + "\ndialog 605\n  hit 8\n  hit 2\nend\nfile \"parts.prt\"\nchoose 2255\n",
       false, ""},
      {"Libs > New... on EXT2",
       "click 264 " + std::string(kExt2Cell) + "\npopup 6601\nfile \"New.PLB\" prompt \"Create Library:\"\nclick 264 " +
           kBook + "\n",
       true, "click 264 " + intCell + "\n" + ExpectDesignFileMenu() + "click 264 " + kExt2Cell + "\n"},
      {"a library footprint opened to edit",
       "click 264 " + std::string(kExt1Cell) +
           "\nchoose 6402\nclick 264 20 300 double\nexpect-title 265 \"TO3\"\n"
           "close 265\n",
       true, "choose 2203\nexpect-no-item 6401\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string script = "expect-window 264 1\n" + c.in + "expect-window 264 1\n" +
                         (c.libraryMode ? ExpectLibraryFileMenu() : ExpectDesignFileMenu());
    if (!c.out.empty()) script += c.out + ExpectDesignFileMenu();
    auto [code, errors] = Run(script + "command 2205\nquit\n");
    EXPECT_EQ(code, 0) << errors;
  }
  // The import placed Q1 with the library's footprint.
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  const std::vector<Handle> objects = Objects(g);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(String(HandleAs<DesignObject>(objects[2])->footprint, g->labelPool), "\\F.TO3\t\t\t");
}

// Paste in the footprint editor with nothing to paste leaves the footprint
// unchanged: closing the editor asks nothing about saving.
TEST_F(FootprintScriptTest, PasteWithNothingToPasteLeavesTheEditorUnchanged) {
  WriteLibrary();
  SaveBoard();
  auto [code, errors] = Run(std::string("expect-window 264 1\n") + "click 264 " + kExt1Cell + "\n" +
                            "choose 6402\n"
                            "click 264 20 300 double\n"
                            "expect-window 265 1\n"
                            "choose 2321\n"
                            "choose 2322\n"
                            "close 265\n"
                            "expect-no-window 265\n"
                            "quit\n");
  EXPECT_EQ(code, 0) << errors;
}

// What the items do that shows nothing, in the state the audit leaves the
// design window in (everything selected first, then the Edit menu's items
// chosen in their order: Cut takes the selection away before Copy and Paste).
const std::vector<scripted_run::QuietItem> kQuietInTheDesignWindow = {
    {2307, "Select All Visible Layers selects what is selected already"},
    {2321, "Paste places what the program's clipboard holds, and the Cut and Copy before it left it empty"},
    {2322, "Paste W/O Layer Remaping: the same, the clipboard is empty"},
    {2323, "Paste As Board Outline: the same, the clipboard is empty"},
    {2401, "Plain sets the style the design's texts have already"},
    {2404, "Right Reading sets the reading the design's texts have already"},
    {8000, "the Font menu's Arial is the font the design's texts have already"},
    {2701, "Custom % applies the window's custom zoom, which is the zoom it has (Normal) until one is set"},
    {3706, "Sort Current Library writes the library back in order, and it is in order already"},
    {6401, "the footprint menu's first footprint is the one chosen already"},
};

// In the footprint editor, after the same Edit items.
const std::vector<scripted_run::QuietItem> kQuietInTheEditor = {
    {2321, "Paste places what the program's clipboard holds, and the Cut and Copy before it left it empty"},
    {2322, "Paste W/O Layer Remaping: the same, the clipboard is empty"},
    {2323, "Paste As Board Outline: the same, the clipboard is empty"},
    {2307,
     "Select All Visible Layers finds nothing more to select after the items before it (in an editor "
     "of its own it selects and draws the footprint)"},
    {2566,
     "Move device to grid moves the footprint by what snapping its datum would, and Position Datum on "
     "nearest grid just before it put the datum on the grid"},
    {2401, "Plain sets the style the footprint's texts have already"},
    {8000, "the Font menu's Arial is the font the footprint's texts have already"},
    {2701, "Custom % applies the window's custom zoom, which is the zoom it has (Normal) until one is set"},
};

// The items no state of the board editor enables, and why.
const std::vector<scripted_run::NeverEnabledItem> kNeverEnabledInTheBoardEditor = {
    {2262, "Import > Background Image...: off in every state; the command is taken and does nothing"},
    {2567, "Background Image > None: off in every state, as the Import item is"},
    {2568, "Background Image > Image 1: the same"},
    {2569, "Background Image > Image 2: the same"},
    {2570, "Background Image > Image 3: the same"},
    {2571, "Background Image > Image 4: the same"},
};

// EXT1's first footprint chosen in the palette, then U1 of clash.QBD
// clicked by its first pad with the selection tool on the pads' layer: one
// device selected, its pad current; the window's idle time takes the
// footprint into the placement buffer.
const std::string kClickedDeviceSteps = std::string("click 264 ") + kExt1Cell +
                                        "\n"
                                        "choose 6401\n"
                                        "click 264 " +
                                        kSelectTool +
                                        "\n"
                                        "click 264 446 26\n"
                                        "click 264 150 137\n"
                                        "idle\n";

// What shows nothing there (each item chosen in clash.QBD as it was opened).
const std::vector<scripted_run::QuietItem> kQuietWithADeviceClicked = {
    {2401, "Plain sets the style the design's texts have already"},
    {8000, "the Font menu's Arial is the font the design's texts have already"},
    {2416, "0.090 is the size the design's texts have already"},
    {2701, "Custom % applies the window's custom zoom, which is the zoom it has (Normal) until one is set"},
    {2705, "Normal: the window is at Normal already"},
    {2906, ".020 is the design's line width already (the pad clicked is no line)"},
    {3706, "Sort Current Library writes the library back in order, and it is in order already"},
    {6401, "the footprint menu's first footprint is the one chosen already"},
};

// The menu audits of the whole program: with the design window, then the
// footprint editor holding a footprint of the library in front, then with no
// window open, every item the menus show enabled is chosen (what it asks
// cancelled); none answers that it is not available in this version, and
// each shows what it did but the quiet ones above. Close, Close All and
// Exit are left out: they end the window audited (and New with no window:
// it opens one). Last, in a main window small enough for the 33 % and 20 %
// scales, each item is chosen with a library footprint chosen and one device
// clicked by its pad (Replace Footprint, Move Datum to selected node), in the
// design as it was opened.
TEST_F(FootprintScriptTest, EveryEnabledItemOfItsWindowsActs) {
  WriteLibrary();
  SaveBoard();
  scripted_run::SaveBuiltDesign(scratch_.File("reports.QBD"), "reports.QBD",
                                [](DesignRecord* g) { report_fixture::BuildBoard(g, "reports.QBD", true); });
  // Two devices whose pads clash.
  BoardEditorRunTest::SaveBoard("clash.QBD", [](DesignRecord* g) {
    routing_boards::BuildColumns(g, 1);
    gCurrentDesign = g;
    selection_fixture::AddDevice(g, 90, "C1", Point{3000, 1000});
    selection_fixture::AddDevice(g, 91, "C2", Point{3000, 1165});
  });
  // In a small main window: clash.QBD opened, the library Close All closed
  // opened again on EXT1, and every item chosen with its footprint chosen and
  // U1 clicked.
  const std::string withADeviceClicked =
      std::string("main-window-size 600 400\n") + "file \"clash.QBD\"\nchoose 2202\nclick 264 " + kExt1Cell +
      "\npopup 6602\nfile \"Parts.PLB\"\nclick 264 " + kBook + "\n" + kClickedDeviceSteps +
      scripted_run::AuditMenusStep(264, {2203, 2204, 2218}, kQuietWithADeviceClicked,
                                   scripted_run::ReopenDesignSteps("clash.QBD") + kClickedDeviceSteps);
  auto [code, errors] =
      Run(std::string("expect-window 264 1\n") + "choose 2307\n" +
          scripted_run::AuditMenusStep(264, {2203, 2204, 2218}, kQuietInTheDesignWindow) +
          "# a printer set up: the Print submenu and Show Page Breaks\n"
          "page-setup\n"
          "dialog 1041\n  hit 1\nend\n"
          "choose 2213\n"
          "expect-item 2514 enabled\n"
          "expect-item 2271 enabled\n" +
          "select 264\n"
          "click 264 " +
          kExt1Cell + "\n" +
          "choose 6402\n"
          "click 264 20 300 double\n"
          "expect-window 265 1\n" +
          scripted_run::AuditMenusStep(265, {2203, 2204, 2218}, kQuietInTheEditor) +
          "# what the audit changed is not saved: the footprint, the design\n"
          "dialog 260\n"
          "  hit 2\n"
          "end\n"
          "dialog 260\n"
          "  hit 2\n"
          "end\n"
          "choose 2204\n"
          "expect-no-window 0\n" +
          scripted_run::AuditMenusStep(0, {2201, 2218}) +
          "# a board of devices: its lists, and a search to go on with\n"
          "file \"reports.QBD\"\n"
          "choose 2202\n"
          "expect-window 264 1\n"
          "expect-item 2276 enabled\n"
          "expect-item 3712 enabled\n"
          "dialog 137\n  hit 4\n  type 7 \"1\"\n  hit 9\n  hit 1\nend\n"
          "choose 3701\n"
          "expect-item 3702 enabled\n"
          "expect-item 3723 enabled\n"
          "# the device found nudged: Undo undoes the move\n"
          "key 264 right\n"
          "expect-item 2301 enabled\n"
          "# the nudge is not saved\n"
          "dialog 260\n  hit 2\nend\n"
          "choose 2203\n"
          "# devices whose pads clash: Merge Objects, and the design-rule check's results\n"
          "file \"clash.QBD\"\n"
          "choose 2202\n"
          "# the pads' layer current, U1's first pad clicked\n"
          "click 264 446 26\n"
          "click 264 150 137\n"
          "expect-item 2342 enabled\n"
          "choose 2307\n"
          "expect-item 2314 enabled\n"
          "dialog 303\n  hit 1\nend\n"
          "dialog 506\n  hit 1\nend\n"
          "choose 3731\n"
          "choose 3734\n"
          "expect-item 3737 enabled\n"
          "expect-item 3745 enabled\n"
          "# what the check changed is not saved\n"
          "dialog 260\n  hit 2\nend\n"
          "choose 2203\n" +
          withADeviceClicked + "# a device clicked changes nothing: the run quits without a question\n" +
          scripted_run::EveryItemEnabledStep(kNeverEnabledInTheBoardEditor) + "quit\n");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(errors.find(".script:"), std::string::npos) << errors;
}

}  // namespace

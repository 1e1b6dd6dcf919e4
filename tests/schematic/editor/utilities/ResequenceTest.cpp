// Resequencing: designators renumbered per prefix in the order of their old
// designators, Reference Links kept shared, specific prefixes from their
// given numbers, default net names numbered anew; over a project every sheet
// is saved with its new numbers, a project net spanning sheets gets one
// number, and a run that stops says where and what was done.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kit/StringPool.h"
#include "platform/core/Testing.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "schematic/editor/textwindows/TextWindows.h"
#include "schematic/editor/utilities/UtilityCommands.h"
#include "suite/dialogs/CommonDialogs.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

using testing_platform::ReadWholeFile;

// A component's designator and what marks it.
struct Part {
  // Held as a bare pointer, so a string built at run time has to outlive the Part.
  const char* designator;
  uint8_t flags = 0;  // componentFlags[0]
};

// Writes a Pascal string: a length byte, then the characters without a terminator. "U" becomes the
// bytes 1, 'U'. The field needs room for the length plus one, and the text may have at most 255
// characters, since the length has to fit one byte.
void SetPString(uint8_t* field, const char* text) {
  field[0] = uint8_t(std::strlen(text));
  std::memcpy(field + 1, text, field[0]);
}

// A sheet of components with REFDES texts and of nets with one junction each,
// its prefixes "U" and "N".
SheetRecord* BuildSheet(const std::vector<Part>& parts, const std::vector<const char*>& nets = {},
                        uint8_t netFlags = 0) {
  // The new sheet belongs to the caller, who has to dispose of it.
  SheetRecord* sheet = NewSheetRecord();
  SetPString(sheet->stored.refDesPrefix, "U");
  SetPString(sheet->stored.netNamePrefix, "N");
  // Ids run from 1 in the order of the parts, so a component can still be told by its id after
  // resequencing has reordered the list.
  int16_t id = 1;
  for (const Part& p : parts) {
    SheetComponent* c = sheet_fixture::AddComponent(sheet, id, Point{int16_t(10 * id), int16_t(20 * id)}, "SYM");
    c->stored.componentFlags[0] = p.flags;
    // The component's id is the text's owner number; it is what FindComponentRefDesText later
    // matches to lead from a component to its designator.
    sheet_fixture::AddText(sheet, kTextRefDes, p.designator, id);
    ++id;
  }
  int16_t at = 0;
  for (const char* name : nets) {
    SheetNet* net = NewSheetNet();
    AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
    // Net names go in as Pascal strings, which is why the name is repacked with its length byte
    // first.
    Str255 pname;
    pname[0] = uint8_t(std::strlen(name));
    std::memcpy(pname + 1, name, pname[0]);
    SetSheetNetName(net, sheet->namePool, pname);
    net->stored.flags[0] = netFlags;
    sheet_fixture::AddNode(net, Point{int16_t(300), int16_t(300 + at)}, nullptr);  // v, h
    // Junctions lie 20 apart at h 300, 320, 340 and so on, which gives each net a place of its
    // own. NetNames uses that place as its key, so two nets at one h would hide each other there.
    at = int16_t(at + 20);
  }
  return sheet;
}

// The designator of each component, by component id (in the order they were built).
std::vector<std::string> Designators(SheetRecord* sheet) {
  // The map sorts by id and so undoes any reordering of the component list: for parts built as
  // R10, R2, R1 the result starts with what R10 has become.
  std::map<int16_t, std::string> byId;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    SheetText* t = FindComponentRefDesText(sheet->firstText, c->stored.componentId);
    // A component without a designator text yields an empty string, so the result keeps one entry
    // per component and a lost text shows up as a mismatch.
    byId[c->stored.componentId] = t ? SheetTextString(t, sheet->namePool) : "";
  }
  std::vector<std::string> out;
  for (auto& [id, d] : byId) out.push_back(d);
  return out;
}

// Every net's name, old name first in the order the nets were built: the
// nodes' x places tell them apart.
std::vector<std::string> NetNames(SheetRecord* sheet) {
  std::map<int16_t, std::string> byPlace;
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    Str255 name;
    GetSheetNetName(net, sheet->namePool, name);
    // The key is the h of the net's first node, which renumbering and sorting by name leave as it
    // was. The name is a Pascal string, so its length comes from byte 0.
    byPlace[net->firstNode->stored.position.h] = std::string(reinterpret_cast<char*>(name + 1), name[0]);
  }
  std::vector<std::string> out;
  for (auto& [h, n] : byPlace) out.push_back(n);
  return out;
}

// Resequences sheets held in memory, with no project. Sheet builds and keeps them, Run takes one
// through begin, renumber and end, and TearDown disposes of them, so a test must not dispose of a
// sheet it got from here.
class ResequenceSheetTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (SheetRecord* s : sheets_) DisposeSheetRecord(s);
    // The global could otherwise still point at a sheet just disposed of when the next test
    // starts.
    gCurrentSheet = nullptr;
  }
  // The fixture keeps ownership; the pointer stays good until TearDown, even when further sheets
  // are added, because the vector holds pointers and not records.
  SheetRecord* Sheet(const std::vector<Part>& parts, const std::vector<const char*>& nets = {}) {
    sheets_.push_back(BuildSheet(parts, nets));
    return sheets_.back();
  }
  // Resequences the sheet alone with the options; the last-used lines.
  std::vector<std::string> Run(SheetRecord* sheet, const ResequenceOptions& options) {
    // A new context for each run, so the numbers used on one sheet do not carry over to the next.
    // The false passed below stands for a single sheet; the project tests pass true.
    ResequenceContext context;
    EXPECT_EQ(BeginResequence(options, false, &context), noErr);
    ResequenceSheet(sheet, &context);
    EXPECT_FALSE(context.lowMemory);
    // The lines are read from the context, so they are collected before EndResequence closes it.
    std::vector<std::string> lines = LastUsedDesignatorLines(context);
    EndResequence(&context);
    return lines;
  }

  testing_platform::ScriptedPresenter presenter_;
  std::vector<SheetRecord*> sheets_;
};

// Bit of componentFlags[0] that lets components with the same old designator share one new one.
constexpr uint8_t kReferenceLink = 0x01;

// In the first row the old designators sort as R1, R2, R10 and get 1, 2, 3, so in built order R10,
// R2, R1 the result reads R3, R2, R1. In the default prefix row "12" sorts ahead of U5 and so
// becomes U1. With "C5" given, C1 and C2 become C5 and C6, while R9 stays as it was and gets no
// last-used line.
TEST_F(ResequenceSheetTest, DesignatorsAreRenumberedPerPrefixInTheOrderOfTheirOldOnes) {
  const struct {
    const char* what;
    std::vector<Part> parts;
    const char* specific;  // nullptr: all designators
    // New designators in the order the parts were built, not in sorted order.
    std::vector<std::string> expect;
    // One line per prefix that was numbered, with the highest number given out. Shared designators
    // count once: U3, U3, U1 end at 2.
    std::vector<std::string> lastUsed;
  } rows[] = {
      {"R2 sorts before R10", {{"R10"}, {"R2"}, {"R1"}}, nullptr, {"R3", "R2", "R1"}, {"R          3"}},
      {"prefixes count apart and list in natural order",
       {{"R7"}, {"C9"}, {"R3"}, {"C12"}},
       nullptr,
       {"R2", "C1", "R1", "C2"},
       {"C          2", "R          2"}},
      {"a Reference Link keeps two sections on one designator",
       {{"U3", kReferenceLink}, {"U3", kReferenceLink}, {"U1"}},
       nullptr,
       {"U2", "U2", "U1"},
       {"U          2"}},
      {"a designator without letters takes the default prefix",
       {{"12"}, {"U5"}},
       nullptr,
       {"U1", "U2"},
       {"U          2"}},
      {"only the listed prefix, from its number", {{"C1"}, {"C2"}, {"R9"}}, "C5", {"C5", "C6", "R9"}, {"C          6"}},
      {"several listed prefixes, commas and blanks",
       {{"C1"}, {"R9"}, {"L4"}},
       " R20 , C3",
       {"C3", "R20", "L4"},
       {"C          3", "R          20"}},
      {"net symbols and graphic shapes are left alone",
       {{"R9", kComponentNetSymbol}, {"R8", kComponentPlainGraphic}, {"R7"}},
       nullptr,
       {"R9", "R8", "R1"},
       {"R          1"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SheetRecord* sheet = Sheet(row.parts);
    ResequenceOptions options;
    options.specific = row.specific != nullptr;
    // A null pointer marks the rows that renumber all prefixes; it is turned into an empty list
    // before it reaches the options.
    options.specificList = row.specific ? row.specific : "";
    // Run changes the sheet, so it has to come before the designators are read back below.
    EXPECT_EQ(Run(sheet, options), row.lastUsed);
    EXPECT_EQ(Designators(sheet), row.expect);
  }
}

// Default names are the sheet's net prefix "N" followed by a plain number. N3 and N12 are taken by
// number and not by spelling, so N3 becomes N1 and N12 becomes N2; starting from 100 they become
// N100 and N101. N0012, N3A, NET and VCC keep their names.
TEST_F(ResequenceSheetTest, OnlyDefaultNetNamesAreNumberedAnew) {
  const struct {
    const char* what;
    std::vector<const char*> nets;
    int32_t first;
    std::vector<std::string> expect;
  } rows[] = {
      {"a leading zero is a name of its own", {"N0012", "N12", "N3", "VCC"}, 1, {"N0012", "N2", "N1", "VCC"}},
      {"from the first new number", {"N12", "N3"}, 100, {"N101", "N100"}},
      {"a name beyond the number is not default", {"N3A", "N7", "NET"}, 1, {"N3A", "N1", "NET"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SheetRecord* sheet = Sheet({{"R5"}}, row.nets);
    ResequenceOptions options;
    // With designators switched off, no last-used lines may come back and R5 has to stay;
    // renumbered, it would have become R1.
    options.designators = false;
    options.nets = true;
    options.firstNetNumber = row.first;
    EXPECT_TRUE(Run(sheet, options).empty());
    EXPECT_EQ(NetNames(sheet), row.expect);
    EXPECT_EQ(Designators(sheet), std::vector<std::string>{"R5"});
  }
}

TEST_F(ResequenceSheetTest, ASheetFourTimesAsLargeTakesNoMoreWalksOfItsLists) {
  // Every designator and every net renumbered, each net's wire labelled with
  // its name: each component's designator and each net's labels are found
  // through indexes made once per list, not by a walk of every text per
  // component or per net, and the new names are interned without a search of
  // the whole name pool.
  struct Work {
    // How much each counter rose during one run: walks of the three lists, and bytes of the name
    // pool searched.
    uint64_t texts, nets, components, poolBytes;
  };
  // Builds a sheet of the given size, renumbers it, checks the outcome and returns the work it
  // took.
  auto run = [&](int16_t count) {
    std::vector<std::string> designators, names;
    for (int16_t i = 0; i < count; ++i) {
      // Old numbers fall from twice the count, and for nets from three times the count. For 100
      // these are R200 to R101 and N300 to N201, so no old name equals one of the new names 1 to
      // 100.
      designators.push_back("R" + std::to_string(2 * count - i));
      names.push_back("N" + std::to_string(3 * count - i));
    }
    std::vector<Part> parts;
    std::vector<const char*> nets;
    // The pointers are taken once both string vectors are complete. Taken while they still grew, a
    // reallocation could move the short strings and leave the pointers dangling.
    for (const std::string& d : designators) parts.push_back({d.c_str()});
    for (const std::string& n : names) nets.push_back(n.c_str());
    SheetRecord* sheet = Sheet(parts, nets);
    std::vector<SheetText*> labels;
    int16_t wire = 1;
    for (SheetNet* net = sheet->firstNet; net; net = net->next, ++wire) {
      // The second node lies 10 further along v at the same h, so NetNames finds the same place
      // whichever of the two nodes comes first.
      const Point a = net->firstNode->stored.position, b{int16_t(a.v + 10), a.h};
      SheetNetNode* end = sheet_fixture::AddNode(net, b, nullptr);
      sheet_fixture::AddWire(sheet, net->firstNode, 4, end, 2, a, b, wire);
      Str255 name;
      GetSheetNetName(net, sheet->namePool, name);
      const std::string shown(reinterpret_cast<const char*>(name + 1), name[0]);
      SheetText* label = sheet_fixture::AddText(sheet, kTextNetLabel, shown.c_str(), 0);
      // A label belongs to a wire, not to the net directly: its owner number is the wire's number,
      // and through the wire it follows the net's name.
      SetSheetTextOwnerNumber(label, wire);
      labels.push_back(label);
    }
    // The counters are running totals that also hold the work of building the sheet, so only the
    // difference across the run says anything.
    const Work before{SheetListWalks(kSheetTextList), SheetListWalks(kSheetNetList),
                      SheetListWalks(kSheetComponentList), PoolBytesSearched()};
    ResequenceOptions options;
    options.nets = true;
    Run(sheet, options);
    // Taken before the checks below, which read the lists themselves and must not be counted as
    // work of the run.
    const Work done{SheetListWalks(kSheetTextList) - before.texts, SheetListWalks(kSheetNetList) - before.nets,
                    SheetListWalks(kSheetComponentList) - before.components, PoolBytesSearched() - before.poolBytes};
    // The highest old numbers come first: the built order is renumbered from 1.
    std::vector<std::string> expected, shown;
    // For 100 components the first one built held R200, the highest, and so gets R100; the last
    // held R101 and gets R1.
    for (int16_t i = 1; i <= count; ++i) expected.push_back("R" + std::to_string(count + 1 - i));
    EXPECT_EQ(Designators(sheet), expected);
    for (SheetText* label : labels) shown.push_back(SheetTextString(label, sheet->namePool));
    EXPECT_EQ(shown, NetNames(sheet)) << "each label shows its net's new name";
    EXPECT_EQ(NetNames(sheet).front(), "N" + std::to_string(count));
    return done;
  };
  const Work small = run(100), large = run(400);
  // The counts have to be equal, not merely in proportion: one walk per component or per net would
  // show up as about four times as many for 400 as for 100.
  EXPECT_EQ(large.texts, small.texts);
  EXPECT_EQ(large.nets, small.nets);
  EXPECT_EQ(large.components, small.components);
  // Both sizes are held to zero, since an equal but nonzero amount would still mean that the pool
  // had been searched.
  EXPECT_EQ(small.poolBytes, 0u);
  EXPECT_EQ(large.poolBytes, 0u);
}

TEST_F(ResequenceSheetTest, PackagedSectionsOfALargeSheetAreFoundWithoutAWalkPerSection) {
  // Gates in packages of four: each section's package and designator text
  // are found from what one walk gathered, however many sections there are.
  auto run = [](int count) {
    // This sheet is not one of the fixture's, so the lambda disposes of it itself at its end.
    design_test::DesignSheet d;
    SetPString(d.sheet->stored.refDesPrefix, "U");
    for (int i = 0; i < count; i += 4) {
      // With 100 gates the packages are named U100 down to U76, one number for each four gates.
      // The count has to be a multiple of four, or the last package would run past it.
      const std::string old = "U" + std::to_string(count - i / 4);
      std::vector<SheetComponent*> gates;
      for (int k = 0; k < 4; ++k) {
        const int j = i + k;
        // Gates carry the package's designator and a section letter, U100.A to U100.D. Renumbering
        // has to change the number and keep the letter.
        const std::string ref = old + "." + char('A' + k);
        // Gates are laid out 100 to a row and 60 apart: gate 399 lands at v 280, h 6040, well
        // inside the 16 bits of a Point.
        gates.push_back(
            d.PartAt(Point{int16_t(100 + j / 100 * 60), int16_t(100 + j % 100 * 60)}, ref.c_str(), "NAND", {1}));
      }
      // The package text holds its type and its designator with a tab between them; the designator
      // is the same as the part before the dot in its gates' names.
      d.Package(("7400\t" + old).c_str(), {gates[0], gates[1], gates[2], gates[3]}, {});
    }
    // Read after the sheet is built, so that walks made while building do not count.
    const uint64_t texts = SheetListWalks(kSheetTextList);
    ResequenceContext context;
    EXPECT_EQ(BeginResequence(ResequenceOptions{}, false, &context), noErr);
    ResequenceSheet(d.sheet, &context);
    EXPECT_FALSE(context.lowMemory);
    EndResequence(&context);
    const uint64_t walks = SheetListWalks(kSheetTextList) - texts;
    // The package built last held the lowest designator: it comes first now.
    std::vector<std::string> designators, expected;
    for (SheetComponent* c = d.sheet->firstComponent; c; c = c->next)
      designators.push_back(GetSheetComponentRefDes(c, d.sheet, false));
    // For 100 gates the first four are expected as U25.A to U25.D and the last four as U1.A to
    // U1.D.
    for (int i = 0; i < count; ++i)
      expected.push_back("U" + std::to_string(count / 4 - i / 4) + "." + char('A' + i % 4));
    // Resequencing may leave the components in another order, so both lists are sorted before they
    // are compared. Sorting as text puts U10 before U2, which does no harm as long as both sides
    // are sorted alike.
    std::sort(designators.begin(), designators.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(designators, expected);
    d.Dispose();
    return walks;
  };
  EXPECT_EQ(run(400), run(100));
}

// The components get the ids 1 to 4 in the order written, and the nets lie at h 300, 320 and 340,
// so the ids and places read back below show which record went where.
TEST_F(ResequenceSheetTest, ComponentsAndNetsAreSortedWithEqualKeysReversed) {
  SheetRecord* sheet = Sheet({{"r2"}, {"R10"}, {"R2"}, {"R1.A"}}, {"N2", "N10", "N1"});
  SortSheetComponentsByRefDes(sheet);
  std::vector<int16_t> ids;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) ids.push_back(c->stored.componentId);
  EXPECT_EQ(ids, (std::vector<int16_t>{4, 3, 1, 2}));  // R1, then R2 before r2 (equal keys reversed), R10
  // The list's tail has to be relinked along with its head, or a later append would attach to a
  // record in the middle.
  EXPECT_EQ(sheet->lastComponent->stored.componentId, 2);
  SortSheetNetsByName(sheet);
  std::vector<int16_t> places;
  for (SheetNet* net = sheet->firstNet; net; net = net->next) places.push_back(net->firstNode->stored.position.h);
  // N1 was built third at 340, N2 first at 300 and N10 second at 320, so the places read 340, 300,
  // 320.
  EXPECT_EQ(places, (std::vector<int16_t>{340, 300, 320}));
  // The key drops surrounding blanks and the section after the dot and pads the number to ten
  // digits, so that comparing keys as plain text puts U2 before U12.
  EXPECT_EQ(RefDesSortKey(" U12.B "), "U0000000012");
}

TEST_F(ResequenceSheetTest, AllocationsFailingStopTheSheetWithoutCrashing) {
  // However early memory runs out, the run ends with the sheet partly done
  // and every designator still one of its prefix's.
  bool completed = false;
  // The point of failure moves one allocation later each round, on a new sheet each time, until a
  // run gets through with memory to spare.
  for (int32_t after = 0; after < 60 && !completed; ++after) {
    SCOPED_TRACE(after);
    SheetRecord* sheet = Sheet({{"R10"}, {"R2"}, {"C4"}, {"C1"}});
    ResequenceOptions options;
    ResequenceContext context;
    bool begun = false;
    {
      // Failing is confined to this block, so that neither ending the context nor the checks
      // afterwards run short of memory.
      testing_platform::FailingAllocation failing(after, true);
      begun = BeginResequence(options, false, &context) == noErr;
      if (begun) ResequenceSheet(sheet, &context);
    }
    // Called even where BeginResequence failed, so ending a context has to work in that state too.
    EndResequence(&context);
    // An empty designator fails here as well: d[0] of an empty string is the null character.
    for (const std::string& d : Designators(sheet)) EXPECT_TRUE(d[0] == 'R' || d[0] == 'C') << d;
    if (begun && !context.lowMemory) {
      // The first run that never ran low must give the full result: R10 and R2 become R2 and R1,
      // C4 and C1 become C2 and C1.
      EXPECT_EQ(Designators(sheet), (std::vector<std::string>{"R2", "R1", "C2", "C1"}));
      completed = true;
    }
  }
  // Should a run come to need 60 allocations or more, the loop would end without having checked a
  // complete result; this catches it.
  EXPECT_TRUE(completed);
}

// ---- Over a project ----

class ResequenceProjectTest : public ::testing::Test {
 protected:
  // Starts each test with an empty project in a scratch folder. AddSheet then appends files in
  // call order, which fixes the sheet numbers from 1 on that the results report.
  void SetUp() override {
    RegisterSheetFileTypes();
    FSSpec project = Spec("p.SPR");
    ASSERT_TRUE(CreateProject(&project));
    // The project carries default prefixes of its own, the net name prefix at offset 0 and the
    // designator prefix at 8, set here to the same "N" and "U" that BuildSheet gives its sheets.
    SetPString(gProject.documentPrefs + 0, "N");
    SetPString(gProject.documentPrefs + 8, "U");
    // Saving every sheet many times over: flushes to disk would only slow the cases.
    platform_testing_hooks::SetDiskFlushes(false);
  }
  // The hook and the project are global state and have to be put back for the tests that follow.
  // The project is closed first; sheets still open after that, such as those a test loaded, are
  // then disposed of one at a time from the front of the list.
  void TearDown() override {
    platform_testing_hooks::SetDiskFlushes(true);
    CloseProjectState();
    while (!OpenSheets().empty()) DisposeSheetRecord(OpenSheets().front());
    gCurrentSheet = nullptr;
  }
  // The result of FSMakeFSSpec is not looked at, because the name may be of a file that is yet to
  // be written, as with the project itself in SetUp.
  FSSpec Spec(const std::string& name) {
    FSSpec spec;
    FSMakeFSSpec(scratch_.Path(), name, &spec);
    return spec;
  }
  // Saves the sheet into a file of the project.
  void AddSheet(const std::string& name, SheetRecord* sheet) {
    // Static, so that drawing numbers keep rising across tests and no two sheets added in one run
    // of the program share one.
    static uint32_t drawing = 100;
    sheet->stored.drawingNumber = ++drawing;
    FSSpec spec = Spec(name);
    ASSERT_TRUE(SafeSaveSchematic(sheet, &spec, false));
    // The record is used up here: the project is given the file alone, and the caller's pointer is
    // dead after the call.
    DisposeSheetRecord(sheet);
    AddSheetsFromFiles({spec});
  }
  // The sheet as its file holds it now.
  SheetRecord* OnDisk(const std::string& name) {
    // Parses the file's bytes anew and so shows what was really saved, not what an open copy of
    // the sheet holds. The caller disposes of the record.
    SheetRecord* sheet = nullptr;
    EXPECT_EQ(sheet_fixture::ReadSheetBytes(ReadWholeFile(scratch_.File(name)), &sheet), noErr);
    return sheet;
  }
  std::vector<std::string> DesignatorsOnDisk(const std::string& name) {
    SheetRecord* sheet = OnDisk(name);
    // An unreadable file has already been reported by OnDisk; the empty list makes the caller's
    // comparison fail instead of following a null pointer.
    if (!sheet) return {};
    std::vector<std::string> d = Designators(sheet);
    DisposeSheetRecord(sheet);
    return d;
  }
  std::vector<std::string> NetsOnDisk(const std::string& name) {
    SheetRecord* sheet = OnDisk(name);
    if (!sheet) return {};
    std::vector<std::string> n = NetNames(sheet);
    DisposeSheetRecord(sheet);
    return n;
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
};

// The sheet comes before the old number: b's R1 becomes R3, because a's R5 and R7 have already
// taken R1 and R2. C2 on a and C8 on b become C1 and C2 in the same way.
TEST_F(ResequenceProjectTest, EverySheetIsSavedWithItsNewNumbers) {
  AddSheet("a.SCM", BuildSheet({{"R5"}, {"R7"}, {"C2"}}, {"N7", "N9"}, kNetLinked));
  AddSheet("b.SCM", BuildSheet({{"R1"}, {"C8"}}, {"N7"}, kNetLinked));
  AddSheet("c.SCM", BuildSheet({{"R4"}}, {"N9"}));
  ASSERT_EQ(ProjectSheetCount(), 3);
  ResequenceOptions options;
  options.nets = true;
  ResequenceContext context;
  ASSERT_EQ(BeginResequence(options, true, &context), noErr);
  ResequenceRunResult result = ResequenceProjectSheets(&context);
  // Sheets count from 1, so 0 is free to mean that the run never stopped.
  EXPECT_EQ(result.stoppedSheet, 0);
  EXPECT_EQ(result.done, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(LastUsedDesignatorLines(context), (std::vector<std::string>{"C          2", "R          4"}));
  EndResequence(&context);
  // Numbering runs on from sheet to sheet; the files carry it.
  EXPECT_EQ(DesignatorsOnDisk("a.SCM"), (std::vector<std::string>{"R1", "R2", "C1"}));
  EXPECT_EQ(DesignatorsOnDisk("b.SCM"), (std::vector<std::string>{"R3", "C2"}));
  EXPECT_EQ(DesignatorsOnDisk("c.SCM"), (std::vector<std::string>{"R4"}));
  // N7 is one project net on a and b: one number on both. N9 of c is not
  // linked: a number of its own.
  EXPECT_EQ(NetsOnDisk("a.SCM"), (std::vector<std::string>{"N1", "N2"}));
  EXPECT_EQ(NetsOnDisk("b.SCM"), (std::vector<std::string>{"N1"}));
  EXPECT_EQ(NetsOnDisk("c.SCM"), (std::vector<std::string>{"N3"}));
  // Closed after saving, and the project's nets follow the files.
  for (int32_t s = 1; s <= 3; ++s) EXPECT_EQ(gProject.sheets[size_t(s)].sheet, nullptr);
  int32_t first = 0;
  // A negative result means that no project net has the name: the new N1 must be known to the
  // project and the old N7 must be gone.
  EXPECT_GE(FindProjectNet("N1", kFindFirstOfName, &first), 0);
  EXPECT_LT(FindProjectNet("N7", kFindFirstOfName, &first), 0);
}

TEST_F(ResequenceProjectTest, ARunThatStopsSaysOnWhichSheetAndWhichWereDone) {
  AddSheet("a.SCM", BuildSheet({{"R5"}}));
  AddSheet("b.SCM", BuildSheet({{"R9"}}));
  AddSheet("c.SCM", BuildSheet({{"R8"}}));
  // Sheet b's file goes away: the run stops there, a is done, c untouched.
  std::remove(scratch_.File("b.SCM").c_str());
  // Kept to compare byte for byte later, which also rules out that c was saved again with its old
  // numbers.
  const std::string cBefore = ReadWholeFile(scratch_.File("c.SCM"));
  ResequenceOptions options;
  ResequenceContext context;
  ASSERT_EQ(BeginResequence(options, true, &context), noErr);
  ResequenceRunResult result = ResequenceProjectSheets(&context);
  EndResequence(&context);
  EXPECT_EQ(result.stoppedSheet, 2);
  EXPECT_EQ(result.done, std::vector<int32_t>{1});
  EXPECT_EQ(DesignatorsOnDisk("a.SCM"), std::vector<std::string>{"R1"});
  EXPECT_EQ(ReadWholeFile(scratch_.File("c.SCM")), cBefore);
  // The message is built from the reason the run itself returned, so this checks the reason along
  // with the wording.
  EXPECT_EQ(
      ResequenceStoppedMessage("b.SCM", result.reason, {"a.SCM"}),
      "Resequencing stopped on \"b.SCM\": the sheet could not be loaded. Renumbered and saved before it: \"a.SCM\".");
}

TEST_F(ResequenceProjectTest, MemoryRunningOutLeavesTheSheetUnsavedAndTheDoneOnesSaved) {
  AddSheet("a.SCM", BuildSheet({{"R5"}, {"R6"}}));
  // Prefixes of its own: their entries are made while sheet b is renumbered,
  // eight allocations that a stride of four cannot step over.
  AddSheet("b.SCM", BuildSheet({{"C9"}, {"D2"}, {"F3"}, {"K4"}, {"L5"}, {"Q6"}, {"T7"}, {"Y8"}}));
  const std::string aBefore = ReadWholeFile(scratch_.File("a.SCM"));
  const std::string bBefore = ReadWholeFile(scratch_.File("b.SCM"));
  bool sawStop = false;
  for (int32_t after = 0; after < 400 && !sawStop; after += 4) {
    SCOPED_TRACE(after);
    // An earlier round may have saved new numbers into either file, so both are put back to their
    // old bytes before each round.
    testing_platform::WriteWholeFile(scratch_.File("a.SCM"), aBefore);
    testing_platform::WriteWholeFile(scratch_.File("b.SCM"), bBefore);
    ResequenceOptions options;
    ResequenceContext context;
    // Begun before the failures are switched on, so the count covers just the allocations made
    // while the sheets are being renumbered.
    ASSERT_EQ(BeginResequence(options, true, &context), noErr);
    ResequenceRunResult result;
    {
      testing_platform::FailingAllocation failing(after, true);
      result = ResequenceProjectSheets(&context);
    }
    // Copied out before EndResequence, so the check below does not depend on what ending does to
    // the context.
    const bool low = context.lowMemory;
    EndResequence(&context);
    // Each file holds either its old numbers or its new ones.
    for (int32_t s : result.done) EXPECT_LE(s, 2);
    // Sheets are done in order, so if any is done, sheet a is among them.
    const bool aDone = !result.done.empty();
    EXPECT_EQ(DesignatorsOnDisk("a.SCM"),
              aDone ? (std::vector<std::string>{"R1", "R2"}) : (std::vector<std::string>{"R5", "R6"}));
    // With fewer than two sheets done, b was not reached or not finished, and its file must not
    // have changed by a single byte.
    if (result.done.size() < 2) {
      EXPECT_EQ(ReadWholeFile(scratch_.File("b.SCM")), bBefore);
    }
    if (low) {
      // The sheet it stopped on stays loaded, modified and unsaved.
      EXPECT_NE(result.stoppedSheet, 0);
      EXPECT_NE(gProject.sheets[size_t(result.stoppedSheet)].sheet, nullptr);
      // Running low on the first sheet does not end the search; what is wanted is a stop with a
      // already saved, which places it on b.
      sawStop = aDone;
    }
    // Drops the sheet left loaded with half its new numbers. Kept open, it could stand in for the
    // restored file in the next round.
    CloseProjectSheets(0, kCloseDiscarding);
  }
  EXPECT_TRUE(sawStop) << "memory never ran out on the second sheet";
}

}  // namespace

// ---- The commands, as a person gives them ----

// project/ProjectWindow.h and windows/SheetWindows.h both name the project
// window's kind, so one file cannot include both: the two calls used here.
WindowRef OpenProjectWindow();
void CloseProjectWindow();

namespace {

// Gives the commands by menu number: 812 compresses the sheet, 813 the library and 814
// resequences. Dialogs come up inside DoMenuCommandId, so each test scripts its answers before
// giving the command.
class UtilityCommandsTest : public EditorTest {
 protected:
  void TearDown() override {
    // The window goes before the project it shows, and the base class, which set up the editor, is
    // taken down last.
    CloseProjectWindow();
    CloseProjectState();
    CloseSymbolLibrary();
    EditorTest::TearDown();
  }
  // A sheet window in front holding the components and nets.
  SheetRecord* FrontSheet(const std::vector<Part>& parts, const std::vector<const char*>& nets) {
    SheetRecord* sheet = NewUntitledSheet();
    SheetRecord* built = BuildSheet(parts, nets);
    // The window's sheet takes the built sheet's records.
    std::swap(sheet->firstComponent, built->firstComponent);
    // Head and tail of each list change hands together; a tail left behind would point into
    // records that are disposed of below.
    std::swap(sheet->lastComponent, built->lastComponent);
    std::swap(sheet->firstText, built->firstText);
    std::swap(sheet->lastText, built->lastText);
    std::swap(sheet->firstNet, built->firstNet);
    std::swap(sheet->lastNet, built->lastNet);
    // The pool goes along with the nets and texts, because their names are looked up in the pool
    // of the sheet they are on.
    std::swap(sheet->namePool, built->namePool);
    std::swap(sheet->textStyles, built->textStyles);
    // The prefixes are arrays inside the record and can simply be copied. Without them the sheet
    // would not know "N5" as a default name of this test's prefix.
    std::memcpy(sheet->stored.refDesPrefix, built->stored.refDesPrefix, sizeof sheet->stored.refDesPrefix);
    std::memcpy(sheet->stored.netNamePrefix, built->stored.netNamePrefix, sizeof sheet->stored.netNamePrefix);
    // After the swaps this frees what the untitled sheet held before, not the components and nets
    // just handed over.
    DisposeSheetRecord(built);
    return sheet;
  }
  // Reads the rows of list item 3 as they stand; they have to be fetched while the dialog is up,
  // from within an Inspect step.
  static std::vector<std::string> ListRows(DialogRef d) {
    std::vector<std::string> rows;
    for (int32_t r = 0; r < CountDialogListRows(d, 3); ++r) rows.push_back(GetDialogListRowText(d, 3, r));
    return rows;
  }
};

// Item 3 switches designators and governs 4 and 6; item 8 switches nets and governs 9. Typing into
// the list at 6 also selects item 5, the specific prefixes. From "R5" on, R2 becomes R5 and R10
// becomes R6, C7 is not listed and stays, and N5 takes the typed first number 40.
TEST_F(UtilityCommandsTest, TheOptionsFollowTheirSwitchesAndTheLastNumbersAreListedByPrefix) {
  SheetRecord* sheet = FrontSheet({{"R10"}, {"R2"}, {"C7"}}, {"N5"});
  std::vector<std::string> listed;
  presenter_.ExpectDialog(1025)
      .ExpectValue(3, 1)
      .ExpectValue(4, 1)
      .ExpectEnabled(9, false)
      .Toggle(3)
      .ExpectEnabled(4, false)
      .ExpectEnabled(6, false)
      .Toggle(3)
      .ExpectEnabled(6, true)
      .Type(6, "R5")
      .ExpectValue(5, 1)
      .Toggle(8)
      .ExpectEnabled(9, true)
      .Type(9, "40")
      .Hit(1);
  // The rows are copied into listed from inside the dialog and compared once the command has
  // returned.
  presenter_.ExpectDialog(1026).ExpectVisible(2, false).Inspect([&](DialogRef d) { listed = ListRows(d); }).Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, 814), 1);
  EXPECT_EQ(Designators(sheet), (std::vector<std::string>{"R6", "R5", "C7"}));
  EXPECT_EQ(NetNames(sheet), std::vector<std::string>{"N40"});
  EXPECT_EQ(listed, std::vector<std::string>{"R          6"});
  EXPECT_TRUE(SheetIsModified(sheet));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// With the text window in front of the sheet, the sheet is the one renumbered;
// with no sheet open the command has nothing to renumber and beeps.
TEST_F(UtilityCommandsTest, TheSheetBehindTheTextWindowIsRenumberedAndWithoutOneABeep) {
  SheetRecord* sheet = FrontSheet({{"R10"}, {"R2"}}, {});
  ASSERT_TRUE(NewTextWindow("notes", nullptr, true, true));
  // Accepted as it comes up, the options dialog renumbers all designators from 1.
  presenter_.ExpectDialog(1025).Hit(1);
  presenter_.ExpectDialog(1026).Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, 814), 1);
  EXPECT_EQ(Designators(sheet), (std::vector<std::string>{"R2", "R1"}));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  DisposeTextWindow(gTextWindow);
  // No dialog is scripted for closing the sheet, so its modified mark is cleared first.
  ClearSheetModified(sheet);
  CloseSheetWindow(static_cast<WindowRef>(sheet->window));
  // Taken right before the command, so that the one beep and the lack of a dialog can be put down
  // to it alone.
  const int32_t beeps = presenter_.Beeps();
  const size_t dialogs = presenter_.Dialogs().size();
  // The command still returns 1 with nothing to renumber: it counts as handled.
  EXPECT_EQ(DoMenuCommandId(nullptr, 814), 1);
  EXPECT_EQ(presenter_.Beeps(), beeps + 1);
  EXPECT_EQ(presenter_.Dialogs().size(), dialogs);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(UtilityCommandsTest, AnEmptySpecificListWithoutNetsRenumbersNothing) {
  SheetRecord* sheet = FrontSheet({{"R10"}, {"R2"}}, {});
  // Item 5 asks for specific prefixes while the list stays empty, so there is nothing to renumber
  // and the dialog of last numbers, 1026, must not appear.
  presenter_.ExpectDialog(1025).Hit(5).Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, 814), 1);
  EXPECT_EQ(Designators(sheet), (std::vector<std::string>{"R10", "R2"}));
  EXPECT_EQ(presenter_.LastDialog(1026), nullptr);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(UtilityCommandsTest, AProjectIsRenumberedOnlyAfterTheQuestionAndEachFileKeepsTheNewNumbers) {
  FSSpec project{};
  FSMakeFSSpec(scratch_.Path(), "p.SPR", &project);
  ASSERT_TRUE(CreateProject(&project));
  SetPString(gProject.documentPrefs + 8, "U");
  for (const char* name : {"a.SCM", "b.SCM"}) {
    SheetRecord* sheet = BuildSheet({{"R9"}, {"R4"}});
    // The two sheets of the project get different drawing numbers, picked by the first letter of
    // the file name.
    sheet->stored.drawingNumber = name[0] == 'a' ? 71 : 72;
    FSSpec spec = SpecOf(name);
    ASSERT_TRUE(SafeSaveSchematic(sheet, &spec, false));
    DisposeSheetRecord(sheet);
    AddSheetsFromFiles({spec});
  }
  // With the project window in front, command 814 takes the whole project instead of a single
  // sheet.
  ASSERT_NE(OpenProjectWindow(), nullptr);
  const std::string before = testing_platform::ReadWholeFile(scratch_.File("a.SCM"));
  // Nothing is scripted after the "No", so a further dialog would show in the final Clean check.
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);  // "No"
  EXPECT_EQ(DoMenuCommandId(nullptr, 814), 1);
  // Compared inside EXPECT_TRUE, so that a failure does not print the raw bytes of both files.
  EXPECT_TRUE(testing_platform::ReadWholeFile(scratch_.File("a.SCM")) == before);
  presenter_.ExpectDialog(kConfirmDialogId).Hit(1);
  presenter_.ExpectDialog(1025).Hit(1);
  presenter_.ExpectDialog(1026).Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, 814), 1);
  // Numbers run on over the sheets: a's R9 and R4 become R2 and R1, and b's the same two become R4
  // and R3.
  for (const auto& [name, expect] : {std::pair{"a.SCM", std::vector<std::string>{"R2", "R1"}},
                                     std::pair{"b.SCM", std::vector<std::string>{"R4", "R3"}}}) {
    SCOPED_TRACE(name);
    SheetRecord* sheet = nullptr;
    ASSERT_EQ(sheet_fixture::ReadSheetBytes(testing_platform::ReadWholeFile(scratch_.File(name)), &sheet), noErr);
    EXPECT_EQ(Designators(sheet), expect);
    DisposeSheetRecord(sheet);
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(UtilityCommandsTest, CompressLibraryShrinksTheOpenLibraryAndKeepsItsSymbols) {
  const std::string path = scratch_.File("Parts.SLB");
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(path, {"RES", "CAP", "DIODE"}));
  FSSpec spec = SpecOf("Parts.SLB");
  ASSERT_TRUE(OpenSymbolLibraryFile(&spec));
  // Ordinals count from 1, so this picks CAP for deletion.
  gOpenSymbolLibrary.currentOrdinal = 2;
  ASSERT_EQ(DeleteLibrarySymbol(), noErr);
  // Measured after the deletion, so any shrinking seen below comes from the compress command.
  const size_t before = testing_platform::ReadWholeFile(path).size();
  NewUntitledSheet();
  EXPECT_EQ(DoMenuCommandId(nullptr, 813), 1);
  EXPECT_LT(testing_platform::ReadWholeFile(path).size(), before);
  ASSERT_EQ(gOpenSymbolLibrary.entries.size(), 2u);
  // The two symbols left are read back under the ordinals 1 and 2. Finding elements in both shows
  // that the index still leads to their data in the shorter file.
  for (int16_t ordinal : {1, 2}) {
    LibrarySymbolRecord symbol{};
    EXPECT_EQ(ReadLibrarySymbol(gOpenSymbolLibrary, ordinal, &symbol), noErr);
    EXPECT_TRUE(SymbolHasElements(&symbol));
    DisposeLibrarySymbol(&symbol);
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// The pins lie at h 100 and 300 on one line with the junction halfway at 200, so two wires in a
// row can become one straight wire.
TEST_F(UtilityCommandsTest, CompressSheetTidiesEveryNetOfTheFrontSheet) {
  SheetRecord* sheet = NewUntitledSheet();
  SheetComponent* a = sheet_fixture::AddComponent(sheet, 1, Point{100, 100}, "R");
  SheetComponent* b = sheet_fixture::AddComponent(sheet, 2, Point{100, 300}, "R");
  // Two pins joined through a fixed junction, and a net held without pins.
  SheetNet* net = NewSheetNet();
  AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
  SheetNetNode* pa = sheet_fixture::AddNode(net, Point{100, 100}, a);
  SheetNetNode* pb = sheet_fixture::AddNode(net, Point{100, 300}, b);
  SheetNetNode* junction = sheet_fixture::AddNode(net, Point{100, 200}, nullptr);
  // Marked as fixed, the junction must still go when it merely joins two wires.
  junction->stored.flags[0] |= kNodeFixedJunction;
  sheet_fixture::AddWire(sheet, pa, 1, junction, 3, Point{100, 100}, Point{100, 200}, 1);
  sheet_fixture::AddWire(sheet, junction, 1, pb, 3, Point{100, 200}, Point{100, 300}, 2);
  SheetNet* held = NewSheetNet();
  AppendSheetNet(held, &sheet->firstNet, &sheet->lastNet);
  // The hold mark does not save a net that has no pins.
  held->stored.flags[0] |= kNetHold;

  EXPECT_EQ(DoMenuCommandId(nullptr, 812), 1);
  // Asserted first, since the checks below follow net and its nodes and would read freed memory if
  // the net had been removed.
  ASSERT_EQ(sheet->firstNet, net);
  EXPECT_EQ(net->next, nullptr);  // the held net without pins is gone
  int nodes = 0;
  for (SheetNetNode* n = net->firstNode; n; n = n->next) ++nodes;
  EXPECT_EQ(nodes, 2);  // the junction of two wires joined them into one
  // Both pins now refer to one and the same wire, so it was joined from end to end rather than one
  // half being dropped.
  EXPECT_EQ(pa->wireSlots[0], pb->wireSlots[0]);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace

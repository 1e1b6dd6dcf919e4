// The board's engineering-change state, its export, and the import of ECO
// files that add, delete, relabel and change components and nets, on a small
// board in a design window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetRejoin.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/connectivity/RatLines.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/editing/devices/DeviceReferences.h"
#include "board/routing/checking/DrcReport.h"
#include "board/routing/checks/ConsistencyChecks.h"
#include "board/routing/eco/BoardEco.h"
#include "board/routing/eco/BoardEcoDesign.h"
#include "board/routing/eco/BoardEcoIndex.h"
#include "board/routing/exchange/RouterExport.h"
#include "board/routing/hooks/RoutingHooks.h"
#include "board/routing/netlist/NetListImport.h"
#include "board/routing/netlist/PartsListImport.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/BoardGenerator.h"
#include "tests/board/support/ConnectivityCheck.h"
#include "tests/board/support/DeviceStance.h"
#include "tests/board/support/EcoBoards.h"
#include "tests/board/support/EcoChanges.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using testing_platform::ScratchFolder;
using testing_platform::ScriptedFiles;

std::string Text(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// A net of the name without ties, as NewNamedNet makes one in the design.
void NewNamedNetIn(DesignRecord* g, const char* name) {
  DesignRecord* previous = gCurrentDesign;
  gCurrentDesign = g;
  Str255 s;
  CToPStr(name, s);
  NewNamedNet(s);
  gCurrentDesign = previous;
}

class BoardEcoTest : public editing_test::EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    ASSERT_TRUE(NewScrapDocument());
    InstallLogHooks();
    design_ = NewDesignWindow();
    board_ = eco_boards::Build(design_);
    gCurrentDesign = design_;
    FSMakeFSSpecFromPath(scratch_.File("board.QBD"), &design_->fileSpec);
    MarkDesignClean();
    // No part is placed unless a case places its own.
    gRoutingHooks.ecoPlacePart = nullptr;
    gRoutingHooks.ecoAutoPlace = nullptr;
  }
  void TearDown() override {
    gRoutingHooks = RoutingHooks{};
    DisposeEcoContext(&gBoardEcoState);
    EditingTest::TearDown();
  }

  // The first report of a batch asks; "Bal. To Log" sends the rest to the log.
  void ReportsToLog() { presenter_.ExpectDialog(kConfirmDialogId).Hit(1); }

  // An import that reports first the text (the rest going to the log) and is
  // then incomplete, its changes kept.
  void ImportIncomplete(const eco_boards::EcoFile& file, const std::string& report) {
    ReportsToLog();
    presenter_.ExpectDialog(kConfirmDialogId).Hit(1);  // KEEP
    Import(file);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    const auto questions = Questions();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0], report);
    EXPECT_EQ(questions[1],
              "All ECO Updates were not implemented because of errors. Do you wish to Revert or "
              "Keep the changes?");
  }

  // The import of the file with dialog 166 answered by `options` (items to toggle).
  void Import(const eco_boards::EcoFile& file, std::vector<int16_t> toggles = {}) {
    ASSERT_TRUE(file.Write(scratch_.File("in.ECO")));
    files_.OpenFile(scratch_.File("in.ECO"));
    auto& dialog = presenter_.ExpectDialog(166);
    for (int16_t item : toggles) dialog.Toggle(item);
    dialog.Hit(1);
    ImportBoardEco();
  }

  // The case's board again, as it was made, in a new window (the other closed).
  void FreshBoard() {
    CloseDesignWindow(WindowOf(design_), true);
    design_ = NewDesignWindow();
    board_ = eco_boards::Build(design_);
    gCurrentDesign = design_;
    FSMakeFSSpecFromPath(scratch_.File("board.QBD"), &design_->fileSpec);
    MarkDesignClean();
  }

  std::string Reference(Handle device) { return eco_boards::ReferenceOf(design_, device); }
  std::string NameOf(Handle device) {
    Str255 s;
    GetNameEntryPString(HandleAs<DesignObject>(device)->name, design_->labelPool, s);
    return Text(s);
  }
  std::map<std::string, std::string> Nets() { return eco_boards::NetPins(design_); }
  std::string References() { return eco_boards::References(design_); }
  std::vector<std::string> Questions() {
    std::vector<std::string> out;
    for (const auto& d : presenter_.Dialogs())
      if (d.id == kConfirmDialogId) out.push_back(d.Text(3));
    return out;
  }
  std::vector<std::string> Alerts() {
    std::vector<std::string> out;
    for (const auto& m : presenter_.Messages()) out.push_back(m.request.text);
    return out;
  }

  ScratchFolder scratch_;
  ScriptedFiles files_{&presenter_};
  DesignRecord* design_ = nullptr;
  eco_boards::Board board_;
};

// ---- The board state ------------------------------------------------------------------------

TEST_F(BoardEcoTest, StateHoldsDevicesKeysNetsAndPins) {
  ASSERT_TRUE(BuildBoardEcoState(design_));
  EcoContext* s = &gBoardEcoState;
  ASSERT_EQ(CountEcoComponentNames(s), 4);
  std::vector<std::string> components;
  for (EcoComponent* c = s->components; c; c = c->next) {
    Str255 name, value, package;
    GetEcoComponentName(s, c->number, name);
    GetEcoComponentValue(s, c->number, value);
    GetPoolPString(c->packageToken, s->pool, package);
    components.push_back(Text(name) + "/" + Text(value) + "/" + Text(package));
  }
  std::sort(components.begin(), components.end());
  EXPECT_EQ(components,
            (std::vector<std::string>{"C1/100N/CAP200", "R1/10K/RES400", "R2/4K7/RES400", "U1/LM358/DIP8"}));
  // One key per device: its master-reference pair.
  int keys = 0;
  const uint32_t serial = design_->designSerial;  // a packed field
  for (EcoPin* p = s->pins; p; p = p->next) {
    ++keys;
    EXPECT_EQ(uint32_t(p->key1), serial);
  }
  EXPECT_EQ(keys, 4);
  // Seven connected pads; R2.2 is on no net.
  std::multiset<std::string> pins;
  for (int32_t i = 0; i <= LastEcoAttributeIndex(s->connections); ++i) {
    EcoConnection* r = EcoAttributePointer(s, i);
    Str255 net, pin, component;
    GetPoolPString(EcoNetOf(r->net)->nameToken, s->pool, net);
    GetPoolPString(r->pinNameToken, s->pool, pin);
    GetEcoComponentName(s, r->component, component);
    pins.insert(Text(net) + ":" + Text(component) + "." + Text(pin));
  }
  EXPECT_EQ(pins, (std::multiset<std::string>{"GND:C1.2", "GND:R1.1", "SIG:R1.2", "SIG:U1.1", "VCC:C1.1", "VCC:R2.1",
                                              "VCC:U1.2"}));
  EXPECT_FALSE(IsDesignChanged()) << "the devices were in order already";
}

TEST_F(BoardEcoTest, SortingTheDevicesMarksTheDesignChanged) {
  // U1 first in the list: the sort moves it.
  Handle u1 = board_.u1;
  Handle before = 0;
  for (Handle h = design_->objectListHead; h != u1; h = HandleAs<DesignObject>(h)->next) before = h;
  ASSERT_NE(before, 0u);
  HandleAs<DesignObject>(before)->next = HandleAs<DesignObject>(u1)->next;
  if (design_->objectListTail == u1) design_->objectListTail = before;
  HandleAs<DesignObject>(u1)->next = design_->objectListHead;
  design_->objectListHead = u1;
  ASSERT_TRUE(BuildBoardEcoState(design_));
  EXPECT_EQ(References(), "C1 R1 R2 U1");
  EXPECT_TRUE(IsDesignChanged());
}

TEST_F(BoardEcoTest, DeviceProblemsAreAllReportedAndBlockTheState) {
  // R2 loses its reference, U1's pad 1 its pin-number text: both are told.
  HandleAs<DesignObject>(board_.r2)->refDes = NameEntry{};
  for (TextRecord* t = design_->textListHead; t; t = t->next)
    if (t->stored.objectIndex == HandleAs<DesignObject>(board_.u1)->number && t->stored.pinNode == 1)
      t->stored.pinNode = 9;
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);  // OK: the next one asks too
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);
  EXPECT_FALSE(BuildBoardEcoState(design_));
  const auto questions = Questions();
  ASSERT_EQ(questions.size(), 2u);
  const Rect r2 = HandleAs<DesignObject>(board_.r2)->bounds;
  EXPECT_EQ(questions[0], "Device at H: " + std::to_string(r2.left) + " V: " + std::to_string(r2.top) +
                              " lacks a valid Reference Designator. Please fix this!");
  EXPECT_EQ(questions[1],
            "The device pin at H: 1000 V: 2000 does not have a valid Pin Number. Please correct "
            "this.");
  EXPECT_EQ(gBoardEcoState.pool, 0u) << "no state is left";
}

TEST_F(BoardEcoTest, DuplicateReferencesStopTheStateBeforeItExists) {
  Str255 r1;
  CToPStr("R1", r1);
  InternNameEntry(r1, &HandleAs<DesignObject>(board_.r2)->refDes, design_->labelPool);
  ReportsToLog();
  EXPECT_FALSE(BuildBoardEcoState(design_));
  const auto alerts = Alerts();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back(), kEcoDuplicatePartsMessage);
}

TEST_F(BoardEcoTest, RepeatedGapPadsAddNoSecondPin) {
  // Thermal (kind 40) copies of R1's pad 1: one on the same net, one on SIG.
  DesignElement gap = *ObjectElement(board_.r1, 1);
  gap.kind = kSpokePadRoundKind;
  AppendElement(board_.r1, &gap);
  DesignElement other = *ObjectElement(board_.r1, 2);
  other.kind = kSpokePadOvalKind;
  AppendElement(board_.r1, &other);
  const int32_t k = HandleAs<DesignObject>(board_.r1)->elementCount;
  EXPECT_TRUE(IsRepeatedGapPad(board_.r1, k - 1, board_.gnd));
  EXPECT_FALSE(IsRepeatedGapPad(board_.r1, 1, board_.gnd)) << "the first element never repeats";
  EXPECT_FALSE(IsRepeatedGapPad(board_.r1, k - 1, 0));
  ObjectElement(board_.r1, k)->net = board_.vcc;  // a net no earlier pad of R1 is on
  EXPECT_FALSE(IsRepeatedGapPad(board_.r1, k, board_.vcc));
}

TEST_F(BoardEcoTest, SynchronisingByReferenceWritesZeroKeysAndTheFlag) {
  BitSet(design_->designFlags, kDesignEcoByReferenceBit);
  files_.SaveFile(scratch_.File("out.ECO")).ExpectPrompt("Save PCB ECO As...").ExpectName("Test design.ECO");
  ExportBoardEco();
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  EcoContext read{};
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch_.File("out.ECO"), &spec);
  ASSERT_EQ(ReadEcoFile(&spec, &read, false), noErr);
  EXPECT_EQ(read.flags & kEcoWriterMode, kEcoWriterMode);
  for (EcoPin* p = read.pins; p; p = p->next) {
    EXPECT_EQ(p->key1, 0);
    EXPECT_EQ(p->key2, 0);
  }
  EXPECT_EQ(read.sourceKind, kEcoSourceBoard);
  DisposeEcoContext(&read);
}

// ---- The export ------------------------------------------------------------------------------

TEST_F(BoardEcoTest, AnUnsavedDesignIsNotExported) {
  design_->fileSpec = FSSpec{};
  ExportBoardEco();
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], kEcoNotSavedMessage);
  EXPECT_TRUE(files_.FileDialogs().empty());
}

TEST_F(BoardEcoTest, ExportWritesTheStateAndMarksTheDesign) {
  files_.SaveFile(scratch_.File("out.ECO"));
  ExportBoardEco();
  EXPECT_TRUE(presenter_.Messages().empty());
  EcoContext read{};
  FSSpec spec;
  FSMakeFSSpecFromPath(scratch_.File("out.ECO"), &spec);
  ASSERT_EQ(ReadEcoFile(&spec, &read, false), noErr);
  EXPECT_EQ(CountEcoComponentNames(&read), 4);
  EXPECT_EQ(LastEcoAttributeIndex(read.connections), 6);
  Str255 source;
  GetPoolPString(read.sourceName, read.pool, source);
  EXPECT_EQ(Text(source), "Test design");
  DisposeEcoContext(&read);
  EXPECT_TRUE(design_->printTrailer.flags & kDesignEcoExportedFlag);
  EXPECT_TRUE(IsDesignChanged()) << "the exported flag is kept with the design";
}

TEST_F(BoardEcoTest, CancelledOrFailedExportWritesNothing) {
  files_.CancelFileDialog();
  ExportBoardEco();
  EXPECT_FALSE(design_->printTrailer.flags & kDesignEcoExportedFlag);
  // A link to a folder that does not exist where the file belongs: the
  // failure is shown, not passed over.
  std::filesystem::create_symlink(scratch_.File("missing/out.ECO"), scratch_.File("out.ECO"));
  files_.SaveFile(scratch_.File("out.ECO"));
  ExportBoardEco();
  EXPECT_FALSE(design_->printTrailer.flags & kDesignEcoExportedFlag);
  EXPECT_FALSE(std::filesystem::exists(scratch_.File("missing")));
  // The write error is shown once, naming the file.
  EXPECT_TRUE(DefaultHookErrorCodes().empty());
  const auto alerts = Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0], "\"" + scratch_.File("out.ECO") + "\" could not be written. The file was not found.");
  EXPECT_EQ(gBoardEcoState.pool, 0u);
}

// ---- The import ------------------------------------------------------------------------------

TEST_F(BoardEcoTest, TheBoardsOwnStateChangesNothing) {
  Import(eco_boards::FileOf(design_));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(Questions().empty());
  EXPECT_FALSE(IsDesignChanged());
  EXPECT_EQ(References(), "C1 R1 R2 U1");
  EXPECT_EQ(Nets(), (std::map<std::string, std::string>{
                        {"GND", "R1.1 C1.2"}, {"SIG", "R1.2 U1.1"}, {"VCC", "U1.2 C1.1 R2.1"}}));
  EXPECT_FALSE(BitTst(design_->designFlags, kDesignEcoByReferenceBit));
}

TEST_F(BoardEcoTest, DeletedRelabelledAndChangedComponents) {
  eco_boards::EcoFile file = eco_boards::FileOf(design_);
  file.Remove("R2");
  file.Rename("R1", "R7");
  file.Find("U1")->value = "TL072";
  Import(file);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(Questions().empty());
  EXPECT_EQ(References(), "C1 R7 U1");
  EXPECT_EQ(NameOf(FindDeviceByReference(reinterpret_cast<ConstStringPtr>("\x02U1"))), "TL072");
  EXPECT_EQ(Nets(),
            (std::map<std::string, std::string>{{"GND", "R7.1 C1.2"}, {"SIG", "R7.2 U1.1"}, {"VCC", "U1.2 C1.1"}}));
  // The relabelled device's reference text reads the new name.
  bool found = false;
  for (TextRecord* t = design_->textListHead; t; t = t->next) {
    if (t->stored.pinNode != kTextRefDes || t->stored.objectIndex != HandleAs<DesignObject>(board_.r1)->number)
      continue;
    Str255 s;
    GetTextString(t, design_->labelPool, s);
    EXPECT_EQ(Text(s), "R7");
    found = true;
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(IsDesignChanged());
}

TEST_F(BoardEcoTest, NetsRenamedDeletedSplitAndPinsMoved) {
  eco_boards::EcoFile file = eco_boards::FileOf(design_);
  file.RenameNet("SIG", "SIGNAL");
  // VCC splits: R2.1 goes to a new net V2, which R2.2 joins.
  file.MovePin("R2", "1", "V2");
  file.connections.push_back({"V2", "R2", "2"});
  file.RemoveNet("GND");
  Import(file);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  const auto nets = Nets();
  EXPECT_EQ(nets.count("GND"), 0u);
  EXPECT_EQ(nets.count("SIG"), 0u);
  ASSERT_EQ(nets.count("SIGNAL"), 1u);
  EXPECT_EQ(nets.at("SIGNAL"), "R1.2 U1.1");
  EXPECT_EQ(nets.at("VCC"), "U1.2 C1.1");
  EXPECT_EQ(nets.at("V2"), "R2.1 R2.2");
}

TEST_F(BoardEcoTest, APinMovesBetweenNets) {
  eco_boards::EcoFile file = eco_boards::FileOf(design_);
  file.MovePin("C1", "1", "GND");
  Import(file);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Nets(), (std::map<std::string, std::string>{
                        {"GND", "R1.1 C1.2 C1.1"}, {"SIG", "R1.2 U1.1"}, {"VCC", "U1.2 R2.1"}}));
  // The new pin is joined to its net by a rat line on the rats-nest layer.
  NetRecord* gnd = FindNetByName(reinterpret_cast<ConstStringPtr>("\x03GND"));
  ASSERT_NE(gnd, nullptr);
  int rats = 0;
  int32_t l = 0;
  void* p = nullptr;
  while (NextUsedElement(gnd->links, &l, &p)) {
    auto* link = static_cast<LinkRecord*>(p);
    if (LinkWorkMarked(link) && link->start.layer == routing_boards::kRatsLayer) ++rats;
  }
  EXPECT_EQ(rats, 2);
}

// ---- Pins taken off a net ---------------------------------------------------------------------

// A pad of the board: its device (a member of eco_boards::Board) and pin.
using BoardPad = std::pair<Handle eco_boards::Board::*, int32_t>;

// Each row: VCC laid anew over pads of the board (U1.2 at (2000,1100), C1.1
// at (2000,2000), R2.1 at (1000,2000), R2.2 at (1000,2100); points are
// (v,h)), joined as the pairs of their positions say by traces or by rat
// lines, and by rat lines as the further pairs say; the change the file
// makes (imported with Ctrl held or not); and the nets the import leaves,
// with the rat lines it laid to join again what only the pins taken joined.
struct PinOffRow {
  const char* what;
  std::vector<BoardPad> pads;
  std::vector<std::pair<size_t, size_t>> joins;
  bool routed;
  std::function<void(eco_boards::EcoFile*)> change;
  std::map<std::string, std::string> nets;
  uint64_t rejoined;
  std::vector<std::pair<size_t, size_t>> ratLines = {};
  bool ctrl = false;
};

void TakeOff(eco_boards::EcoFile* file, const std::string& reference, const std::string& pin) {
  std::erase_if(file->connections,
                [&](const eco_boards::Connection& c) { return c.reference == reference && c.pin == pin; });
}

// A pin taken off its net by the file (or moved to another net) leaves the
// other pins of that net joined: by the copper that joined them (the pin's
// tie stays as a via where two traces or more meet on it, as a revised net
// list leaves it), or by rat lines where only the pin joined them; the pin
// goes alone, and nothing asks to delete a net or to check the design.
TEST_F(BoardEcoTest, APinTakenOffOrMovedLeavesTheOtherPinsOfItsNetJoined) {
  using B = eco_boards::Board;
  const std::vector<BoardPad> chain = {{&B::u1, 2}, {&B::c1, 1}, {&B::r2, 1}};
  const std::vector<std::pair<size_t, size_t>> links = {{0, 1}, {1, 2}};
  const std::string gnd = "C1.2 R1.1 joined (1 rat, 0 trace, 0 via)";
  const std::string sig = "R1.2 U1.1 joined (1 rat, 0 trace, 0 via)";
  const std::vector<PinOffRow> rows = {
      {"C1.1, the middle of VCC's chain of rat lines, off every net",
       chain,
       links,
       false,
       [](eco_boards::EcoFile* f) { TakeOff(f, "C1", "1"); },
       {{"GND", gnd}, {"SIG", sig}, {"VCC", "R2.1 U1.2 joined (1 rat, 0 trace, 0 via)"}},
       1},
      {"C1.1, the middle of VCC's chain of traces: the traces stay, joined where its pin was",
       chain,
       links,
       true,
       [](eco_boards::EcoFile* f) { TakeOff(f, "C1", "1"); },
       {{"GND", gnd}, {"SIG", sig}, {"VCC", "R2.1 U1.2 joined (0 rat, 1 trace, 0 via)"}},
       0},
      {"U1.2, the end of VCC's chain of traces: its trace goes with it",
       chain,
       links,
       true,
       [](eco_boards::EcoFile* f) { TakeOff(f, "U1", "2"); },
       {{"GND", gnd}, {"SIG", sig}, {"VCC", "C1.1 R2.1 joined (0 rat, 1 trace, 0 via)"}},
       0},
      {"U1.2, the hub of VCC's star of rat lines",
       chain,
       {{0, 1}, {0, 2}},
       false,
       [](eco_boards::EcoFile* f) { TakeOff(f, "U1", "2"); },
       {{"GND", gnd}, {"SIG", sig}, {"VCC", "C1.1 R2.1 joined (1 rat, 0 trace, 0 via)"}},
       1},
      {"C1.1, the hub of three traces: a via joins them where its pin was",
       {{&B::c1, 1}, {&B::u1, 2}, {&B::r2, 1}, {&B::r2, 2}},
       {{0, 1}, {0, 2}, {0, 3}},
       true,
       [](eco_boards::EcoFile* f) { TakeOff(f, "C1", "1"); },
       {{"GND", gnd}, {"SIG", sig}, {"VCC", "R2.1 R2.2 U1.2 joined (0 rat, 3 trace, 1 via)"}},
       0},
      {"C1.1, the hub of two traces and a rat line: the traces stay joined, the rat line's pin is joined anew",
       {{&B::c1, 1}, {&B::u1, 2}, {&B::r2, 1}, {&B::r2, 2}},
       {{0, 1}, {0, 2}},
       true,
       [](eco_boards::EcoFile* f) { TakeOff(f, "C1", "1"); },
       {{"GND", gnd}, {"SIG", sig}, {"VCC", "R2.1 R2.2 U1.2 joined (1 rat, 1 trace, 0 via)"}},
       1,
       {{0, 3}}},
      {"U1.2 and C1.1 off VCC's chain of rat lines: R2.1 keeps VCC alone",
       chain,
       links,
       false,
       [](eco_boards::EcoFile* f) {
         TakeOff(f, "U1", "2");
         TakeOff(f, "C1", "1");
       },
       {{"GND", gnd}, {"SIG", sig}, {"VCC", "R2.1 (0 rat, 0 trace, 0 via)"}},
       0},
      {"C1.1 moved to GND from the middle of VCC's chain of rat lines",
       chain,
       links,
       false,
       [](eco_boards::EcoFile* f) { f->MovePin("C1", "1", "GND"); },
       {{"GND", "C1.1 C1.2 R1.1 joined (2 rat, 0 trace, 0 via)"},
        {"SIG", sig},
        {"VCC", "R2.1 U1.2 joined (1 rat, 0 trace, 0 via)"}},
       1},
      {"C1.1 moved to GND from the middle of VCC's chain of traces",
       chain,
       links,
       true,
       [](eco_boards::EcoFile* f) { f->MovePin("C1", "1", "GND"); },
       {{"GND", "C1.1 C1.2 R1.1 joined (2 rat, 0 trace, 0 via)"},
        {"SIG", sig},
        {"VCC", "R2.1 U1.2 joined (0 rat, 1 trace, 0 via)"}},
       0},
      {"C1.1 moved to a net of its own from the middle of VCC's chain of rat lines",
       chain,
       links,
       false,
       [](eco_boards::EcoFile* f) { f->MovePin("C1", "1", "OWN"); },
       {{"GND", gnd},
        {"OWN", "C1.1 (0 rat, 0 trace, 0 via)"},
        {"SIG", sig},
        {"VCC", "R2.1 U1.2 joined (1 rat, 0 trace, 0 via)"}},
       1},
      {"R2 deleted with Ctrl held and C1.1 taken off VCC's chain of traces in one change",
       chain,
       links,
       true,
       [](eco_boards::EcoFile* f) {
         f->Remove("R2");
         TakeOff(f, "C1", "1");
       },
       {{"GND", gnd}, {"SIG", sig}, {"VCC", "U1.2 (0 rat, 1 trace, 0 via)"}},
       0,
       {},
       true},
  };
  for (const PinOffRow& row : rows) {
    SCOPED_TRACE(row.what);
    FreshBoard();
    NetRecord* vcc = GetNet(design_->netStore, board_.vcc);
    DeleteNet(design_->netStore, &vcc, false);
    std::vector<std::pair<Handle, int32_t>> pads;
    for (const auto& [device, pin] : row.pads) pads.emplace_back(board_.*device, pin);
    const int32_t net =
        eco_boards::AddJoinedNet(design_, "VCC", pads, row.joins, row.routed ? selection_fixture::kPadLayer : 0);
    for (auto [a, b] : row.ratLines)
      LayRatLine(design_->netStore, net, ObjectElement(pads[a].first, pads[a].second)->tie,
                 ObjectElement(pads[b].first, pads[b].second)->tie, routing_boards::kRatsLayer);
    eco_boards::EcoFile file = eco_boards::FileOf(design_);
    row.change(&file);
    const uint64_t laid = CutRatLinesLaid();
    const size_t questions = Questions().size(), alerts = Alerts().size();
    if (row.ctrl) UserKeyState(kVKControl, true);
    Import(file);
    if (row.ctrl) UserKeyState(kVKControl, false);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_EQ(Questions().size(), questions);
    // The note of the changes alone: no net is left incomplete.
    const std::vector<std::string> shown = Alerts();
    const std::vector<std::string> told(shown.begin() + std::ptrdiff_t(alerts), shown.end());
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(told.empty() ? "" : told.front().substr(0, 13), "ECO changes: ");
    EXPECT_EQ(connectivity_check::JoinedNets(design_), row.nets);
    EXPECT_EQ(CutRatLinesLaid() - laid, row.rejoined);
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "");
  }
}

TEST_F(BoardEcoTest, ComponentsOnlyLeavesTheNetsAlone) {
  eco_boards::EcoFile file = eco_boards::FileOf(design_);
  file.Rename("R1", "R7");
  file.RenameNet("SIG", "SIGNAL");
  file.MovePin("C1", "1", "GND");
  Import(file, {3});
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(References(), "C1 R2 R7 U1") << "in the order of the designators";
  EXPECT_EQ(Nets(), (std::map<std::string, std::string>{
                        {"GND", "R7.1 C1.2"}, {"SIG", "R7.2 U1.1"}, {"VCC", "U1.2 C1.1 R2.1"}}));
}

// A stand-in for the parts-list placement: a device of two pads at (3000, 3000).
bool PlaceTestPart(ConstStringPtr name, ConstStringPtr reference, ConstStringPtr description, ConstStringPtr shape,
                   int32_t p1, int32_t, int32_t) {
  DesignRecord* g = gCurrentDesign;
  const int16_t number = int16_t(BitArrayTakeFree(g->objectNumberPool) + 1);
  Handle h = eco_boards::AddPart(g, number, "", "", "", Point{3000, 3000});
  HandleAs<DesignObject>(h)->refDes = NameEntry{};
  InternNameEntry(reference, &HandleAs<DesignObject>(h)->refDes, g->labelPool);
  InternNameEntry(name, &HandleAs<DesignObject>(h)->name, g->labelPool);
  InternNameEntry(description, &HandleAs<DesignObject>(h)->footprint, g->labelPool);
  EXPECT_EQ(Text(shape), "RES400");
  EXPECT_EQ(p1, 25);
  return true;
}

TEST_F(BoardEcoTest, AnAddedComponentIsPlacedWiredAndKeyed) {
  gRoutingHooks.ecoPlacePart = PlaceTestPart;
  static Handle placedAfter = 1;
  gRoutingHooks.ecoAutoPlace = [](Handle after) { placedAfter = after; };
  eco_boards::EcoFile file = eco_boards::FileOf(design_);
  file.components.push_back({"r9", "1K", "res400,25", {{77, 5}, {77, 6}}});
  file.connections.push_back({"SIG", "r9", "1"});
  file.connections.push_back({"GND", "r9", "2"});
  Import(file);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(Questions().empty());
  Handle r9 = FindDeviceByReference(reinterpret_cast<ConstStringPtr>("\x02R9"));
  ASSERT_NE(r9, 0u);
  EXPECT_EQ(Reference(r9), "R9") << "the reference is upper-cased";
  EXPECT_TRUE(BitTst(HandleAs<DesignObject>(r9)->flags, 9)) << "the import mark";
  EXPECT_EQ(placedAfter, board_.u1) << "placement starts after the last device before";
  EXPECT_EQ(Nets().at("SIG"), "R1.2 U1.1 R9.1");
  EXPECT_EQ(Nets().at("GND"), "R1.1 C1.2 R9.2");
  Handle pairs = GetMasterReferencePairs(design_->masterReferenceTable, HandleAs<DesignObject>(r9)->serialIndex);
  ASSERT_EQ(CountHandlePairs(pairs), 2);
  uint32_t first = 0, second = 0;
  GetPairFromHandle(pairs, 2, &first, &second);
  EXPECT_EQ(first, 77u);
  EXPECT_EQ(second, 6u);
  DisposeHandle(pairs);
}

// Parts relabelled or added leave the devices in the order of their
// designators: the same file imported again (as after the design was saved)
// finds nothing to put in order, and the design stays as saved.
TEST_F(BoardEcoTest, TheSameFileImportedAgainLeavesTheDesignAsSaved) {
  gRoutingHooks.ecoPlacePart = PlaceTestPart;
  eco_boards::EcoFile file = eco_boards::FileOf(design_);
  file.Rename("R1", "R7");
  file.components.push_back({"r3", "1K", "res400,25", {{77, 5}, {77, 6}}});
  file.connections.push_back({"SIG", "r3", "1"});
  Import(file);
  EXPECT_TRUE(IsDesignChanged());
  EXPECT_EQ(References(), "C1 R2 R3 R7 U1");
  MarkDesignClean();
  Import(file);
  EXPECT_FALSE(IsDesignChanged());
  EXPECT_EQ(References(), "C1 R2 R3 R7 U1");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(BoardEcoTest, WithoutThePlacementAnAddedComponentMakesTheImportIncomplete) {
  eco_boards::EcoFile file = eco_boards::FileOf(design_);
  file.components.push_back({"R9", "1K", "RES400", {{77, 5}}});
  file.connections.push_back({"SIG", "R9", "1"});
  ImportIncomplete(file, "Unable to place DEVICE: R9");
  EXPECT_EQ(References(), "C1 R1 R2 U1");
}

TEST_F(BoardEcoTest, RevertingAnUnsavedDesignEmptiesIt) {
  design_->fileSpec = FSSpec{};
  eco_boards::EcoFile file = eco_boards::FileOf(design_);
  file.components.push_back({"R9", "1K", "RES400", {{77, 5}}});
  ReportsToLog();
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);  // REVERT
  Import(file);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(design_->objectListHead, 0u);
  EXPECT_TRUE(IsDesignChanged());
}

// REVERT of a design whose saved file is gone (moved away, or never
// written) keeps the design as the import left it and says why: the design
// was closed before the file was read again, which left no design at all.
TEST_F(BoardEcoTest, RevertingADesignWhoseSavedFileIsGoneKeepsIt) {
  ASSERT_FALSE(FSpExists(&design_->fileSpec));
  eco_boards::EcoFile file = eco_boards::FileOf(design_);
  file.components.push_back({"R9", "1K", "RES400", {{77, 5}}});
  ReportsToLog();
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);  // REVERT
  Import(file);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_TRUE(IsValidWindow(WindowOf(design_)));
  EXPECT_EQ(gCurrentDesign, design_);
  EXPECT_EQ(References(), "C1 R1 R2 U1");
  EXPECT_EQ(Alerts().back(),
            "The design cannot be reverted: its saved file \"board.QBD\" cannot be read. The design is kept as the "
            "ECO import left it.");
}

// A part made at the design's origin as a parts-list line makes one: two
// pads 300 apart, pin 1 at the origin.
bool PlaceWiderPart(ConstStringPtr name, ConstStringPtr reference, ConstStringPtr description, ConstStringPtr, int32_t,
                    int32_t, int32_t) {
  DesignRecord* g = gCurrentDesign;
  const int16_t number = int16_t(BitArrayTakeFree(g->objectNumberPool) + 1);
  Handle h = eco_boards::AddPart(g, number, "", "", "", Point{0, 0});
  DesignElement* pad = ObjectElement(h, 2);
  pad->point.h = int16_t(pad->point.h + 200);
  OffsetRect(&pad->bounds, 200, 0);
  HandleAs<DesignObject>(h)->refDes = NameEntry{};
  InternNameEntry(reference, &HandleAs<DesignObject>(h)->refDes, g->labelPool);
  InternNameEntry(name, &HandleAs<DesignObject>(h)->name, g->labelPool);
  InternNameEntry(description, &HandleAs<DesignObject>(h)->footprint, g->labelPool);
  AssignMasterReference(h, &g->masterReferenceSerial);
  return true;
}

bool SamePoint(Point a, Point b) { return a.h == b.h && a.v == b.v; }

// Each pin tie of the device: "pin@h,v", and where the ends of the links at it lie.
std::vector<std::string> PinTiesOf(DesignRecord* g, Handle device) {
  std::vector<std::string> out;
  eco_boards::ForEachTie(g, [&](NetRecord* net, int32_t t, TieRecord* tie) {
    if (tie->kind != kTiePin || Handle(tie->object) != device) return;
    const DesignElement* e = ObjectElement(device, int32_t(tie->element));
    std::string text = std::to_string(e ? e->pinIndex : 0) + "@" + std::to_string(tie->point.h) + "," +
                       std::to_string(tie->point.v) + (e && SamePoint(e->point, tie->point) ? "" : " off its pad");
    int32_t l = 0;
    void* r = nullptr;
    while (NextUsedElement(net->links, &l, &r)) {
      auto* link = static_cast<LinkRecord*>(r);
      if (link->startTie == uint32_t(t) && !SamePoint(link->startPoint, tie->point))
        text += " a link's start elsewhere";
      if (link->endTie == uint32_t(t) && !SamePoint(link->endPoint, tie->point)) text += " a link's end elsewhere";
    }
    out.push_back(text);
  });
  std::sort(out.begin(), out.end());
  return out;
}

Handle DeviceNamed(const char* reference) {
  Str255 s;
  CToPStr(reference, s);
  return FindDeviceByReference(s);
}

// The file gives C1 another footprint: the device gets it where it stands
// (its datum, so its first pad, where they were), its pins keep their nets
// with the ties and the links' ends on the new pads, and it keeps its
// designator, name and master reference.
TEST_F(BoardEcoTest, AChangedFootprintIsGivenWhereThePartStands) {
  gRoutingHooks.ecoPlacePart = PlaceWiderPart;
  const std::map<std::string, std::string> nets = Nets();
  const Point datum = HandleAs<DesignObject>(board_.c1)->datum;
  const int32_t master = HandleAs<DesignObject>(board_.c1)->serialIndex;
  eco_boards::EcoFile file = eco_boards::FileOf(design_);
  file.Find("C1")->package = "CAP300";
  Import(file);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(Questions().empty());
  EXPECT_EQ(References(), "C1 R1 R2 U1");
  const Handle c1 = DeviceNamed("C1");
  ASSERT_NE(c1, 0u);
  Str255 s;
  GetNameEntryPString(HandleAs<DesignObject>(c1)->footprint, design_->labelPool, s);
  EXPECT_EQ(Text(s), "CAP300");
  EXPECT_EQ(NameOf(c1), "100N");
  EXPECT_TRUE(SamePoint(HandleAs<DesignObject>(c1)->datum, datum));
  EXPECT_EQ(int32_t{HandleAs<DesignObject>(c1)->serialIndex}, master);  // a packed field
  EXPECT_EQ(Nets(), nets);
  const std::string h = std::to_string(datum.h), v = std::to_string(datum.v);
  EXPECT_EQ(PinTiesOf(design_, c1),
            (std::vector<std::string>{"1@" + h + "," + v, "2@" + std::to_string(datum.h + 300) + "," + v}));
  // The same file again: nothing to change.
  MarkDesignClean();
  Import(file);
  EXPECT_FALSE(IsDesignChanged());
}

// A part stood by any quarter turn on either side of the board keeps its
// stance when the file changes its footprint: the new device stands about
// the old datum as the new footprint stands when the person stands it so
// (a part of two pins, which a mirror and a turn put alike, mirrored as the
// side it is on), and the traces of its pins still end on their pads; the
// same file again changes nothing.
TEST_F(BoardEcoTest, AChangedFootprintIsGivenToATurnedPartAsItStands) {
  gRoutingHooks.ecoPlacePart = PlaceWiderPart;
  for (const device_stance::Stance& stance : device_stance::kQuarterStances) {
    SCOPED_TRACE(stance.what);
    // The new footprint as the person stands it, in a design of its own.
    DesignRecord* other = NewDesignWindow();
    gCurrentDesign = other;
    Str255 none, reference, description;
    CToPStr("", none);
    CToPStr("C9", reference);
    CToPStr("CAP300", description);
    ASSERT_TRUE(PlaceWiderPart(none, reference, description, none, 0, 0, 0));
    const Handle likeIt = other->objectListTail;
    OffsetObjectElements(Point{3000, 3000}, likeIt, other->textListHead, nullptr, nullptr);
    device_stance::StandDevice(other, likeIt, stance);

    design_ = NewDesignWindow();
    board_ = eco_boards::Build(design_);
    FSMakeFSSpecFromPath(scratch_.File("board.QBD"), &design_->fileSpec);
    device_stance::StandDevice(design_, board_.c1, stance);
    MarkDesignClean();
    const Point datum = HandleAs<DesignObject>(board_.c1)->datum;
    eco_boards::EcoFile file = eco_boards::FileOf(design_);
    file.Find("C1")->package = "CAP300";
    Import(file);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    const Handle c1 = DeviceNamed("C1");
    ASSERT_NE(c1, 0u);
    EXPECT_TRUE(SamePoint(HandleAs<DesignObject>(c1)->datum, datum));
    EXPECT_EQ(device_stance::PadsFromDatum(design_, c1), device_stance::PadsFromDatum(other, likeIt));
    const std::vector<std::string> ties = PinTiesOf(design_, c1);
    EXPECT_EQ(ties.size(), 2u);
    for (const std::string& tie : ties) EXPECT_EQ(tie.find(' '), std::string::npos) << tie;
    MarkDesignClean();
    Import(file);
    EXPECT_FALSE(IsDesignChanged());
  }
}

// A part made at the design's origin whose second pad has no pin-number
// text: a footprint that lacks pin 2.
bool PlacePartWithoutPin2(ConstStringPtr name, ConstStringPtr reference, ConstStringPtr description,
                          ConstStringPtr shape, int32_t pins, int32_t spacing, int32_t height) {
  if (!PlaceWiderPart(name, reference, description, shape, pins, spacing, height)) return false;
  ObjectElement(gCurrentDesign->objectListTail, 2)->pinIndex = 3;
  return true;
}

// A part's new footprint lacks a pin that was on a net: the pin leaves its
// net as a pin the file takes off a net does, the pins it joined staying
// joined, and the import asks nothing (it used to report that it could not
// delete the pin, and leave a via where the pin was); a net left with no
// pin goes as the file says. Only where the file keeps the pin on its net,
// which the new footprint cannot, the import says so.
TEST_F(BoardEcoTest, APinTheNewFootprintLacksLeavesItsNetAsAPinTakenOff) {
  gRoutingHooks.ecoPlacePart = PlacePartWithoutPin2;
  struct Row {
    const char* what;
    const char* part;
    bool keptByTheFile;
    std::map<std::string, std::string> nets;
    std::string report;
  };
  const std::string gnd = "C1.2 R1.1 joined (1 rat, 0 trace, 0 via)";
  const std::string sig = "R1.2 U1.1 joined (1 rat, 0 trace, 0 via)";
  const std::vector<Row> rows = {
      {"U1's pin 2, the hub of VCC's rat lines, taken off by the file",
       "U1",
       false,
       {{"GND", gnd}, {"SIG", sig}, {"VCC", "C1.1 R2.1 joined (1 rat, 0 trace, 0 via)"}},
       ""},
      {"R2's pin 2, alone on LONE, which the file no longer has",
       "R2",
       false,
       {{"GND", gnd}, {"SIG", sig}, {"VCC", "C1.1 R2.1 U1.2 joined (2 rat, 0 trace, 0 via)"}},
       ""},
      {"U1's pin 2, which the file keeps on VCC",
       "U1",
       true,
       {{"GND", gnd}, {"SIG", sig}, {"VCC", "C1.1 R2.1 joined (1 rat, 0 trace, 0 via)"}},
       "*Unable to add pin to net VCC at U1.2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    FreshBoard();
    eco_boards::AddJoinedNet(design_, "LONE", {{board_.r2, 2}}, {});
    eco_boards::EcoFile file = eco_boards::FileOf(design_);
    file.RemoveNet("LONE");
    file.Find(row.part)->package = "NEW300";
    if (!row.keptByTheFile) TakeOff(&file, row.part, "2");
    const size_t questions = Questions().size();
    if (row.report.empty()) {
      Import(file);
      EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
      EXPECT_EQ(Questions().size(), questions);
    } else {
      ReportsToLog();
      presenter_.ExpectDialog(kConfirmDialogId).Hit(1);  // KEEP
      Import(file);
      EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
      const std::vector<std::string> asked = Questions();
      EXPECT_EQ(std::vector<std::string>(asked.begin() + std::ptrdiff_t(questions), asked.end()),
                (std::vector<std::string>{row.report,
                                          "All ECO Updates were not implemented because of errors. Do "
                                          "you wish to Revert or Keep the changes?"}));
    }
    EXPECT_EQ(connectivity_check::JoinedNets(design_), row.nets);
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "");
    if (row.report.empty()) {
      // The same file again: nothing to change.
      MarkDesignClean();
      Import(file);
      EXPECT_FALSE(IsDesignChanged());
      EXPECT_EQ(Questions().size(), questions);
    }
  }
}

// A footprint the board cannot make leaves the part as it is, and the
// import says so.
TEST_F(BoardEcoTest, AFootprintThatCannotBeMadeLeavesThePartAndSaysSo) {
  const std::map<std::string, std::string> nets = Nets();
  eco_boards::EcoFile file = eco_boards::FileOf(design_);
  file.Find("C1")->package = "CAP300";
  ImportIncomplete(file, "Could not give DEVICE C1 the footprint CAP300.");
  Str255 s;
  GetNameEntryPString(HandleAs<DesignObject>(board_.c1)->footprint, design_->labelPool, s);
  EXPECT_EQ(Text(s), "CAP200");
  EXPECT_EQ(Nets(), nets);
}

// Parts the comparison cannot tell apart stay as they are, and the import
// says which: R1 and R2 are alike, neither is in the file, and R9, which
// shares no net with either, is.
// The board's file with R1 and R2 gone and R9, on a net of its own, come.
eco_boards::EcoFile R1AndR2GoneR9Come(DesignRecord* design) {
  eco_boards::EcoFile file = eco_boards::FileOf(design);
  file.Remove("R1");
  file.Remove("R2");
  file.components.push_back({"R9", "10K", "RES400", {{77, 5}}});
  file.connections.push_back({"NEW", "R9", "1"});
  return file;
}

TEST_F(BoardEcoTest, PartsThatCannotBeToldApartAreLeftAndNamed) {
  const std::map<std::string, std::string> nets = Nets();
  ImportIncomplete(R1AndR2GoneR9Come(design_), "Unable to match DEVICE: R1 or R2 with R9; none of them was changed.");
  EXPECT_EQ(References(), "C1 R1 R2 U1");
  EXPECT_EQ(Nets(), nets);
}

// A new part that bears an undecided old part's designator joins the set
// the comparison could not tell apart: the device keeps its value (and its
// keys), as the log says, rather than take the new part's.
TEST_F(BoardEcoTest, APartBearingTheDesignatorOfPartsLeftUndecidedChangesNothing) {
  const std::map<std::string, std::string> nets = Nets();
  eco_boards::EcoFile file = R1AndR2GoneR9Come(design_);
  file.components.push_back({"R1", "22K", "RES500", {{78, 6}}});
  file.connections.push_back({"OTHER", "R1", "1"});
  ImportIncomplete(file, "Unable to match DEVICE: R1 or R2 with R1 or R9; none of them was changed.");
  EXPECT_EQ(References(), "C1 R1 R2 U1");
  EXPECT_EQ(Nets(), nets);
  for (const auto& [reference, value] : {std::pair{"R1", "10K"}, std::pair{"R2", "4K7"}}) {
    Str255 s;
    GetNameEntryPString(HandleAs<DesignObject>(DeviceNamed(reference))->name, design_->labelPool, s);
    EXPECT_EQ(Text(s), value) << reference;
  }
  // The same file again finds the same parts undecided: no device took the
  // new part's keys, which would pair it by them.
  ReportsToLog();
  presenter_.ExpectDialog(kConfirmDialogId).Hit(1);  // KEEP
  Import(file);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  const auto questions = Questions();
  ASSERT_EQ(questions.size(), 4u);
  EXPECT_EQ(questions[2], questions[0]);
  EXPECT_EQ(questions[3], questions[1]);
  EXPECT_EQ(References(), "C1 R1 R2 U1");
  EXPECT_EQ(Nets(), nets);
}

TEST_F(BoardEcoTest, CtrlAndShiftMatchByReferenceAndUpdateDescriptions) {
  // By reference only, a changed description is an update, not a new part.
  gRoutingHooks.ecoPlacePart = PlaceWiderPart;
  eco_boards::EcoFile file = eco_boards::FileOf(design_);
  file.Find("C1")->package = "CAP300";
  UserKeyState(kVKControl, true);
  UserKeyState(kVKShift, true);
  ASSERT_TRUE(file.Write(scratch_.File("in.ECO")));
  files_.OpenFile(scratch_.File("in.ECO"));
  presenter_.ExpectDialog(166).ExpectVisible(5, true).ExpectValue(5, 1).Hit(1);
  ImportBoardEco();
  UserKeyState(kVKControl, false);
  UserKeyState(kVKShift, false);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(Questions().empty());
  Str255 s;
  ASSERT_NE(DeviceNamed("C1"), 0u);
  GetNameEntryPString(HandleAs<DesignObject>(DeviceNamed("C1"))->footprint, design_->labelPool, s);
  EXPECT_EQ(Text(s), "CAP300");
  EXPECT_FALSE(BitTst(design_->designFlags, kDesignEcoByReferenceBit)) << "cleared at the end";
}

TEST_F(BoardEcoTest, TheOptionsDialogTellsTheSource) {
  eco_boards::EcoFile file = eco_boards::FileOf(design_);
  file.source = "AMPLIFIER";
  ASSERT_TRUE(file.Write(scratch_.File("in.ECO")));
  files_.OpenFile(scratch_.File("in.ECO"))
      .ExpectPrompt("Select ECO document")
      .ExpectFilters({"ECO Files", "All Files"});
  presenter_.ExpectDialog(166)
      .ExpectVisible(5, false)
      .ExpectValue(4, 0)
      .Inspect([](DialogRef d) {
        const std::string text = GetDialogItemText(d, 6);
        EXPECT_NE(text.find("ECO SOURCE DESIGN:\n  Name:   AMPLIFIER\n  Kind:   Schematic\n"), std::string::npos)
            << text;
      })
      .Hit(2);
  ImportBoardEco();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_FALSE(IsDesignChanged());
}

// Files the imports cannot read (a damaged ECO file, a pipe chosen as a list
// or an ECO file) and the outputs cannot write (a pipe chosen for the router
// file, a full disk under the check's report) are told once each, naming the
// file and the cause in words, never as a bare code; the design is not changed.
TEST_F(BoardEcoTest, FilesThatCannotBeReadAreToldByNameAndCause) {
  testing_platform::WriteWholeFile(scratch_.File("bad.ECO"), std::string("\x02\x00\x00\x80", 4));
  ASSERT_EQ(::mkfifo(scratch_.File("pipe").c_str(), 0600), 0);
  const std::string notAFile = "It is not a regular file (a folder, a pipe or a device).";
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> run;
    std::string message;  // after the quoted path
  };
  const std::vector<Case> cases = {
      {"bad.ECO",
       [this](const std::string& path) {
         files_.OpenFile(path);
         ImportBoardEco();
       },
       " could not be read. The file ends too early: it is truncated or damaged."},
      {"pipe",
       [this](const std::string& path) {
         files_.OpenFile(path);
         ImportBoardEco();
       },
       " could not be read. " + notAFile},
      {"pipe",
       [](const std::string& path) {
         FSSpec spec{};
         ASSERT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
         EXPECT_FALSE(ImportNetListFile(&spec));
       },
       " could not be opened. " + notAFile},
      {"pipe",
       [](const std::string& path) {
         FSSpec spec{};
         ASSERT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
         int32_t before = 0;
         EXPECT_FALSE(ImportPartsListFile(&spec, &before));
       },
       " could not be opened. " + notAFile},
      {"pipe",
       [](const std::string& path) {
         FSSpec spec{};
         ASSERT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
         EXPECT_FALSE(ExportRouterFile(&spec, false));
       },
       " could not be written. " + notAFile},
      {kDrcReportName,
       [](const std::string&) {
         DrcReportWriter writer;
         ASSERT_TRUE(CreateDrcReport(&writer));
         testing_platform::FailingWrites full(0);  // the report's write, not the log's
         EXPECT_FALSE(WriteDrcConflict(&writer, kDrcPadToPad, Rect{0, 0, 10, 10}, 1));
         FinishDrcReport(&writer);
       },
       " could not be written. The disk is full."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t shown = presenter_.Messages().size();
    const std::string path = scratch_.File(c.name);
    c.run(path);
    ASSERT_EQ(presenter_.Messages().size(), shown + 1);
    const std::string& text = presenter_.Messages().back().request.text;
    EXPECT_EQ(text, "\"" + path + "\"" + c.message);
    EXPECT_EQ(text.find("error code"), std::string::npos) << text;
    EXPECT_FALSE(IsDesignChanged());
    EXPECT_EQ(References(), "C1 R1 R2 U1");
  }
  EXPECT_TRUE(DefaultHookErrorCodes().empty());
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

// ---- Work that grows with the board -------------------------------------------------------

// A user's back-and-forth with the schematic (tests/board/support/EcoChanges.h)
// imported into generated boards four times apart in size: each of the
// design's lists is walked as often on the larger board as on the smaller,
// never once per device, net or pin, and no name is interned by searching all
// of the label pool's bytes.
TEST_F(BoardEcoTest, AnImportWalksEachListAFixedNumberOfTimes) {
  struct Work {
    uint64_t objects = 0, texts = 0, nets = 0, bytes = 0;
    size_t changes = 0;
  };
  auto import = [this](int32_t elements) {
    DesignRecord* g = NewDesignWindow();
    EXPECT_TRUE(board_generator::GenerateBoard(g, board_generator::ExchangeReady(elements)));
    gCurrentDesign = g;
    FSMakeFSSpecFromPath(scratch_.File("generated.QBD"), &g->fileSpec);
    eco_boards::EcoFile file = eco_changes::OwnState(g);
    eco_changes::BackAndForth(&file);
    EXPECT_TRUE(file.Write(scratch_.File("changes.ECO")));
    EcoContext read{};
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File("changes.ECO"), &spec);
    EXPECT_EQ(ReadEcoFile(&spec, &read, false), noErr);
    Work work;
    work.objects = DesignListWalks(kDesignObjectList);
    work.texts = DesignListWalks(kDesignTextList);
    work.nets = DesignListWalks(kDesignNetList);
    work.bytes = PoolBytesSearched();
    std::vector<std::string> changes;
    EXPECT_EQ(ApplyBoardEco(&read, EcoImportOptions{}, &changes), EcoApplyResult::kComplete);
    work.objects = DesignListWalks(kDesignObjectList) - work.objects;
    work.texts = DesignListWalks(kDesignTextList) - work.texts;
    work.nets = DesignListWalks(kDesignNetList) - work.nets;
    work.bytes = PoolBytesSearched() - work.bytes;
    work.changes = changes.size();
    DisposeEcoContext(&read);
    return work;
  };
  const Work small = import(2000), large = import(8000);
  EXPECT_GT(small.changes, 50u);
  EXPECT_GT(large.changes, 3 * small.changes);
  EXPECT_EQ(large.objects, small.objects);
  EXPECT_EQ(large.texts, small.texts);
  EXPECT_EQ(large.nets, small.nets);
  EXPECT_EQ(small.bytes, 0u);
  EXPECT_EQ(large.bytes, 0u);
}

// On a board whose one net holds a pin of nearly every part, parts with a pin
// on it deleted and added and its pins moved off it, at two sizes four times
// apart: the records of the nets' tie and link stores walked (to index them,
// to find a pin's tie or a tie's links, to bound a net) grow with the board,
// not with the big net once per pin moved.
TEST_F(BoardEcoTest, PinsLeaveAndJoinOneLargeNetInWorkLinearInTheBoard) {
  gRoutingHooks.ecoPlacePart = eco_changes::PlaceAddedPart;
  struct Work {
    uint64_t records = 0;
    size_t changes = 0, bigNetPins = 0;
  };
  auto import = [this](int32_t elements) {
    DesignRecord* g = NewDesignWindow();
    EXPECT_TRUE(board_generator::GenerateBoard(g, board_generator::ExchangeReady(elements)));
    gCurrentDesign = g;
    FSMakeFSSpecFromPath(scratch_.File("generated.QBD"), &g->fileSpec);
    Work work;
    auto apply = [&](const eco_boards::EcoFile& file, std::vector<std::string>* changes) {
      EXPECT_TRUE(file.Write(scratch_.File("changes.ECO")));
      EcoContext read{};
      FSSpec spec;
      FSMakeFSSpecFromPath(scratch_.File("changes.ECO"), &spec);
      EXPECT_EQ(ReadEcoFile(&spec, &read, false), noErr);
      work.records = NetRecordsWalked();
      EXPECT_EQ(ApplyBoardEco(&read, EcoImportOptions{}, changes), EcoApplyResult::kComplete);
      work.records = NetRecordsWalked() - work.records;
      DisposeEcoContext(&read);
    };
    eco_boards::EcoFile onto = eco_changes::OwnState(g);
    const std::string big = eco_changes::BiggestNet(onto);
    eco_changes::OntoOneNet(&onto, big);
    apply(onto, nullptr);
    eco_boards::EcoFile file = eco_changes::OwnState(g);
    for (const eco_boards::Connection& c : file.connections) work.bigNetPins += c.net == big;
    eco_changes::BigNetBackAndForth(&file, big, false);
    std::vector<std::string> changes;
    apply(file, &changes);
    work.changes = changes.size();
    return work;
  };
  const Work small = import(2000), large = import(8000);
  EXPECT_GT(small.changes, 20u);
  EXPECT_GT(large.changes, 3 * small.changes);
  EXPECT_GT(large.bigNetPins, 3 * small.bigNetPins);
  EXPECT_GT(small.bigNetPins * 2, small.changes) << "most changes are on the big net";
  // Four times the board, four times the work (with room for rounding), where
  // a walk of the big net per pin moved would make it sixteen.
  EXPECT_LE(large.records, 5 * small.records) << small.records << " " << large.records;
}

// Small nets of a generated board joined into its biggest net (every pin of
// each renamed to it, as a schematic whose small nets all became its ground
// net says), on boards four times apart with four times the nets joined:
// every joined net is told merged and its pins end on the one net, and the
// merges step through the records of the nets they absorb, not the whole
// growing net once per net joined.
TEST_F(BoardEcoTest, ManyNetsJoinedIntoOneMergeInWorkLinearInTheNetsJoined) {
  struct Work {
    uint64_t records = 0;
    int32_t joined = 0, merged = 0, pinsOnto = 0, pinsOn = 0, netsBefore = 0, netsAfter = 0;
  };
  auto countNets = [](DesignRecord* g) {
    int32_t count = 0, n = 0;
    while (NextUsedElement(g->netStore, &n, nullptr)) ++count;
    return count;
  };
  auto import = [&](int32_t elements) {
    DesignRecord* g = NewDesignWindow();
    EXPECT_TRUE(board_generator::GenerateBoard(g, board_generator::ExchangeReady(elements)));
    gCurrentDesign = g;
    FSMakeFSSpecFromPath(scratch_.File("generated.QBD"), &g->fileSpec);
    Work work;
    eco_boards::EcoFile file = eco_changes::OwnState(g);
    const std::string big = eco_changes::BiggestNet(file);
    work.joined = eco_changes::JoinIntoOneNet(&file, big, elements * 3 / 40);
    for (const eco_boards::Connection& c : file.connections) work.pinsOnto += c.net == big;
    EXPECT_TRUE(file.Write(scratch_.File("join.ECO")));
    EcoContext read{};
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File("join.ECO"), &spec);
    EXPECT_EQ(ReadEcoFile(&spec, &read, false), noErr);
    work.netsBefore = countNets(g);
    std::vector<std::string> changes;
    work.records = MergedNetRecordsWalked();
    EXPECT_EQ(ApplyBoardEco(&read, EcoImportOptions{}, &changes), EcoApplyResult::kComplete);
    work.records = MergedNetRecordsWalked() - work.records;
    DisposeEcoContext(&read);
    const std::string told = " merged into " + big;
    for (const std::string& change : changes)
      work.merged += change.size() > told.size() && change.compare(change.size() - told.size(), told.size(), told) == 0;
    work.netsAfter = countNets(g);
    Str255 name;
    StringToPStr(big, name);
    work.pinsOn = CountNetPins(FindNetByName(name));
    return work;
  };
  const Work small = import(2000), large = import(8000);
  for (const Work& w : {small, large}) {
    EXPECT_EQ(w.merged, w.joined);
    EXPECT_EQ(w.netsAfter, w.netsBefore - w.joined);
    EXPECT_EQ(w.pinsOn, w.pinsOnto);
  }
  EXPECT_GE(small.joined, 140);
  EXPECT_GE(large.joined, 4 * small.joined - 10);
  // Four times the nets joined, four times the work (with room for
  // rounding), where a walk of the growing net per merge would make it
  // sixteen.
  EXPECT_LE(large.records, 5 * small.records) << small.records << " " << large.records;
}

// Where several devices or nets could answer a lookup, the indexes choose the
// one the walks choose: a designator stored exactly as asked before one that
// matches only with case and blanks set aside, however far down the list; else
// the first in list order; a net named exactly so (the name upper-cased) before
// the first whose name upper-cased is, and the walk's upper-casing of the nets
// it passes on the way happens too. Two copies of one board take the same
// lookups and changes, one under the indexes, one walked.
TEST_F(BoardEcoTest, IndexedLookupsChooseWhatTheWalksChoose) {
  auto build = [](DesignRecord* g) {
    eco_boards::Build(g);
    int16_t number = 4;
    std::vector<Handle> extra;
    for (const char* reference : {"q7", "Q7 ", "Q7", " r2", "x5", "X5 "}) {
      ++number;
      extra.push_back(eco_boards::AddPart(g, number, reference, "V", "P", Point{int16_t(3000 + 200 * number), 500}));
    }
    for (const char* name : {"gnd2", "GND2", "Sig9x", "vcc"}) NewNamedNetIn(g, name);
    return extra;
  };
  DesignRecord* walked = NewDesignWindow();
  DesignRecord* indexed = NewDesignWindow();
  const std::vector<Handle> walkedExtra = build(walked);
  const std::vector<Handle> indexedExtra = build(indexed);
  auto run = [](DesignRecord* g, const std::vector<Handle>& extra, bool indexed) {
    gCurrentDesign = g;
    std::unique_ptr<EcoDesignIndexing> indexing;
    if (indexed) indexing = std::make_unique<EcoDesignIndexing>();
    std::vector<std::string> told;
    auto device = [&](const char* query) {
      Str255 q;
      CToPStr(query, q);
      const Handle h = FindEcoDevice(q);
      told.push_back(std::string(query) + " -> " + (h ? std::to_string(HandleAs<DesignObject>(h)->number) : "none"));
    };
    auto names = [&] {
      std::string all;
      int32_t slot = 0;
      void* p = nullptr;
      while (NextUsedElement(g->netStore, &slot, &p))
        all += std::to_string(slot) + ":" + Text(static_cast<NetRecord*>(p)->name) + " ";
      return all;
    };
    auto net = [&](const char* query) {
      Str255 q;
      CToPStr(query, q);
      NetRecord* n = FindEcoNetByName(q);
      told.push_back(std::string(query) + " => " + (n ? std::to_string(n->ownIndex) : "none") + " | " + names());
    };
    for (const char* query : {"Q7", "q7", " q7 ", "R2", "r2", "X5", "x5 ", "U1", "", "  ", "Z9"}) device(query);
    SetDeviceReference(reinterpret_cast<ConstStringPtr>("\x02Q9"), extra[2]);  // "Q7" -> "Q9"
    for (const char* query : {"Q7", "Q9", "q9"}) device(query);
    for (const char* query : {"gnd2", "Vcc", "sig9X", "GND", "none"}) net(query);
    NewNamedNet(reinterpret_cast<ConstStringPtr>("\x03n_1"));
    net("N_1");
    SetNetEcoIndex(nullptr, kNoEcoIndex, true);
    SetNetEcoIndex(FindEcoNetByName(reinterpret_cast<ConstStringPtr>("\x03SIG")), 7, false);
    RenameNetByEcoIndex(7, reinterpret_cast<ConstStringPtr>("\x03out"));
    int32_t slot = 0;
    NetRecord* seven = FindNetByEcoIndex(7, &slot);
    told.push_back("7 => " + std::to_string(slot) + (seven ? Text(seven->name) : std::string("none")));
    net("OUT");
    SetObjectEcoIndex(0, kNoEcoIndex, true);
    SetObjectEcoIndex(extra[1], 3, false);
    const Handle three = FindObjectByEcoIndex(3);
    told.push_back("3 -> " + std::to_string(three ? HandleAs<DesignObject>(three)->number : 0));
    return told;
  };
  const std::vector<std::string> byWalks = run(walked, walkedExtra, false);
  const std::vector<std::string> byIndex = run(indexed, indexedExtra, true);
  EXPECT_EQ(byIndex, byWalks);
  ASSERT_GE(byIndex.size(), 20u);
  // Exact before case-blind: "Q7" stored exactly (number 7) wins over "q7"
  // and "Q7 " before it; once it is "Q9", the first of those two answers.
  EXPECT_EQ(byIndex[0], "Q7 -> 7");
  EXPECT_EQ(byIndex[11], "Q7 -> 5");
  EXPECT_EQ(byIndex[3], "R2 -> 3");
  EXPECT_EQ(byIndex[5], "X5 -> 9");
  // "GND2" (slot 5) wins over "gnd2" in slot 4, which stays as it is until a
  // case-blind search passes it.
  EXPECT_EQ(byIndex[14].substr(0, 18), "gnd2 => 5 | 1:GND ");
  EXPECT_NE(byIndex[14].find("4:gnd2 5:GND2"), std::string::npos) << byIndex[14];
  EXPECT_NE(byIndex[16].find("4:GND2 5:GND2 6:SIG9X 7:vcc"), std::string::npos) << byIndex[16];
  EXPECT_NE(byIndex[18].find("7:VCC"), std::string::npos) << byIndex[18];
}

// The note that ends an import: every change when they fit, else as many as
// fit and how many more the session log lists; nothing changed is said too.
TEST(BoardEcoNote, TheChangesAsManyAsFitOrThatNothingChanged) {
  EXPECT_EQ(EcoChangesNote({}), "The ECO file and the design agree: nothing was changed.");
  EXPECT_EQ(EcoChangesNote({"R1 -> R9", "net N:2 renamed OUT"}), "ECO changes: R1 -> R9; net N:2 renamed OUT.");
  std::vector<std::string> many;
  for (int i = 1; i <= 60; ++i) many.push_back("R" + std::to_string(i) + " added");
  const std::string note = EcoChangesNote(many);
  EXPECT_LE(note.size(), 255u);
  EXPECT_EQ(note.rfind("ECO changes: R1 added; R2 added", 0), 0u) << note;
  const size_t and_ = note.rfind("; and ");
  ASSERT_NE(and_, std::string::npos) << note;
  const int rest = std::stoi(note.substr(and_ + 6));
  // One ";" follows each change shown: between them, and before the rest.
  const size_t shown = size_t(std::count(note.begin(), note.end(), ';'));
  EXPECT_EQ(size_t(rest) + shown, many.size()) << note;
  EXPECT_EQ(note.substr(note.size() - 39), " more (the session log lists them all).");
}

}  // namespace

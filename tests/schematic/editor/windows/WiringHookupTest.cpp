// The wiring code's questions reach the editor's own dialogs once the hooks
// are installed: naming a net through Signal Information, as a person would.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/wiring/NetNames.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/windows/WiringHookup.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/editor/editing/EditingFixture.h"
#include "tests/schematic/support/SheetFixtures.h"

using testing_platform::ScriptedPresenter;

namespace {

class WiringHookup : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ResourceProgram();
    SetResourceProgram("circuiteditor");
    InstallWiringHooks();
    gSchematicDatabaseHooks.automaticNetNames = [] { return false; };
    sheet_ = NewSheetRecord();
    StringToPStr("N", sheet_->stored.netNamePrefix);
    gCurrentSheet = sheet_;
    net_ = NamedNet("OLD", 1);
    NamedNet("OTHER", 2);
  }
  void TearDown() override {
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet_);
    gSchematicDatabaseHooks.runNetNameDialog = nullptr;
    gSchematicDatabaseHooks.runBusMembersDialog = nullptr;
    gSchematicDatabaseHooks.runCrossSheetDialog = nullptr;
    gSchematicDatabaseHooks.askConfirmation = nullptr;
    gSchematicDatabaseHooks.chooseSurvivingName = nullptr;
    gSchematicDatabaseHooks.shiftKeyDown = nullptr;
    gSchematicDatabaseHooks.beepIfWarningsOn = nullptr;
    gSchematicDatabaseHooks.automaticNetNames = nullptr;
    SetResourceProgram(previous_);
  }
  SheetNet* NamedNet(const char* name, int16_t component) {
    SheetNet* net = NewSheetNet();
    AppendSheetNet(net, &sheet_->firstNet, &sheet_->lastNet);
    Str255 s;
    CToPStr(name, s);
    SetSheetNetName(net, sheet_->namePool, s);
    SheetComponent* c = sheet_fixture::AddComponent(sheet_, component, Point{0, int16_t(100 * component)}, "PART");
    sheet_fixture::AddNode(net, c->stored.position, c);
    return net;
  }
  std::string Name() {
    Str255 name;
    GetSheetNetName(net_, sheet_->namePool, name);
    return PStrToString(name);
  }
  ScriptedPresenter presenter_;
  std::string previous_;
  SheetRecord* sheet_ = nullptr;
  SheetNet* net_ = nullptr;
};

TEST_F(WiringHookup, CancellingSignalInformationKeepsTheNetsName) {
  presenter_.ExpectDialog(kItemNameDialogId).ExpectText(3, "N1").Paste(3, "NEW").Hit(2);
  EditSheetNetInfo(net_, true);
  EXPECT_EQ(Name(), "OLD");
}

TEST_F(WiringHookup, AnotherNetsNameIsRefusedAndTheNetsOwnAccepted) {
  presenter_.ExpectDialog(kItemNameDialogId).Paste(3, "other").Hit(1);
  presenter_.ExpectDialog(kItemNameDialogId).ExpectText(3, "N1").Paste(3, "old").Hit(1);
  EditSheetNetInfo(net_, true);
  EXPECT_EQ(Name(), "OLD");
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "A Net with that name already exists!");
}

// Combining two named nets asks which name survives: the first name on
// button 3, the second on button 4; Cancel leaves both nets as they were.
TEST_F(WiringHookup, CombiningTwoNamedNetsAsksWhichNameSurvives) {
  const struct {
    int16_t button;
    int32_t nets;
    const char* name;  // of the first net after the question
  } cases[] = {{3, 1, "OLD"}, {4, 1, "OTHER"}, {2, 2, "OLD"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    if (&c != cases) SetUp();  // each case on a fresh sheet; the fixture made the first
    SheetNet* other = net_->next;
    presenter_.ExpectDialog(kSurvivingNameDialogId)
        .ExpectText(1, "You are combining two Nets.")
        .ExpectText(3, "OLD")
        .ExpectText(4, "OTHER")
        .Hit(c.button);
    EXPECT_EQ(CombineSheetNets(net_, other, true), c.nets == 1);
    int32_t nets = 0;
    for (SheetNet* n = sheet_->firstNet; n; n = n->next) ++nets;
    EXPECT_EQ(nets, c.nets);
    ASSERT_NE(sheet_->firstNet, nullptr);
    Str255 name;
    GetSheetNetName(sheet_->firstNet, sheet_->namePool, name);
    EXPECT_EQ(PStrToString(name), c.name);
    if (&c != std::end(cases) - 1) TearDown();  // the fixture ends the last
  }
}

TEST_F(WiringHookup, TheConnectionBeepSoundsOnlyWhenThePreferenceIsOn) {
  SchematicPrefsRecord local{};
  SchematicPrefsRecord* saved = gSchematicPrefs;
  if (!gSchematicPrefs) gSchematicPrefs = &local;
  const uint16_t options = gSchematicPrefs->beepOptions;
  const struct {
    uint16_t beepOptions;
    int32_t beeps;
  } rows[] = {{kBeepOnConnect, 1}, {0, 0}, {uint16_t(~kBeepOnConnect), 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.beepOptions);
    gSchematicPrefs->beepOptions = row.beepOptions;
    const int32_t before = presenter_.Beeps();
    BeepIfWarningsOn();
    EXPECT_EQ(presenter_.Beeps() - before, row.beeps);
  }
  gSchematicPrefs->beepOptions = options;
  gSchematicPrefs = saved;
}

}  // namespace

namespace {

// What the wiring code changes on the sheet in front reaches its window: a
// bridge added at a wire's corner (a new junction, the stub and its net-name
// label) is drawn at the window's next update, without the tools' help.
class WiringRedraw : public EditorTest {};

TEST_F(WiringRedraw, ABridgeTheWiringCodeAddsIsDrawnAtTheNextUpdate) {
  SheetRecord* sheet = NewUntitledSheet();
  WindowRef window = static_cast<WindowRef>(sheet->window);
  sheet->stored.showGrid = 0;
  const editing_test::WiredPair pair = editing_test::BuildWiredPair(sheet);
  ShowSheetDocument(sheet);
  UpdateWindows();
  ASSERT_FALSE(WindowNeedsUpdate(window));
  auto ink = [window](Point at) {
    FlushWindowDrawing();
    const QImage* pane = GetWindowPaneImage(window, kMainPane);
    Rect visible{};
    GetWindowVisibleRect(window, &visible);
    const uint32_t background = PackedColorToRGB(gSheetDrawingSettings.colors[kSheetColorBackground]);
    return pane && (uint32_t(pane->pixel(at.h - visible.left, at.v - visible.top)) & 0xFFFFFFu) != background;
  };
  // The wire turns down at (100, 200): nothing lies right of the corner yet.
  const Point stub{100, 210}, dot{101, 198};
  EXPECT_FALSE(ink(stub));
  EXPECT_FALSE(ink(dot));
  SheetWire* bridge = AddBridgeAtWireMiddle(pair.wire, false);
  ASSERT_NE(bridge, nullptr);
  EXPECT_TRUE(WindowNeedsUpdate(window));
  UpdateWindows();
  EXPECT_TRUE(ink(stub)) << "the stub leaves the corner to the right";
  EXPECT_TRUE(ink(dot)) << "the new junction's dot";
  // The stub's net-name label.
  const SheetText* label = FindSheetWireLabelText(bridge);
  ASSERT_NE(label, nullptr);
  int32_t labelInk = 0;
  for (int16_t v = label->stored.bounds.top; v < label->stored.bounds.bottom; ++v)
    for (int16_t h = label->stored.bounds.left; h < label->stored.bounds.right; ++h) labelInk += ink(Point{v, h});
  EXPECT_GT(labelInk, 0);
}

}  // namespace

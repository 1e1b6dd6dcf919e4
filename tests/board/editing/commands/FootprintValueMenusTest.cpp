// The footprint parameter menus chosen through the dispatcher on a design
// window: the values they set, the custom values they ask for and remember,
// the Line menu on traces and line elements, the obstacle kind of an area,
// the place tool's footprint built again; and their adjust rules, one table
// per menu.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board/editing/commands/FootprintValueMenus.h"
#include "board/editing/commands/LinkWidths.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "kit/ElementArray.h"
#include "platform/core/Strings.h"
#include "platform/ui/Menus.h"
#include "tests/board/support/DesignFixture.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/board/support/MenuCommandFixture.h"

namespace {

using namespace editing_test;

int gRebuilds = 0;

class FootprintValueMenus : public menu_command_test::MenuCommandTest {
 protected:
  void SetUp() override {
    MenuCommandTest::SetUp();
    if (HasFatalFailure()) return;
    NetState(design_)->currentNet = 0;
    NetState(design_)->currentLink = 0;
    InitGeneratorSettings();
    InstallFootprintValueMenus();
    gRebuilds = 0;
    previousBuild_ = gBoardEditingHooks.buildToolFootprint;
    gBoardEditingHooks.buildToolFootprint = [](DesignRecord*) { ++gRebuilds; };
  }
  void TearDown() override {
    RemoveGroupHandlers({2800, 2900, 3000, 3100, 3200, 3300, 3400, 3800, 5000, 5100, 5300, 5400, 5500, 5600, 6000});
    gBoardEditingHooks.buildToolFootprint = previousBuild_;
    gSetCustomValueRequested = 0;
    UserKeyState(kVKControl, false);
    MenuCommandTest::TearDown();
  }

  struct Adjusted {
    std::string text;  // empty: left as it was
    bool enabled;
    bool checked;
  };
  Adjusted Adjust(uint16_t command) {
    unsigned char text[256] = {0};
    MenuAdjustRecord r{nullptr, text, command, 1, 0, 0, 0, 0, 0};
    AdjustMenus(&r);
    return {PStrToString(text), r.enabled != 0, r.checked != 0};
  }
  // One row of an adjust table: the state, the command, what it shows.
  struct Row {
    std::function<void()> state;
    uint16_t command;
    const char* text;  // nullptr: the text is not changed
    bool enabled;
    bool checked;
  };
  void ExpectRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
      if (row.state) row.state();
      const Adjusted a = Adjust(row.command);
      SCOPED_TRACE("command " + std::to_string(row.command));
      EXPECT_EQ(a.text, row.text ? row.text : "");
      EXPECT_EQ(a.enabled, row.enabled);
      EXPECT_EQ(a.checked, row.checked);
    }
  }
  LinkRecord* Link(int32_t net, int32_t link) {
    auto* n = static_cast<NetRecord*>(ElementPointer(design_->netStore, net));
    return static_cast<LinkRecord*>(ElementPointer(n->links, link));
  }
  DesignElement* ElementOf(int object, int element) {
    Handle h = design_->objectListHead;
    for (int i = 1; i < object && h; ++i) h = HandleAs<DesignObject>(h)->next;
    return &HandleAs<DesignElement>(HandleAs<DesignObject>(h)->elements)[element - 1];
  }
  void PickElement(int object, int element) {
    Handle h = design_->objectListHead;
    for (int i = 1; i < object && h; ++i) h = HandleAs<DesignObject>(h)->next;
    EditState(design_)->currentObject = h;
    EditState(design_)->currentElement = element;
  }

  DesignProcHook previousBuild_ = nullptr;
};

// Fixed items set their parameter, each to the value its label shows.
TEST_F(FootprintValueMenus, FixedItemsSetTheirParameter) {
  struct Case {
    uint16_t id;
    int16_t* parameter;
    int16_t value;
  };
  const Case cases[] = {
      {2803, &gPadSize, 30},          {2824, &gPadSize, 500},         {3002, &gIcPinsPerSide, 3},
      {3013, &gIcPinsPerSide, 20},    {3018, &gIcRowSpacing, 600},    {3023, &gIcPadWidth, 62},
      {3030, &gIcPadSpace, 100},      {3104, &gConnectorPins, 37},    {3208, &gToLeadCount, 12},
      {3215, &gToRadius, 300},        {3303, &gHoleSize, 28},         {3321, &gHoleSize, 500},
      {3403, &gChipCarrierStyle, 1},  {3419, &gChipCarrierStyle, 17}, {3420, &gChipCarrierStyle, 21},
      {3423, &gChipCarrierStyle, 24}, {3803, &gEuroStyle, 3},         {5020, &gPadPairSpace, 3000},
      {5113, &gSoicPinsPerSide, 20},  {5117, &gSoicRowSpacing, 225},  {5124, &gSoicPadWidth, 25},
      {5129, &gSoicPadSpace, 40},     {5314, &gSmtPadWidth, 150},     {5416, &gSmtPadLength, 630},
      {5503, &gSmtPadSpace, 60},      {5605, &gObstacleKind, 4},
  };
  for (const Case& c : cases) {
    *c.parameter = -7;
    EXPECT_EQ(Command(c.id), 1);
    EXPECT_EQ(*c.parameter, c.value) << c.id;
  }
  // Ids of the menus that no item carries do nothing and are handled.
  const int16_t pads = gPadSize;
  EXPECT_EQ(Command(2825), 1);
  EXPECT_EQ(gPadSize, pads);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A custom item without Ctrl takes the remembered value; with the request
// flag it asks first, remembers the answer and marks the design changed.
// Pins are asked as a total and kept per row.
TEST_F(FootprintValueMenus, CustomItemsAskOnlyWhenRequested) {
  design_->windowSettings.customPadWidth[1] = 77;
  EXPECT_EQ(Command(2802), 1);
  EXPECT_EQ(gPadSize, 77);
  EXPECT_TRUE(presenter_.Dialogs().empty());

  design_->windowSettings.icPins = 5;
  UserKeyState(kVKControl, true);  // chosen with Ctrl held
  presenter_.ExpectDialog(kLimitedNumberDialogId).ExpectText(4, "10").Paste(4, "15").Hit(1);
  EXPECT_EQ(Command(3001), 1);
  EXPECT_EQ(gIcPinsPerSide, 7);
  EXPECT_EQ(int32_t{design_->windowSettings.icPins}, 7);
  EXPECT_EQ(gSetCustomValueRequested, 0);
  EXPECT_TRUE(BitTst(design_->designFlags, kDesignChangedBit));

  // Cancelled: the remembered value stays and is still used.
  design_->windowSettings.customLineWidth[0] = 12;
  presenter_.ExpectDialog(kLimitedNumberDialogId).Paste(4, "44").Hit(2);
  EXPECT_EQ(Command(2901), 1);
  UserKeyState(kVKControl, false);
  EXPECT_EQ(int32_t{design_->windowSettings.customLineWidth[0]}, 12);
  EXPECT_EQ(int32_t{design_->toolLineWidth}, 12);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Ctrl is read as a custom item is chosen, not when the menus are adjusted:
// a Ctrl shortcut (whose adjust pass shows the set forms) leaves no question
// for the next plain choice of .005 Custom Line, which takes the remembered
// value; chosen with Ctrl held, the item asks.
TEST_F(FootprintValueMenus, ACustomItemAsksOnlyWhenChosenWithCtrlHeld) {
  ASSERT_TRUE(SetMenuBar(kDesignMenuBar));
  SetMenuAdjustHook(nullptr, AdjustMenus);
  design_->windowSettings.customLineWidth[0] = 5;
  design_->toolLineWidth = 15;
  UserKeyState(kVKControl, true);
  EXPECT_TRUE(MenuKey('A', kEventControl));  // Select All Visible Layers
  UserKeyState(kVKControl, false);
  AdjustMenuBar(false);  // the Line menu pulled down
  EXPECT_EQ(GetMenuItemText(GetMenuHandle(2900), 1), ".005  Custom Line");
  EXPECT_TRUE(ChooseMenuItem(2900, 1, 0));
  EXPECT_TRUE(presenter_.Dialogs().empty()) << presenter_.Report();
  EXPECT_EQ(int32_t{design_->toolLineWidth}, 5);

  UserKeyState(kVKControl, true);
  AdjustMenuBar(false);
  EXPECT_EQ(GetMenuItemText(GetMenuHandle(2900), 1), "Set Custom Line");
  presenter_.ExpectDialog(kLimitedNumberDialogId).ExpectText(4, "5").Paste(4, "25").Hit(1);
  EXPECT_TRUE(ChooseMenuItem(2900, 1, 0));
  UserKeyState(kVKControl, false);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(int32_t{design_->windowSettings.customLineWidth[0]}, 25);
  EXPECT_EQ(int32_t{design_->toolLineWidth}, 25);
  SetMenuAdjustHook(nullptr, nullptr);
  ResetMenus();
}

TEST_F(FootprintValueMenus, ThermalGapWarnsThenAsksIntoTheDesign) {
  design_->padGap = 10;
  presenter_.ExpectDialog(kLimitedNumberDialogId).ExpectText(4, "10").Paste(4, "18").Hit(1);
  EXPECT_EQ(Command(2826), 1);
  EXPECT_EQ(design_->padGap, 18);
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_EQ(presenter_.Messages().front().request.text,
            "!! WARNING !! Changing the GAP setting may cause problems with existing GND Plane "
            "Masks.");
}

TEST_F(FootprintValueMenus, TOAnglesAreAskedIntoTheSettingsAndStepClearsEqualSteps) {
  gToEqualStep = 1;
  UserKeyState(kVKControl, true);
  presenter_.ExpectDialog(kLimitedNumberDialogId).Paste(4, "45").Hit(1);
  EXPECT_EQ(Command(3220), 1);
  UserKeyState(kVKControl, false);
  EXPECT_EQ(int32_t{design_->windowSettings.toStepAngle}, 45);
  EXPECT_EQ(gToEqualStep, 0);
  // Without the request nothing is asked; the flags toggle.
  EXPECT_EQ(Command(3217), 1);
  EXPECT_EQ(Command(3201), 1);
  EXPECT_EQ(gToCustom, 1);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Line width 8 on a picked trace segment with Ctrl held: the start, the end
// and every corner of the link; without Ctrl only the current corner's
// segment. With no trace the current line element of the object changes.
TEST_F(FootprintValueMenus, LineWidthGoesToTheTraceOrTheLineElement) {
  NetState(design_)->currentNet = 1;
  NetState(design_)->currentLink = 1;
  NetState(design_)->currentCorner = 1;
  LinkRecord* link = Link(1, 1);
  ASSERT_GT(link->cornerCount, 1);
  UserKeyState(kVKControl, true);
  EXPECT_EQ(Command(2903), 1);
  UserKeyState(kVKControl, false);
  EXPECT_EQ(link->start.width, 8);
  EXPECT_EQ(link->end.width, 8);
  for (int16_t i = 0; i < link->cornerCount; ++i) EXPECT_EQ(HandleAs<TrackCorner>(link->corners)[i].track.width, 8);
  EXPECT_EQ(int32_t{design_->toolLineWidth}, 8);

  NetState(design_)->currentCorner = 2;
  EXPECT_EQ(Command(2924), 1);
  EXPECT_EQ(HandleAs<TrackCorner>(link->corners)[1].track.width, 500);
  EXPECT_EQ(HandleAs<TrackCorner>(link->corners)[0].track.width, 8);
  EXPECT_EQ(link->end.width, 8);

  NetState(design_)->currentNet = 0;
  NetState(design_)->currentLink = 0;
  *ElementOf(1, 1) = Element(7, Pt(100, 100), 10, 40, 0);
  PickElement(1, 1);
  const Rect before = ElementOf(1, 1)->bounds;
  EXPECT_EQ(Command(2906), 1);  // 20: 10 wider, 5 on each side
  const Rect after = ElementOf(1, 1)->bounds;
  EXPECT_EQ(ElementOf(1, 1)->param[0], 20);
  EXPECT_EQ(after.left, before.left - 5);
  EXPECT_EQ(after.right, before.right + 5);
  EXPECT_TRUE(BitTst(design_->designFlags, kDesignChangedBit));
}

TEST_F(FootprintValueMenus, ObstacleKindGoesToTheCurrentAreaElement) {
  PickElement(2, 1);
  BitSet(HandleAs<DesignObject>(EditState(design_)->currentObject)->flags, 7);
  EXPECT_EQ(Command(5604), 1);
  EXPECT_EQ(gObstacleKind, 3);
  EXPECT_EQ(ElementOf(2, 1)->pinIndex, 3);
  // Not an area: only the tool's kind changes.
  BitClr(HandleAs<DesignObject>(EditState(design_)->currentObject)->flags, 7);
  EXPECT_EQ(Command(5602), 1);
  EXPECT_EQ(gObstacleKind, 1);
  EXPECT_EQ(ElementOf(2, 1)->pinIndex, 3);
}

// The place tool's footprint is built again after a change: only while the
// place tool is active with a generated footprint (or an external channel),
// and never after the Line and Obstacle menus.
TEST_F(FootprintValueMenus, ThePlaceToolsFootprintIsBuiltAgain) {
  struct Case {
    int16_t mode, toolKind, channel;
    uint16_t command;
    int rebuilds;
  };
  const Case cases[] = {
      {kToolPlace, 9, kChannelInternal, 2806, 1},  {kToolPlace, 0, kChannelInternal, 2806, 0},
      {kToolPlace, 0, kChannelExternal1, 3017, 1}, {kToolSelect, 9, kChannelInternal, 2806, 0},
      {kToolPlace, 9, kChannelInternal, 2905, 0},  {kToolPlace, 9, kChannelInternal, 5602, 0},
      {kToolPlace, 9, kChannelInternal, 2899, 0},
  };
  const int16_t channel = gLibraryChannelIndex;
  for (const Case& c : cases) {
    ToolMode(design_) = c.mode;
    ToolElementKind(design_) = c.toolKind;
    gLibraryChannelIndex = c.channel;
    gRebuilds = 0;
    EXPECT_EQ(Command(c.command), 1);
    EXPECT_EQ(gRebuilds, c.rebuilds) << c.command;
  }
  gLibraryChannelIndex = channel;
}

// ---- Adjust rules, one table per menu -------------------------------------------------

TEST_F(FootprintValueMenus, PadsMenuAdjust) {
  ExpectRows({
      {[] { gPadSize = 60; }, 2807, nullptr, true, true},
      {nullptr, 2806, nullptr, true, false},
      {[&] { design_->windowSettings.customPadWidth[0] = 60; }, 2801, ".060  Custom Pad Width", true, true},
      {[&] { design_->windowSettings.customPadWidth[1] = 1250; }, 2802, "1.250  Custom Pad Width", true, false},
      {[] { UserKeyState(kVKControl, true); }, 2802, "Set Custom Pad Width", true, false},
      {[&] {
         UserKeyState(kVKControl, false);
         design_->padGap = 5;
       },
       2826, ".005  Thermal Pad GAP", true, false},
  });
  // Showing the set form requests nothing: Ctrl is read when the item is chosen.
  EXPECT_EQ(gSetCustomValueRequested, 0);
}

TEST_F(FootprintValueMenus, LineMenuAdjust) {
  ExpectRows({
      {[&] { design_->toolLineWidth = 15; }, 2905, nullptr, true, true},
      {[&] { design_->windowSettings.customLineWidth[0] = 12; }, 2901, ".012  Custom Line", true, false},
      {[&] { design_->toolLineWidth = 12; }, 2901, ".012  Custom Line", true, true},
      // A picked line element shows its own width.
      {[&] {
         NetState(design_)->currentNet = 0;
         NetState(design_)->currentLink = 0;
         *ElementOf(1, 2) = Element(8, Pt(120, 120), 40, 20, 20);
         PickElement(1, 2);
       },
       2908, nullptr, true, true},
      // The current trace segment shows its corner's width.
      {[&] {
         NetState(design_)->currentNet = 1;
         NetState(design_)->currentLink = 1;
         NetState(design_)->currentCorner = 1;
         HandleAs<TrackCorner>(Link(1, 1)->corners)[0].track.width = 90;
       },
       2913, nullptr, true, true},
  });
}

TEST_F(FootprintValueMenus, ICsMenuAdjust) {
  ExpectRows({
      {[&] {
         gIcPinsPerSide = 7;
         design_->windowSettings.icPins = 7;
       },
       3001, "14  Custom IC Pins", true, true},
      {nullptr, 3005, nullptr, true, true},
      {nullptr, 3004, nullptr, true, false},
      {[&] { design_->windowSettings.icRowSpacing = 350; }, 3015, ".350  Custom In-Line Space", true, false},
      {[&] { gIcRowSpacing = 350; }, 3015, ".350  Custom In-Line Space", true, true},
      {[&] { design_->windowSettings.icPadSpace = 60; }, 3026, ".060  Custom IC Pad Space", true, false},
      {[] { gIcPadWidth = 62; }, 3023, nullptr, true, true},
      {[] { UserKeyState(kVKControl, true); }, 3021, "Set Custom IC Pad Width", true, false},
  });
}

TEST_F(FootprintValueMenus, SOICMenuAdjust) {
  ExpectRows({
      {[] { gSoicPadWidth = 30; }, 5123, nullptr, true, true},
      {[&] { design_->windowSettings.soicPins = 4; }, 5101, "8  Custom SOIC Pins", true, false},
      {[] { gSoicPinsPerSide = 4; }, 5101, "8  Custom SOIC Pins", true, true},
      {nullptr, 5103, nullptr, true, true},
      {[&] {
         gSoicPadSpace = 20;
         design_->windowSettings.soicPadSpace = 50;
       },
       5126, ".050  Custom SOIC Pad Space", true, false},
      {nullptr, 5127, nullptr, true, true},
      {[&] {
         gSoicRowSpacing = 200;
         design_->windowSettings.soicRowSpacing = 225;
       },
       5115, ".225  Custom In-Line Space", true, false},
  });
}

TEST_F(FootprintValueMenus, HolesMenuAdjust) {
  ExpectRows({
      {[] { gHoleSize = 40; }, 3306, nullptr, true, true},
      {nullptr, 3305, nullptr, true, false},
      {[&] { design_->windowSettings.customHoleSize[0] = 40; }, 3301, ".040  Custom Hole Dia.", true, true},
      {[&] { design_->windowSettings.customHoleSize[1] = 0; }, 3302, ".000  Custom Hole Dia.", true, false},
  });
}

TEST_F(FootprintValueMenus, PartSpacingMenuAdjust) {
  ExpectRows({
      {[&] { design_->windowSettings.customSpacing[0] = 1250; }, 5001, "1.250  Custom Spacing", true, false},
      {[] { gPadPairSpace = 1250; }, 5001, "1.250  Custom Spacing", true, true},
      {nullptr, 5015, nullptr, true, true},
      {[&] { design_->windowSettings.customSpacing[1] = 5; }, 5002, ".005  Custom Spacing", true, false},
  });
}

TEST_F(FootprintValueMenus, SurfacePadWidthMenuAdjust) {
  ExpectRows({
      {[] { gSmtPadWidth = 48; }, 5304, nullptr, true, true},
      {[&] { design_->windowSettings.customSmtPadWidth[0] = 48; }, 5301, ".048  Custom Pad Width", true, true},
      {nullptr, 5305, nullptr, true, false},
  });
}

TEST_F(FootprintValueMenus, SurfacePadLengthMenuAdjust) {
  ExpectRows({
      {[&] {
         gSmtPadLength = 100;
         design_->windowSettings.customSmtPadLength[1] = 90;
       },
       5402, ".090  Custom Pad Length", true, false},
      {nullptr, 5404, nullptr, true, true},
  });
}

TEST_F(FootprintValueMenus, PadSpacingMenuAdjust) {
  ExpectRows({
      {[&] {
         gSmtPadSpace = 80;
         design_->windowSettings.customSmtPadSpace[0] = 75;
       },
       5501, ".075  Custom Pad Spacing", true, false},
      {nullptr, 5505, nullptr, true, true},
      {[] { UserKeyState(kVKControl, true); }, 5502, "Set Custom Pad Spacing", true, false},
  });
}

TEST_F(FootprintValueMenus, DBsAndEUROMenusAdjust) {
  ExpectRows({
      {[] { gConnectorPins = 25; }, 3103, nullptr, true, true},
      {nullptr, 3101, nullptr, true, false},
      {[] { gEuroStyle = 2; }, 3802, nullptr, true, true},
      {nullptr, 3803, nullptr, true, false},
  });
}

TEST_F(FootprintValueMenus, SMTMenuAdjust) {
  ExpectRows({
      {[] { gChipCarrierStyle = 21; }, 3420, nullptr, true, true},
      {nullptr, 3419, nullptr, true, false},
      {nullptr, 3401, nullptr, true, false},
      {[] { gChipCarrierStyle = -1; }, 3401, nullptr, true, true},
  });
}

TEST_F(FootprintValueMenus, TOsMenuAdjust) {
  ExpectRows({
      {[&] {
         gToCustom = 0;
         gToLeadCount = 8;
         gToRadius = 200;
         design_->windowSettings.toLeads = 8;
       },
       3201, nullptr, true, false},
      {nullptr, 3206, nullptr, true, true},
      // Without custom TOs the circle's items are disabled and unchecked.
      {nullptr, 3209, "8  Custom Leads", false, false},
      {nullptr, 3213, nullptr, false, true},
      {nullptr, 3219, nullptr, false, false},
      {[&] {
         gToCustom = 1;
         gToEqualStep = 0;
         design_->windowSettings.toStartAngle = 30;
         design_->windowSettings.toStepAngle = 45;
       },
       3209, "8  Custom Leads", true, true},
      {nullptr, 3217, "30 Deg. Custom Start Angle", true, false},
      {nullptr, 3220, "45 Deg. Custom Stepping Angle", true, true},
      {[] { gToEqualStep = 1; }, 3219, nullptr, true, true},
      {nullptr, 3220, "45 Deg. Custom Stepping Angle", true, false},
      {[] { UserKeyState(kVKControl, true); }, 3209, "Set # Leads on Radius", true, true},
  });
}

TEST_F(FootprintValueMenus, ObstacleMenuAdjust) {
  ExpectRows({
      // Nothing selected: the tool's kind, enabled only with the obstacle tool.
      {[&] {
         gObstacleKind = 2;
         ToolMode(design_) = kToolSelect;
       },
       5603, nullptr, false, true},
      {[&] { ToolMode(design_) = kToolDraw; }, 5603, nullptr, true, true},
      {nullptr, 5601, nullptr, true, false},
      // An area selected: its element's kind, enabled by the area flag.
      {[&] {
         PickElement(1, 1);
         ElementOf(1, 1)->pinIndex = 4;
         BitSet(HandleAs<DesignObject>(EditState(design_)->currentObject)->flags, 7);
       },
       5605, nullptr, true, true},
      {[&] { BitClr(HandleAs<DesignObject>(EditState(design_)->currentObject)->flags, 7); }, 5605, nullptr, false,
       true},
  });
}

// The grid-array specs belong to the footprint editor: disabled with a design
// in front, the check mark on the kind the defaults hold.
TEST_F(FootprintValueMenus, GridArrayMenuAdjust) {
  ExpectRows({
      {[] { gDesignDefaults->gridArray.pga = 0; }, 6001, nullptr, false, false},
      {nullptr, 6002, nullptr, false, true},
      {[] { gDesignDefaults->gridArray.pga = 1; }, 6001, nullptr, false, true},
      {nullptr, 6002, nullptr, false, false},
  });
}

}  // namespace

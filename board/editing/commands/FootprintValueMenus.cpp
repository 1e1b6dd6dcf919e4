/*
 * Answers the menus that set sizes, counts and styles for pads, lines, holes and generated
 * footprints, and sets the check marks and texts of their items. One table ties item numbers to
 * values and to the globals holding the current choice; SetTableValue carries out a command from
 * it and AdjustTableItem shows the same item from it, so the two agree. Custom values are kept in
 * the window's settings and copied to the global when their item is chosen. After most commands
 * the footprint on the place tool is rebuilt; line widths and obstacle kinds go to the current
 * trace or element instead.
 */
#include "board/editing/commands/FootprintValueMenus.h"

#include <cstring>
#include <string>
#include <vector>

#include "board/editing/commands/LinkWidths.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "board/shell/settings/Preferences.h"
#include "kit/BitStrings.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/ui/Events.h"

namespace {

constexpr int32_t kObjectAreaFlagBit = 7;  // the object is an obstacle area
// With no current object, the obstacle items are enabled only in this tool mode.
constexpr int16_t kObstacleTool = 36;
constexpr uint16_t kThermalGapCommand = 2826;

// A custom item: where its value lives in the window settings, the range
// asked, how the menu shows it.
struct CustomItem {
  uint16_t id;
  // Byte offset of a 32-bit slot inside WindowSettings, so it must follow that block's layout.
  uint16_t offset;
  // The range applies to the number as it is typed. For a kDoubled item that is twice the stored
  // one: 2 to 1000 asked means 1 to 500 stored.
  int16_t minimum, maximum;
  CustomNumber form;
  const char* word;
  const char* setText;
};

// Items that set one value: fixed items from firstFixed on, one per value,
// and the custom items. current is none for the line width.
struct ValueSet {
  uint16_t group;
  // Where it is null, SetLineWidth and IsCurrentLineWidth take the place of writing and comparing
  // the global.
  int16_t* current;
  uint16_t firstFixed;
  // The order is part of the data, because an item's number is firstFixed plus the position: with
  // firstFixed 2803, item 2803 gives 30 and item 2806, the fourth, gives 50.
  std::vector<int16_t> values;
  std::vector<CustomItem> customs;
};

using CN = CustomNumber;

// Built once, on the first call. Several sets can share a group, as four do in 3000, so their item
// numbers must not overlap: the first set holding the id wins. Values may skip numbers: item 3420
// is the eighteenth from 3403 and gives chip carrier style 21.
const std::vector<ValueSet>& Sets() {
  static const std::vector<ValueSet> sets = {
      {2800,
       &gPadSize,
       2803,
       {30, 37, 45, 50, 60, 70, 80, 90, 100, 125, 130, 140, 150, 170, 190, 200, 220, 250, 300, 350, 370, 500},
       {{2801, 6, 1, 1000, CN::kThousandths, "Custom Pad Width", "Set Custom Pad Width"},
        {2802, 10, 1, 1000, CN::kThousandths, "Custom Pad Width", "Set Custom Pad Width"}}},
      {2900,
       nullptr,
       2903,
       {8, 10, 15, 20, 30, 40, 50, 60, 70, 80, 90, 100, 125, 140, 150, 170, 190, 220, 250, 280, 330, 500},
       {{2901, 14, 1, 1000, CN::kThousandths, "Custom Line", "Set Custom Line"},
        {2902, 18, 1, 1000, CN::kThousandths, "Custom Line", "Set Custom Line"}}},
      {3000,
       &gIcPinsPerSide,
       3002,
       {3, 4, 5, 7, 8, 9, 10, 11, 12, 14, 18, 20},
       {{3001, 46, 2, 1000, CN::kDoubled, "Custom IC Pins", "Set Custom IC Pins"}}},
      {3000,
       &gIcRowSpacing,
       3016,
       {300, 400, 600, 900},
       {{3015, 54, 1, 5000, CN::kThousandths, "Custom In-Line Space", "Set Custom In-Line Space"}}},
      {3000,
       &gIcPadWidth,
       3022,
       {50, 62, 70},
       {{3021, 50, 1, 500, CN::kThousandths, "Custom IC Pad Width", "Set Custom IC Pad Width"}}},
      {3000,
       &gIcPadSpace,
       3027,
       {40, 50, 70, 100},
       {{3026, 126, 1, 500, CN::kThousandths, "Custom IC Pad Space", "Set Custom IC Pad Space"}}},
      {3100, &gConnectorPins, 3101, {9, 15, 25, 37}, {}},
      {3200,
       &gToLeadCount,
       3203,
       {3, 4, 6, 8, 10, 12},
       {{3209, 34, 1, 500, CN::kDecimal, "Custom Leads", "Set # Leads on Radius"}}},
      {3200,
       &gToRadius,
       3212,
       {150, 200, 250, 300},
       {{3211, 30, 1, 5000, CN::kThousandths, "Custom Radius", "Set Custom Radius"}}},
      {3300,
       &gHoleSize,
       3303,
       {28, 32, 35, 40, 52, 63, 78, 102, 125, 140, 156, 171, 187, 218, 250, 312, 375, 406, 500},
       {{3301, 22, 0, 500, CN::kThousandths, "Custom Hole Dia.", "Set Custom Hole Dia."},
        {3302, 26, 0, 500, CN::kThousandths, "Custom Hole Dia.", "Set Custom Hole Dia."}}},
      {3400, &gChipCarrierStyle, 3403, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24}, {}},
      {3800, &gEuroStyle, 3801, {1, 2, 3}, {}},
      {5000,
       &gPadPairSpace,
       5003,
       {100, 150, 200, 250, 300, 400, 500, 600, 750, 800, 900, 1000, 1250, 1500, 1750, 2000, 2500, 3000},
       {{5001, 74, 10, 5000, CN::kThousandths, "Custom Spacing", "Set Custom Spacing"},
        {5002, 78, 1, 1000, CN::kThousandths, "Custom Spacing", "Set Custom Spacing"}}},
      {5100,
       &gSoicPinsPerSide,
       5102,
       {3, 4, 5, 7, 8, 9, 10, 11, 12, 14, 18, 20},
       {{5101, 58, 2, 1000, CN::kDoubled, "Custom SOIC Pins", "Set Custom SOIC Pins"}}},
      {5100,
       &gSoicRowSpacing,
       5116,
       {200, 225, 250, 275},
       {{5115, 66, 1, 500, CN::kThousandths, "Custom In-Line Space", "Set Custom In-Line Space"}}},
      {5100,
       &gSoicPadWidth,
       5122,
       {37, 30, 25},
       {{5121, 62, 1, 500, CN::kThousandths, "Custom SOIC Pad Width", "Set Custom SOIC Pad Width"}}},
      {5100,
       &gSoicPadSpace,
       5127,
       {20, 25, 40, 50},
       {{5126, 122, 1, 500, CN::kThousandths, "Custom SOIC Pad Space", "Set Custom SOIC Pad Space"}}},
      {5300,
       &gSmtPadWidth,
       5303,
       {40, 48, 50, 55, 60, 70, 80, 100, 110, 120, 135, 150},
       {{5301, 82, 1, 1000, CN::kThousandths, "Custom Pad Width", "Set Custom Pad Width"},
        {5302, 86, 1, 1000, CN::kThousandths, "Custom Pad Width", "Set Custom Pad Width"}}},
      {5400,
       &gSmtPadLength,
       5403,
       {90, 100, 110, 130, 150, 180, 210, 260, 300, 330, 370, 400, 540, 630},
       {{5401, 90, 1, 1000, CN::kThousandths, "Custom Pad Length", "Set Custom Pad Length"},
        {5402, 94, 1, 1000, CN::kThousandths, "Custom Pad Length", "Set Custom Pad Length"}}},
      {5500,
       &gSmtPadSpace,
       5503,
       {60, 75, 80, 110, 130, 140, 150, 160, 170, 190, 200, 230, 300, 360, 420, 550, 570, 585},
       {{5501, 98, 1, 1000, CN::kThousandths, "Custom Pad Spacing", "Set Custom Pad Spacing"},
        {5502, 102, 1, 1000, CN::kThousandths, "Custom Pad Spacing", "Set Custom Pad Spacing"}}},
  };
  return sets;
}

// The two TO angles are asked into the settings only; the TO generator
// reads them from there.
const CustomItem kStartAngle{3217, 38, 0, 359, CN::kAngle, "Custom Start Angle", "Set Custom Start Angle"};
const CustomItem kStepAngle{3220, 42, 0, 359, CN::kAngle, "Custom Stepping Angle", "Set Custom Stepping Angle"};

// The settings block is packed: its slots are copied, never referenced.
int32_t ReadSlot(const WindowSettings* s, uint16_t offset) {
  // Offsets such as 6 and 10 are not multiples of four, so a slot may not be aligned for an
  // int32_t; memcpy works at any offset.
  int32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(s) + offset, sizeof v);
  return v;
}
void WriteSlot(WindowSettings* s, uint16_t offset, int32_t v) {
  std::memcpy(reinterpret_cast<uint8_t*>(s) + offset, &v, sizeof v);
}

// The current element of the design's current object, none without one.
DesignElement* CurrentElement(DesignRecord* design) {
  // currentElement counts from 1. Zero, a number beyond elementCount or an invalid handle gives
  // null rather than a pointer outside the array.
  DesignEditState* edit = EditState(design);
  if (!IsValidHandle(edit->currentObject) || edit->currentElement < 1) return nullptr;
  DesignObject* o = HandleAs<DesignObject>(edit->currentObject);
  if (edit->currentElement > o->elementCount || !IsValidHandle(o->elements)) return nullptr;
  return &HandleAs<DesignElement>(o->elements)[edit->currentElement - 1];
}

// The custom value of the item after asking for a new one when the item was
// chosen with Ctrl held (confirmed: remembered in the settings, which are
// saved with the preferences and the design). None without a window.
bool CustomValue(MenuCommandContext* c, const CustomItem& item, int32_t* value) {
  if (c->kind != kDesignWindowKind && c->kind != kFootprintWindowKind) return false;
  // Reading and writing both use the working copy handed in with the command, not the design's
  // record.
  WindowSettings* s = &c->copy->settings;
  int32_t v = ReadSlot(s, item.offset);
  if (gSetCustomValueRequested) {
    // A kDoubled slot holds half the number the user sees: a stored 7 is shown as 14, and an
    // answer of 15 is halved to 7.
    int32_t asked = item.form == CN::kDoubled ? v * 2 : v;
    if (AskLimitedNumber(item.minimum, item.maximum, &asked, "")) {
      v = item.form == CN::kDoubled ? asked / 2 : asked;
      WriteSlot(s, item.offset, v);
      MarkPreferencesDirty(kPrefsDefaultsBit);
      MarkWindowDocumentDirty(c->kind);
    }
    // The request serves one command and is cleared after a confirm and a cancel alike. After a
    // cancel the old slot value is still returned and applied.
    gSetCustomValueRequested = 0;
  }
  *value = int16_t(v & 0xFFFF);
  return true;
}

void ThermalGapCommand(MenuCommandContext* c) {
  ShowErrorAlert(
      std::string_view("!! WARNING !! Changing the GAP setting may cause problems with existing GND Plane Masks."));
  // The warning does not stop the command; cancelling this question does, and then the gap stays
  // as it was. An accepted gap lies between 1 and 250.
  int32_t gap = c->copy->padGap;
  if (!AskLimitedNumber(1, 250, &gap, "")) return;
  c->copy->padGap = int16_t(gap);
  MarkWindowDocumentDirty(c->kind);
}

// The TOs items that are not values of the tables; false for the others.
bool TOsCommand(MenuCommandContext* c) {
  // Takes the angle CustomValue returns and is dropped, since the angles have no global to set.
  int32_t ignored = 0;
  switch (c->id) {
    case 3201:
      gToCustom = gToCustom ? 0 : 1;
      return true;
    case 3217:
      // Without a request nothing is asked, but the item still counts as handled and the caller
      // goes on to rebuild the tool footprint.
      if (gSetCustomValueRequested) CustomValue(c, kStartAngle, &ignored);
      return true;
    case 3219:
      gToEqualStep = gToEqualStep ? 0 : 1;
      return true;
    case 3220:
      if (gSetCustomValueRequested) CustomValue(c, kStepAngle, &ignored);
      // Choosing the stepping angle turns equal steps off even when no angle was asked for or the
      // question was cancelled.
      gToEqualStep = 0;
      return true;
    default:
      return false;
  }
}

void ObstacleCommand(MenuCommandContext* c) {
  // Items 5601 to 5606 give kinds 0 to 5, so 5603 gives 2. The global is set before the selection
  // is looked at, so it changes even with no obstacle area current.
  gObstacleKind = int16_t(c->id - 5601);
  DesignRecord* design = c->kind == kDesignWindowKind ? gCurrentDesign : nullptr;
  if (!design) return;
  DesignEditState* edit = EditState(design);
  if (!IsValidHandle(edit->currentObject) ||
      !BitTst(HandleAs<DesignObject>(edit->currentObject)->flags, kObjectAreaFlagBit))
    return;
  if (DesignElement* e = CurrentElement(design)) {
    // An obstacle area's element keeps its kind in pinIndex, where AdjustObstacleItem reads it
    // back.
    e->pinIndex = gObstacleKind;
    MarkDesignChanged();
  }
}

// Sets the value of a fixed or custom item of the tables; false when the id
// is none of theirs.
bool SetTableValue(MenuCommandContext* c) {
  for (const ValueSet& set : Sets()) {
    if (set.group != CommandGroup(c->id)) continue;
    int32_t value = 0;
    bool found = false;
    // The size of the value list bounds the index; an id beyond it is left to the custom items and
    // then to the group's next set.
    if (c->id >= set.firstFixed && c->id < set.firstFixed + set.values.size()) {
      value = set.values[c->id - set.firstFixed];
      found = true;
    }
    for (const CustomItem& item : set.customs)
      if (item.id == c->id) {
        found = true;
        // CustomValue fails only without a design or footprint window. The command then counts as
        // handled and no value is set.
        if (!CustomValue(c, item, &value)) return true;
      }
    if (!found) continue;
    if (set.current)
      *set.current = int16_t(value);
    else
      SetLineWidth(c->kind, int16_t(value));
    return true;
  }
  return false;
}

// The adjust rules of the items the tables hold: a fixed item is checked when
// its value is the current one, a custom item shows its value and is checked
// when that is the current one.
bool IsCurrentValue(int16_t kind, const ValueSet& set, int32_t value) {
  // Without a design or footprint window nothing is checked, although the globals keep their
  // values.
  if (kind != kDesignWindowKind && kind != kFootprintWindowKind) return false;
  return set.current ? *set.current == value : IsCurrentLineWidth(kind, int16_t(value));
}

bool AdjustTableItem(int16_t kind, MenuAdjustRecord* r) {
  for (const ValueSet& set : Sets()) {
    if (set.group != CommandGroup(r->command)) continue;
    if (r->command >= set.firstFixed && r->command < set.firstFixed + set.values.size()) {
      // Marks go by value, not by the item last chosen: with gPadSize at 50, fixed item 2806 is
      // checked, and so is a custom pad item whose slot holds 50.
      r->checked = IsCurrentValue(kind, set, set.values[r->command - set.firstFixed]);
      return true;
    }
    for (const CustomItem& item : set.customs) {
      if (item.id != r->command) continue;
      const WindowSettings* s = AdjustSettings(kind);
      const int32_t slot = s ? ReadSlot(s, item.offset) : 0;
      AdjustCustomValueItem(r, slot, item.form, item.word, item.setText);
      // Cut to 16 bits as in CustomValue, so the comparison uses the value that choosing the item
      // would set.
      r->checked = IsCurrentValue(kind, set, int16_t(slot & 0xFFFF));
      return true;
    }
  }
  return false;
}

// The custom leads, the radii, the angles and the equal step item are enabled only while gToCustom
// is on. The fixed lead counts, 3203 to 3208, take the default case and stay enabled.
void AdjustTOsItem(int16_t kind, MenuAdjustRecord* r) {
  const bool custom = gToCustom != 0;
  switch (r->command) {
    case 3201:
      r->checked = custom;
      return;
    case 3209:
    case 3211:
      AdjustTableItem(kind, r);
      // AdjustTableItem may have checked the item by its value, so the mark is withdrawn after
      // that call.
      if (!custom) r->checked = 0;
      r->enabled = custom;
      return;
    case 3212:
    case 3213:
    case 3214:
    case 3215:
      AdjustTableItem(kind, r);
      // The fixed radii keep their mark while disabled, unlike the two custom items above.
      r->enabled = custom;
      return;
    case 3217:
    case 3220: {
      const CustomItem& item = r->command == 3217 ? kStartAngle : kStepAngle;
      const WindowSettings* s = AdjustSettings(kind);
      AdjustCustomValueItem(r, s ? ReadSlot(s, item.offset) : 0, item.form, item.word, item.setText);
      // Of the two angles only the stepping one can be checked, and its mark is the reverse of the
      // equal step item's.
      r->checked = r->command == 3220 && !gToEqualStep;
      r->enabled = custom;
      return;
    }
    case 3219:
      r->checked = gToEqualStep != 0;
      r->enabled = custom;
      return;
    default:
      AdjustTableItem(kind, r);
      return;
  }
}

void AdjustObstacleItem(MenuAdjustRecord* r) {
  DesignRecord* design = gCurrentDesign;
  // Other ids of the group keep the enabled, unchecked state the caller has set.
  if (r->command < 5601 || r->command > 5606) return;
  if (!design) {
    r->enabled = 0;
    return;
  }
  DesignEditState* edit = EditState(design);
  int16_t shown = gObstacleKind;
  // Without a current object an item only sets gObstacleKind, so it needs the obstacle tool. With
  // one it changes that object, which must be an obstacle area. The mark follows the current
  // element where there is one: a pinIndex of 3 checks item 5604.
  if (!IsValidHandle(edit->currentObject)) {
    r->enabled = ToolMode(design) == kObstacleTool;
  } else {
    if (const DesignElement* e = CurrentElement(design)) shown = e->pinIndex;
    r->enabled = BitTst(HandleAs<DesignObject>(edit->currentObject)->flags, kObjectAreaFlagBit);
  }
  r->checked = shown == r->command - 5601;
}

void AdjustPadsGap(int16_t kind, MenuAdjustRecord* r) {
  // The gap shown is the current design's in a design window, otherwise the defaults'; with
  // neither it is shown as 0.
  int32_t gap = 0;
  if (kind == kDesignWindowKind && gCurrentDesign)
    gap = gCurrentDesign->padGap;
  else if (gDesignDefaults)
    gap = int16_t(gDesignDefaults->padGap);
  if (r->itemText) StringToPStr(FormatThousandths(gap) + "  Thermal Pad GAP", r->itemText);
}

uint8_t ValueMenuHandler(MenuCommandContext* c) { return DoFootprintValueMenu(c->kind, c->id, c->copy); }

// The value menus answer every command of their groups: the handlers already
// there answer first.
template <uint16_t... Groups>
void InstallGroups() {
  (
      [] {
        // The fold over the comma operator runs this lambda once for each group, so a group gets
        // its command handler and its adjust routine together.
        MenuGroupHandlers(Groups).PutBehind("footprint values", ValueMenuHandler);
        SetMenuAdjustRoutine(Groups, AdjustFootprintValueMenu);
      }(),
      ...);
}

}  // namespace

void RegenerateToolFootprint(int16_t kind) {
  DesignRecord* design = gCurrentDesign;
  // Only the place tool in a design window has a footprint to rebuild; elsewhere the call does
  // nothing, so callers need not test the window or the tool.
  if (kind != kDesignWindowKind || !design || ToolMode(design) != kToolPlace) return;
  // With no element kind on the tool, the rebuild goes ahead only for the two external library
  // channels.
  if (ToolElementKind(design) == kNoElementKind && gLibraryChannelIndex != kChannelExternal1 &&
      gLibraryChannelIndex != kChannelExternal2)
    return;
  SetCursorByID(kWatchCursor);
  gBoardEditingHooks.buildToolFootprint(design);
  SetCursorByID(kArrowCursor);
}

void SetLineWidth(int16_t kind, int16_t width) {
  if (kind == kFootprintWindowKind) {
    // The footprint editor applies the width itself through this hook; without the hook the choice
    // has no effect there.
    if (gBoardEditingHooks.editorSetLineWidth) gBoardEditingHooks.editorSetLineWidth(width);
    return;
  }
  DesignRecord* design = kind == kDesignWindowKind ? gCurrentDesign : nullptr;
  if (!design) return;
  // The tool's width is set before the selection is looked at, so it changes along with the
  // current trace or element.
  design->toolLineWidth = width;
  const bool allCorners = IsKeyDown(kVKControl);
  gStatusRefresh = 1;
  // A current trace takes precedence: the function returns here, and a current element keeps its
  // width.
  if (CurrentLink(design)) {
    SetLinkWidth(design, nullptr, width, allCorners);
    MarkDesignChanged();
    return;
  }
  DesignElement* e = CurrentElement(design);
  if (!e || !IsLineKind(e->kind)) return;
  // The area is redrawn before and after the change, because the bounds move with the width and a
  // thinner line would otherwise leave its old edges on the screen.
  InvalidateDesignArea(design, OutsetRect(e->bounds, 2));
  SetLineElementWidth(e, width);
  InvalidateDesignArea(design, OutsetRect(e->bounds, 2));
  MarkDesignChanged();
}

// The kinds whose param[0] is treated as a line width. SetLineWidth writes it and
// IsCurrentLineWidth reads it on the strength of this list, so a kind added here must keep its
// width there.
bool IsLineKind(int16_t kind) {
  switch (kind) {
    case kLineKind:
    case kRectFrameKind:
    case kOvalFrameKind:
    case kArcKind:
    case kTriangleFrameKind:
    case kLinePadKind:
    case kTickedLineKind:
    case kTickedLineRightKind:
    case kTickedLineLeftKind:
    case kTickedArcInKind:
    case kTickedArcOutKind:
      return true;
    default:
      return false;
  }
}

void SetLineElementWidth(DesignElement* e, int16_t width) {
  // The element's area grows or shrinks by half the change on each side,
  // the odd unit going to the left and top.
  const int32_t change = width - e->param[0];
  // From width 10 to 13 the change is 3: left and top move out by 2, right and bottom by 1. Back
  // to 10 the change is -3, and since division rounds toward zero the sides move in by the same 2
  // and 1, which restores the old bounds.
  const int32_t low = change - change / 2, high = change / 2;
  e->bounds.left = int16_t(e->bounds.left - low);
  e->bounds.top = int16_t(e->bounds.top - low);
  e->bounds.right = int16_t(e->bounds.right + high);
  e->bounds.bottom = int16_t(e->bounds.bottom + high);
  e->param[0] = width;
}

bool IsCurrentLineWidth(int16_t kind, int16_t width) {
  // Stays -1 without a design or an editor hook, which matches none of the fixed widths.
  int32_t current = -1;
  if (kind == kFootprintWindowKind) {
    if (gBoardEditingHooks.editorCurrentLineWidth) current = gBoardEditingHooks.editorCurrentLineWidth();
  } else if (kind == kDesignWindowKind && gCurrentDesign) {
    DesignRecord* design = gCurrentDesign;
    const DesignElement* e = CurrentElement(design);
    if (LinkRecord* link = gCurrentLinkReference) {
      const int16_t corner = NetState(design)->currentCorner;
      // The link's start gives the width unless currentCorner, counted from 1, names one of its
      // corners.
      current = link->start.width;
      if (corner >= 1 && corner <= link->cornerCount && IsValidHandle(link->corners))
        current = HandleAs<TrackCorner>(link->corners)[corner - 1].track.width;
    } else if (e && IsLineKind(e->kind)) {
      current = e->param[0];
    } else {
      current = design->toolLineWidth;
    }
  }
  return current == width;
}

uint8_t DoFootprintValueMenu(int16_t kind, uint16_t id, SettingsWorkingCopy* copy) {
  // The helpers need a refresh flag in their context, but this one is local and is not handed back
  // to the caller.
  uint8_t refresh = 0;
  MenuCommandContext c{kind, id, nullptr, copy, &refresh};
  const uint16_t group = CommandGroup(id);
  // Obstacle kinds are no input to the footprint rebuild, so this group returns before it; its
  // other ids are taken without effect.
  if (group == 5600) {
    if (id >= 5601 && id <= 5606) ObstacleCommand(&c);
    return 1;
  }
  bool acted = false;
  if (id == kThermalGapCommand) {
    if (kind) ThermalGapCommand(&c);
    acted = true;
  } else if (group == 3200) {
    acted = TOsCommand(&c);
  }
  // An id the table does not hold is still answered with 1, but nothing is rebuilt for it.
  if (!acted && !SetTableValue(&c)) return 1;
  // Group 2900 holds the line widths, which SetLineWidth has already applied to the tool and the
  // selection.
  if (group != 2900) RegenerateToolFootprint(kind);
  return 1;
}

void AdjustFootprintValueMenu(int16_t kind, MenuAdjustRecord* r, bool) {
  // The starting state for items no rule below changes, so nothing carries over from the record's
  // earlier contents.
  r->checked = 0;
  r->enabled = 1;
  switch (CommandGroup(r->command)) {
    case 2800:
      if (r->command == kThermalGapCommand) {
        AdjustPadsGap(kind, r);
        return;
      }
      break;
    case 3200:
      AdjustTOsItem(kind, r);
      return;
    case 3400:
      if (r->command == 3401) {
        // -1 is set when the Custom SMT dialog is confirmed. Choosing a fixed style overwrites it,
        // and this mark goes out.
        r->checked = (kind == kDesignWindowKind || kind == kFootprintWindowKind) && gChipCarrierStyle == -1;
        return;
      }
      break;
    case 5600:
      AdjustObstacleItem(r);
      return;
    case 6000:
      if (r->command == 6001 || r->command == 6002) {
        r->enabled = kind == kFootprintWindowKind;
        // One flag decides both marks, so exactly one of the two items is checked; without the
        // defaults it is the BGA one.
        const bool pga = gDesignDefaults && gDesignDefaults->gridArray.pga;
        r->checked = r->command == 6001 ? pga : !pga;
      }
      return;
    default:
      break;
  }
  AdjustTableItem(kind, r);
}

void InstallFootprintValueMenus() {
  // A set added to the table under a new group works only once that group is listed here too. 5600
  // and 6000 have no set; their rules are in the functions above.
  InstallGroups<2800, 2900, 3000, 3100, 3200, 3300, 3400, 3800, 5000, 5100, 5300, 5400, 5500, 5600, 6000>();
}

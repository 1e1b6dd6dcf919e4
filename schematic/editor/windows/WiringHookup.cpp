#include "schematic/editor/windows/WiringHookup.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Events.h"
#include "platform/ui/Windows.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/windows/SheetOverlay.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

// How far beyond a changed rectangle its redraw reaches: the pen, and the
// sides of a stub's arrow (3 points).
constexpr int16_t kWiringRedrawMargin = 4;

void PutName(const std::string& from, unsigned char* to, size_t limit) {
  std::string cut = from.substr(0, std::min(from.size(), limit));
  StringToPStr(cut, to);
}

bool RunNetNameDialogForSheet(NetNameBlock* block) {
  ItemNameRecord record;
  record.priority = block->priority == kHiddenPriority ? kNoPriority : block->priority;
  record.visible = block->labelShown;
  record.isBus = block->isBus;
  record.showCancel = true;
  record.showVisible = block->showLabelBox;
  record.hasAttributes = block->attributesShown;
  record.name = PStrToString(block->name);
  record.attributes = PStrToString(block->attributes);
  if (!RunItemNameDialog(record)) return false;
  PutName(record.name, block->name, kMaxSchematicNameLength);
  PutName(record.attributes, block->attributes, 255);
  if (record.priority != kNoPriority) block->priority = record.priority;
  block->labelShown = record.visible;
  return true;
}

bool RunBusMembersForSheet(Handle bus, unsigned char* name) {
  BusMembersRequest request;
  request.busName = PStrToString(BusOf(bus)->name);
  for (int32_t i = 0; i < BusOf(bus)->memberCount; ++i) {
    Str255 member;
    GetSheetNetName(MembersOf(bus)[i], 0, member);
    if (member[0]) request.sheetMembers.push_back(PStrToString(member));
  }
  request.projectSheet = gCurrentSheet && gCurrentSheet->projectSheetNumber > 0;
  std::string chosen = PStrToString(name);
  if (!RunBusMembersDialog(request, &chosen) || chosen.empty()) return false;
  PutName(chosen, name, kMaxSchematicNameLength);
  return true;
}

// The nets linked on each other sheet of the project.
void RunCrossSheetForSheet(unsigned char* name) {
  std::vector<ExternalNetSheet> sheets;
  int32_t own = gCurrentSheet ? gCurrentSheet->projectSheetNumber : 0;
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
    if (s == own) continue;
    ExternalNetSheet sheet{int16_t(s), {}};
    for (size_t i = 0; i < gProject.nets.size(); ++i)
      if (ProjectNetSheetState(int32_t(i), s)) sheet.nets.push_back(gProject.nets[i].name);
    sheets.push_back(std::move(sheet));
  }
  std::string chosen;
  RunCrossSheetDialog(sheets, &chosen);
  PutName(chosen, name, kMaxSchematicNameLength);
}

struct SurvivorRecord {
  bool buses;
  std::string first, second;
};

int16_t SurvivorProc(DialogRef dialog, const DialogMessage* message) {
  auto* r = static_cast<SurvivorRecord*>(GetDialogUserData(dialog));
  if (message->kind == kDialogInit) {
    SetDialogItemText(dialog, 1, r->buses ? "You are combining two Busses." : "You are combining two Nets.");
    SetDialogItemText(dialog, 3, r->first);
    SetDialogItemText(dialog, 4, r->second);
  } else if (message->kind == kDialogItemHit && (message->item == 3 || message->item == 4)) {
    EndDialogWithItem(dialog, message->item);
    return 1;
  }
  return 0;
}

// What the wiring code changed since the window last drew: one rectangle
// around it all. A long operation reports thousands of small rectangles, and
// an area to redraw made of each of them grows slower with every one.
struct DirtyBounds {
  WindowRef window = nullptr;
  Rect bounds{};
};
DirtyBounds gDirtyBounds;

// What the wiring code changes on the current sheet is drawn again at its
// window's next update, from the sheet as it then stands: drawing at once from
// inside an operation would draw over a tracker's XOR feedback and leave
// behind what a later step of the same operation takes away. The rectangle
// is grown by the pen and a stub's arrow.
void InvalCurrentSheetRect(Rect r) {
  SheetRecord* sheet = gCurrentSheet;
  // Only an open sheet's window (the current sheet may be the scrap, or a
  // sheet held without a window).
  if (!sheet || std::find(OpenSheets().begin(), OpenSheets().end(), sheet) == OpenSheets().end()) return;
  auto* window = static_cast<WindowRef>(sheet->window);
  if (!window || !IsValidWindow(window) || r.left > r.right || r.top > r.bottom) return;
  InsetRect(&r, -kWiringRedrawMargin, -kWiringRedrawMargin);
  if (gDirtyBounds.window != window || !WindowNeedsUpdate(window))
    gDirtyBounds = DirtyBounds{window, r};
  else
    UnionRect(&gDirtyBounds.bounds, &r, &gDirtyBounds.bounds);
  const int16_t pane = GetWindowPane(window);
  SetWindowPane(window, kMainPane);
  InvalWindowRect(window, &gDirtyBounds.bounds);
  SetWindowPane(window, pane);
}

// A junction dot: the 5 x 5 square around the node.
void InvalNodeJunction(SheetNetNode* node, bool, bool) {
  const Point at = node->stored.position;
  InvalCurrentSheetRect(Rect{int16_t(at.v - 2), int16_t(at.h - 2), int16_t(at.v + 3), int16_t(at.h + 3)});
}

bool AskWiringQuestion(const char* message, const char* confirm, const char* cancel) {
  return AskConfirmation(message ? message : "", confirm ? confirm : "", cancel ? cancel : "");
}

}  // namespace

int16_t RunSurvivingNameDialog(bool buses, const std::string& first, const std::string& second) {
  SurvivorRecord r{buses, first, second};
  switch (RunModalDialog(kSurvivingNameDialogId, kCommonDialogFlags, SurvivorProc, &r)) {
    case 3:
      return 1;
    case 4:
      return 2;
    default:
      return 0;
  }
}

void InstallWiringHooks() {
  gSchematicDatabaseHooks.runNetNameDialog = RunNetNameDialogForSheet;
  gSchematicDatabaseHooks.runBusMembersDialog = RunBusMembersForSheet;
  gSchematicDatabaseHooks.runCrossSheetDialog = RunCrossSheetForSheet;
  gSchematicDatabaseHooks.askConfirmation = AskWiringQuestion;
  gSchematicDatabaseHooks.chooseSurvivingName = [](bool buses, const unsigned char* first,
                                                   const unsigned char* second) {
    return RunSurvivingNameDialog(buses, PStrToString(first), PStrToString(second));
  };
  gSchematicDatabaseHooks.drawCurrentWire = DrawCurrentWire;
  gSchematicDatabaseHooks.invalSheetRect = [](const Rect* rect) { InvalCurrentSheetRect(*rect); };
  gSchematicDatabaseHooks.drawSheetWire = [](SheetWire* wire, bool, bool) { InvalCurrentSheetRect(wire->bounds); };
  gSchematicDatabaseHooks.drawNetJunction = InvalNodeJunction;
  gSchematicDatabaseHooks.addToDirtyBounds = [](const Rect* rect) { InvalCurrentSheetRect(*rect); };
  gSchematicDatabaseHooks.shiftKeyDown = [] { return IsKeyDown(kVKShift); };
  gSchematicDatabaseHooks.beepIfWarningsOn = [] {
    if (gSchematicPrefs && (gSchematicPrefs->beepOptions & kBeepOnConnect)) MessageBeep(0);
  };
  gSchematicDatabaseHooks.automaticNetNames = [] {
    return !gSchematicPrefs || (gSchematicPrefs->namingOptions & kAutoNetNames) != 0;
  };
}

/*
 * Lets the user assign layers to fabrication and check tools, choose the tools for output and show
 * one tool's layers. TablesOf finds the live tables of the open design or the defaults, CopyIn
 * copies them into a ToolDialogRecord, and the dialog procedures edit that copy. The Run functions
 * write it back after OK, so Cancel leaves the live tables alone. In a tool's set bit 0 is the
 * output selection and bit n is layer n, while the list fillers and the visible set keep layer n
 * at bit n - 1, so moving between them shifts by one.
 */
#include "board/shell/dialogs/FabToolDialogs.h"

#include <cstring>
#include <memory>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"

namespace {

// The tables a dialog shows: the open design's or the defaults'.
struct ToolTables {
  // These point into the live record, so writing through tools or toolNames changes the design or
  // the defaults directly. That record has to stay in place while a dialog runs, because the
  // results are copied back through the same pointers.
  LayerSet6* tools;
  NameEntry* toolNames;
  const NameEntry* layerNames;
  Handle pool;
};

// Uses the defaults when the window is of another kind or no design is open. That branch reads
// gDesignDefaults without a check, so callers must test it for null first.
ToolTables TablesOf(int16_t windowKind, bool check) {
  if (windowKind == kDesignWindowKind && gCurrentDesign) {
    DesignRecord* g = gCurrentDesign;
    return {check ? g->checkTools : g->fabTools, check ? g->checkToolNames : g->fabToolNames, g->dataLayerNames,
            g->labelPool};
  }
  DefaultsRecord* d = gDesignDefaults;
  return {check ? d->checkTools : d->fabTools, check ? d->checkToolNames : d->fabToolNames, d->dataLayerNames,
          d->namePool};
}

struct ToolDialogRecord {
  bool check;
  // Holds kToolSlots entries so that whole tables travel in and out; the lists show the first
  // kToolsOffered of them.
  LayerSet6 tools[kToolSlots];
  NameEntry toolNames[kToolSlots];
  NameEntry layerNames[kDataLayerCount];
  // Shared with the live record and not copied: a name edited in the dialog is interned into this
  // block at once, while its entry waits in toolNames for OK.
  Handle pool;
  // Tool and layer are 1-based, with 0 for none.
  int16_t currentTool;
  int16_t currentLayer;
  uint8_t onlyEnabled;
  int16_t output;  // dialog 506: 1 output, 0 design-rule check
  uint8_t ok;
};

// The sizes come from the record's arrays, so the source tables must have at least as many
// entries. Fields such as currentTool are not touched and are set separately.
void CopyIn(ToolDialogRecord* rec, const ToolTables& t) {
  std::memcpy(rec->tools, t.tools, sizeof rec->tools);
  std::memcpy(rec->toolNames, t.toolNames, sizeof rec->toolNames);
  std::memcpy(rec->layerNames, t.layerNames, sizeof rec->layerNames);
  rec->pool = t.pool;
}

const char* RowPrefix(const ToolDialogRecord* rec) { return rec->check ? "CHK" : "T"; }

// The list fillers' view of the record: layer n of tool t at bit n - 1.
FabToolListRecord FillerView(const ToolDialogRecord* rec, bool ownLayersOnly) {
  // Built anew for each use, so that it reflects the latest edits. Layer 3, held at bit 3 of the
  // tool's set, lands at bit 2 of the view; bit 0, the output selection, is not carried over.
  FabToolListRecord view{};
  for (int16_t t = 0; t < kToolsOffered; ++t)
    for (int16_t n = 1; n <= kDataLayerCount; ++n) BitPut(view.toolLayers[t], n - 1, ToolHasLayer(rec->tools[t], n));
  std::memcpy(view.layerNames, rec->layerNames, sizeof view.layerNames);
  std::memcpy(view.toolNames, rec->toolNames, sizeof(NameEntry) * kToolsOffered);
  view.nameText = rec->pool;
  view.ownLayersOnly = ownLayersOnly ? 1 : 0;
  view.currentTool = rec->currentTool;
  view.currentLayer = rec->currentLayer;
  return view;
}

void FillTools(DialogRef dialog, const ToolDialogRecord* rec) {
  FabToolListRecord view = FillerView(rec, false);
  FillToolList(dialog, &view, RowPrefix(rec));
}

void FillLayers(DialogRef dialog, const ToolDialogRecord* rec, bool ownLayersOnly) {
  FabToolListRecord view = FillerView(rec, ownLayersOnly);
  FillToolLayerList(dialog, &view, rec->currentTool);
}

bool IsToolIndex(int16_t tool) { return tool >= 1 && tool <= kToolsOffered; }

// ---- Construct (504, 500) -------------------------------------------------------------

void EnableConstructButtons(DialogRef dialog, const ToolDialogRecord* rec) {
  // The check box is passed on as the busy state: while only a tool's own layers are listed, this
  // disables both clear buttons and the layer button. When the box is cleared the layer button
  // still waits for a current layer.
  FabToolListRecord view = FillerView(rec, rec->onlyEnabled);
  EnableToolButtons(dialog, &view, rec->onlyEnabled != 0);
}

void ShowLayerButton(DialogRef dialog, bool member) {
  SetDialogItemText(dialog, kFabLayerButton, member ? "Remove from Tool" : "ADD to Fab. Tool");
}

// Toggles one layer in the working copy, then brings the row's mark and the button's caption in
// line with it. The caller must have checked that the tool is valid and the layer is not 0, and
// that all layers are listed, so that row is currentLayer - 1.
void FlipCurrentLayer(DialogRef dialog, ToolDialogRecord* rec, int32_t row) {
  LayerSet6& tool = rec->tools[rec->currentTool - 1];
  const bool member = !ToolHasLayer(tool, rec->currentLayer);
  BitPut(tool.bits, rec->currentLayer, member);
  SetDialogListRowFlag(dialog, kFabLayerList, row, member);
  EnableDialogItem(dialog, kFabLayerButton, true);
  ShowLayerButton(dialog, member);
}

int16_t ConstructProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<ToolDialogRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      // The flag, the check box and the first FillLayers call must agree: the dialog opens on tool
      // 1 with only its own layers listed and no layer current.
      rec->onlyEnabled = 1;
      rec->currentTool = 1;
      rec->currentLayer = 0;
      SetCheckBoxItem(dialog, kToolOnlyEnabled, 1);
      FillTools(dialog, rec);
      SelectDialogListRow(dialog, kFabToolList, 0, true);
      FillLayers(dialog, rec, true);
      EnableConstructButtons(dialog, rec);
      return 0;
    case kDialogEnd:
      rec->ok = message->item == 1 ? 1 : 0;
      return 0;
    case kDialogItemHit:
      break;
    default:
      return 0;
  }
  switch (message->item) {
    case kFabToolList: {
      // Rows count from 0 and tools from 1. A negative row, for no selection, gives a tool of 0 or
      // less, and FillLayers then empties the layer list.
      int16_t tool = int16_t(NextSelectedDialogListRow(dialog, kFabToolList, 0) + 1);
      if (tool != rec->currentTool) {
        rec->currentTool = tool;
        // The layer was chosen for the previous tool; keeping it would let the layer button flip
        // it in the new one.
        rec->currentLayer = 0;
        FillLayers(dialog, rec, rec->onlyEnabled);
      }
      if (IsToolIndex(rec->currentTool)) {
        EnableDialogItem(dialog, kFabToolButtonA, true);
        EnableDialogItem(dialog, kFabToolButtonB, true);
      }
      return 1;
    }
    case kFabLayerList: {
      // With only the tool's layers listed the rows are not chosen.
      if (rec->onlyEnabled || !IsToolIndex(rec->currentTool)) return 1;
      int32_t row = NextSelectedDialogListRow(dialog, kFabLayerList, 0);
      // All layers are listed here, so a row maps straight to a layer: row 4 is layer 5.
      if (row < 0 || row >= kDataLayerCount) return 1;
      rec->currentLayer = int16_t(row + 1);
      FlipCurrentLayer(dialog, rec, row);
      return 1;
    }
    case kFabLayerButton:
      // Flips the layer clicked last once more. The row passed on is currentLayer - 1, which fits
      // only the full list, hence the test of onlyEnabled.
      if (IsToolIndex(rec->currentTool) && rec->currentLayer > 0 && !rec->onlyEnabled)
        FlipCurrentLayer(dialog, rec, rec->currentLayer - 1);
      return 1;
    case kFabToolButtonB:  // Clear Selected Tool
      if (IsToolIndex(rec->currentTool)) {
        // Starts at 1 and so skips bit 0: a tool that loses its layers keeps its output selection.
        for (int16_t n = 1; n <= kDataLayerCount; ++n) BitClr(rec->tools[rec->currentTool - 1].bits, n);
        FillLayers(dialog, rec, rec->onlyEnabled);
      }
      return 1;
    case kFabToolButtonA:  // Clear All Tools: the output selections stay
      for (int16_t t = 0; t < kToolsOffered; ++t)
        for (int16_t n = 1; n <= kDataLayerCount; ++n) BitClr(rec->tools[t].bits, n);
      FillLayers(dialog, rec, rec->onlyEnabled);
      return 1;
    case kToolOnlyEnabled:
      ToggleCheckBox(dialog, kToolOnlyEnabled, &rec->onlyEnabled);
      // The rows change meaning with the list. Row 1 is layer 2 in the full list but may be layer
      // 7 in the short one, so the choice is dropped and the layer button stays disabled until a
      // row is clicked again.
      rec->currentLayer = 0;
      FillLayers(dialog, rec, rec->onlyEnabled);
      EnableConstructButtons(dialog, rec);
      return 1;
    case kToolEditName:
      // The label dialog takes a 1-based index into a name table, so a tool number works as well:
      // tools go up to 30, within its limit of 32.
      if (IsToolIndex(rec->currentTool) && EditLayerLabel(rec->currentTool, rec->toolNames, rec->pool)) {
        // The refill deletes and rebuilds the rows, so the current tool's row is selected again
        // afterwards.
        FillTools(dialog, rec);
        SelectDialogListRow(dialog, kFabToolList, rec->currentTool - 1, true);
      }
      return 1;
    default:
      return 0;
  }
}

bool RunConstruct(int16_t windowKind, bool check) {
  // Needed even when the design's tables will be edited, because TablesOf may turn to the
  // defaults.
  if (!gDesignDefaults) return false;
  ToolTables tables = TablesOf(windowKind, check);
  auto rec = std::make_unique<ToolDialogRecord>();
  rec->check = check;
  CopyIn(rec.get(), tables);
  RunModalDialog(check ? kConstructCheckToolsDialogId : kConstructFabToolsDialogId, kBoardDialogFlags, ConstructProc,
                 rec.get());
  // Anything but button 1 drops the copy. After OK the sets and the name entries go back whole;
  // layer names cannot change in this dialog and are not written.
  if (!rec->ok) return false;
  std::memcpy(tables.tools, rec->tools, sizeof rec->tools);
  std::memcpy(tables.toolNames, rec->toolNames, sizeof rec->toolNames);
  return true;
}

// ---- Output selection (506, 498) ------------------------------------------------------

bool AnyToolSelected(const ToolDialogRecord* rec) {
  for (const LayerSet6& t : rec->tools)
    if (ToolIsSelected(t)) return true;
  return false;
}

void ShowSelectButton(DialogRef dialog, const ToolDialogRecord* rec) {
  // Button 1 is enabled only while some tool is selected, so clearing the last selection blocks
  // OK. This runs before the early return because it does not depend on a current tool.
  EnableDialogItem(dialog, 1, AnyToolSelected(rec));
  if (!IsToolIndex(rec->currentTool)) return;
  EnableDialogItem(dialog, kFabLayerButton, true);
  // The caption names what the next press will do, not the present state.
  SetDialogItemText(dialog, kFabLayerButton, ToolIsSelected(rec->tools[rec->currentTool - 1]) ? "Deselect" : "Select");
}

void FlipSelection(DialogRef dialog, ToolDialogRecord* rec, int16_t tool) {
  LayerSet6& set = rec->tools[tool - 1];
  // Only bit 0 changes; the tool's layers stay as they are.
  BitPut(set.bits, 0, !ToolIsSelected(set));
  SetDialogListRowFlag(dialog, kFabToolList, tool - 1, ToolIsSelected(set));
}

void ShowToolMembers(DialogRef dialog, const ToolDialogRecord* rec) {
  // With the short list the filler marks each member row as checked. The loop takes the marks off
  // again, since the list is only for reading here and clicks on it change nothing.
  FillLayers(dialog, rec, true);
  for (int32_t row = CountDialogListRows(dialog, kFabLayerList) - 1; row >= 0; --row)
    SetDialogListRowFlag(dialog, kFabLayerList, row, false);
}

int16_t OutputProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<ToolDialogRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      // No tool is current at the start, so the layer list is emptied and the layer button stays
      // off until a tool is clicked.
      rec->currentTool = 0;
      FillTools(dialog, rec);
      for (int16_t t = 1; t <= kToolsOffered; ++t)
        SetDialogListRowFlag(dialog, kFabToolList, t - 1, ToolIsSelected(rec->tools[t - 1]));
      DeleteDialogListRows(dialog, kFabLayerList, 0, 0);
      EnableDialogItem(dialog, kFabLayerButton, false);
      EnableDialogItem(dialog, 1, AnyToolSelected(rec));
      // The ending is appended to the text the dialog already shows, so this must happen once per
      // dialog; at init it does.
      if (GetDialogId(dialog) == kSelectFabToolsDialogId)
        SetDialogItemText(dialog, kToolHint, GetDialogItemText(dialog, kToolHint) + (rec->output ? " Output" : " DRC"));
      return 0;
    case kDialogEnd:
      rec->ok = message->item == 1 ? 1 : 0;
      return 0;
    case kDialogItemHit:
      break;
    default:
      return 0;
  }
  switch (message->item) {
    case kFabToolList: {
      int16_t tool = int16_t(NextSelectedDialogListRow(dialog, kFabToolList, 0) + 1);
      if (!IsToolIndex(tool)) return 1;
      // A click flips the selection even on the current tool: two clicks on tool 4 select and
      // deselect it, while its layer list is filled only by the first.
      FlipSelection(dialog, rec, tool);
      if (tool != rec->currentTool) {
        rec->currentTool = tool;
        ShowToolMembers(dialog, rec);
      }
      ShowSelectButton(dialog, rec);
      return 1;
    }
    case kFabLayerButton:
      if (IsToolIndex(rec->currentTool)) FlipSelection(dialog, rec, rec->currentTool);
      ShowSelectButton(dialog, rec);
      return 1;
    case kFabToolButtonA:  // Clear All Selections
    case kFabToolButtonB:  // Select All: the tools that have layers (or are selected)
      for (int16_t t = 1; t <= kToolsOffered; ++t) {
        LayerSet6& set = rec->tools[t - 1];
        static const LayerSet6 kEmpty{};
        // The whole set is compared before bit 0 is rewritten. On Select All a tool with layer 2
        // turns on, one with nothing but bit 0 stays on and an all-zero one stays off. On Clear
        // All the result is false for each tool.
        const bool on = message->item == kFabToolButtonB && std::memcmp(&set, &kEmpty, sizeof set) != 0;
        BitPut(set.bits, 0, on);
        SetDialogListRowFlag(dialog, kFabToolList, t - 1, on);
      }
      ShowSelectButton(dialog, rec);
      return 1;
    case kFabLayerList:
      return 1;
    default:
      return 0;
  }
}

bool RunOutputSelection(int16_t windowKind, bool check, int16_t output) {
  if (!gDesignDefaults) return false;
  ToolTables tables = TablesOf(windowKind, check);
  auto rec = std::make_unique<ToolDialogRecord>();
  rec->check = check;
  rec->output = output;
  CopyIn(rec.get(), tables);
  RunModalDialog(check ? kSelectCheckToolsDialogId : kSelectFabToolsDialogId, kBoardDialogFlags, OutputProc, rec.get());
  if (!rec->ok) return false;
  // Names cannot change in this dialog, so only the sets are written back.
  std::memcpy(tables.tools, rec->tools, sizeof rec->tools);
  return true;
}

// ---- Display choice (516) -------------------------------------------------------------

int16_t DisplayProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<ToolDialogRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      SetDialogListDrawing(dialog, kDisplayToolList, false);
      DeleteDialogListRows(dialog, kDisplayToolList, 0, 0);
      for (int16_t t = 1; t <= kToolsOffered; ++t) {
        Str255 name;
        GetNameEntryPString(rec->toolNames[t - 1], rec->pool, name);
        SetDialogListRowText(dialog, kDisplayToolList, t - 1,
                             RowPrefix(rec) + std::to_string(t) + ": " + PStrToString(name) + " ");
      }
      SetDialogListDrawing(dialog, kDisplayToolList, true);
      // The tool passed in opens selected; 0 or an unknown number leaves the list without a
      // selection.
      if (IsToolIndex(rec->currentTool)) SelectDialogListRow(dialog, kDisplayToolList, rec->currentTool - 1, true);
      return 0;
    case kDialogItemHit:
      if (message->item == kDisplayToolList) {
        rec->currentTool = int16_t(NextSelectedDialogListRow(dialog, kDisplayToolList, 0) + 1);
        return 1;
      }
      if (message->item == kDisplayRevert) {
        // Tool 0 stands for the normal view. The dialog stays open, so the change counts only once
        // OK is pressed.
        rec->currentTool = 0;
        SelectDialogListRow(dialog, kDisplayToolList, -1, false);
        return 1;
      }
      return 0;
    case kDialogEnd:
      rec->ok = message->item == 1 ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

// Display Fabrication Tool / Display Check Tool on the working copy: the
// normal view is kept in the saved set while a tool's layers are shown.
uint8_t DisplayToolCommand(MenuCommandContext* c, bool check) {
  SettingsWorkingCopy* copy = c->copy;
  uint8_t* visible = copy->visibleLayers;
  uint8_t* saved = copy->savedLayers;
  auto swapSets = [&] {
    // Four bytes hold the 32 data layers, one bit each.
    uint8_t keep[4];
    std::memcpy(keep, visible, 4);
    std::memcpy(visible, saved, 4);
    std::memcpy(saved, keep, 4);
  };
  // With swapFlag 0 the visible set is the normal view, so it moves to the saved set before the
  // dialog's result can overwrite it. With swapFlag 1 it is there already, and another swap would
  // replace it with the layers of the tool now shown.
  const bool swapped = copy->swapFlag == 0;
  if (swapped) swapSets();
  // Remembers the last tool shown, apart for fabrication tools (0) and check tools (1). It
  // outlives the call, so the next dialog opens on that tool.
  static int16_t shownTool[2] = {0, 0};
  int16_t tool = shownTool[check ? 1 : 0];
  if (!SelectToolToDisplay(c->kind, check ? 1 : 0, &tool, visible)) {
    // Left without OK: the view stays as it was.
    if (swapped) swapSets();
    return 1;
  }
  shownTool[check ? 1 : 0] = tool;
  // Tool 3 leaves its layers visible, the flag at 1 and the normal view saved. Tool 0 clears the
  // flag, and the swap that follows brings the normal view back, whether or not a tool was shown
  // before.
  copy->swapFlag = tool != 0 ? 1 : 0;
  if (tool == 0) swapSets();  // back to the normal view
  *c->refresh = 1;
  return 1;
}

}  // namespace

bool ConstructFabricationTools(int16_t windowKind) { return RunConstruct(windowKind, false); }
bool ConstructCheckTools(int16_t windowKind) { return RunConstruct(windowKind, true); }

bool SelectToolsForOutput(int16_t windowKind, int16_t output) { return RunOutputSelection(windowKind, false, output); }

bool SelectCheckToolsForOutput(int16_t windowKind) { return RunOutputSelection(windowKind, true, 1); }

// False leaves *tool and visible as they were. OK without a tool answers true with *tool at 0 and
// visible still untouched, and DisplayToolCommand depends on that when it swaps the normal view
// back.
bool SelectToolToDisplay(int16_t windowKind, int16_t toolKind, int16_t* tool, uint8_t* visible) {
  if (!gDesignDefaults || !tool || !visible) return false;
  ToolTables tables = TablesOf(windowKind, toolKind == 1);
  auto rec = std::make_unique<ToolDialogRecord>();
  rec->check = toolKind == 1;
  CopyIn(rec.get(), tables);
  rec->currentTool = *tool;
  RunModalDialog(kDisplayToolDialogId, kBoardDialogFlags, DisplayProc, rec.get());
  if (!rec->ok) return false;
  if (IsToolIndex(rec->currentTool)) {
    // Each of the 32 bits is written, set or cleared, so nothing of the earlier view remains.
    // Layer 5 moves from bit 5 of the tool's set to bit 4 here.
    for (int16_t n = 1; n <= kDataLayerCount; ++n)
      BitPut(visible, n - 1, ToolHasLayer(rec->tools[rec->currentTool - 1], n));
  }
  *tool = IsToolIndex(rec->currentTool) ? rec->currentTool : 0;
  return true;
}

// Answers 1 for the four commands it knows, even when the window is not a design window and
// nothing happens, and 0 for other ids.
uint8_t DoArtToolCommand(MenuCommandContext* c) {
  switch (c->id) {
    case 2601:
    case 2604:
      if (c->kind != kDesignWindowKind) return 1;
      if (c->id == 2601 ? ConstructFabricationTools(c->kind) : ConstructCheckTools(c->kind)) {
        *c->refresh = 1;
        // The tool tables belong to the design, so an accepted edit marks it dirty. The display
        // commands change only the settings working copy and ask for a refresh alone.
        MarkWindowDocumentDirty(c->kind);
      }
      return 1;
    case 2602:
    case 2605:
      if (c->kind != kDesignWindowKind) return 1;
      return DisplayToolCommand(c, c->id == 2605);
    default:
      return 0;
  }
}

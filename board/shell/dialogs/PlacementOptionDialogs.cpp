/*
 * Runs the modal dialogs that ask for options on placing and resequencing parts, showing text,
 * importing routes and net lists, and maintenance, and finds the board outline by object name.
 * Each entry point fills a local record, passes it to RunModalDialog with a procedure, and the
 * procedure updates the record as items are hit. An ok or result field then decides whether the
 * record's values go back to the caller. The text dialog differs: its update buttons act at once
 * through a board hook. FindBoardOutline also serves the placement dialog, for its starting area
 * and its outline button.
 */
#include "board/shell/dialogs/PlacementOptionDialogs.h"

#include <cstring>
#include <string>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/PreferenceDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"

namespace {

// Lies below the int16_t maximum of 32767, so a coordinate held to it can be stored in a Rect.
constexpr int32_t kBoardLimit = 32000;

int16_t Extent() { return gDesignExtent > 0 ? gDesignExtent : int16_t(kBoardLimit); }

bool IsEmptyRect(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// ---- Board outline search ------------------------------------------------------------------

bool IsOutlineObject(const DesignRecord* g, const DesignObject* o) {
  // Names are looked up in the label pool; without one, no object counts as an outline.
  if (!g->labelPool) return false;
  Str255 name;
  GetNameEntryPString(o->name, g->labelPool, name);
  // The search ignores case and position, so a name such as "Board outline 2" matches.
  return UpperAscii(PStrToString(name)).find("OUTLINE") != std::string::npos;
}

// ---- Place Parts Option (605) -----------------------------------------------------------

struct PlaceRecord {
  Rect area;
  // Holds the item number of the chosen radio button, so it can go straight to SelectRadioItem.
  int16_t mode;
  int16_t result;
};

// Rect values are given as top, left, bottom, right: the corner is at 1000, 1000 and the far edges
// are at the design extent.
Rect StartArea() { return Rect{1000, 1000, Extent(), Extent()}; }

// The strip new parts are put in, out of the way of a board in the design
// area: 2000 units across, 500 units in from the far edges, along the right
// edge or along the bottom one. Parts fill a strip from its top-left, so the
// right strip would put parts meant for the bottom along the top edge.
Rect StripArea(int16_t mode) {
  // With an extent of 32000, inner is 29500 and outer 31500. The right strip then runs from left
  // 29500 to right 31500 and from top 0 to bottom 31500; the bottom strip is the same with the
  // axes swapped.
  const int16_t inner = int16_t(Extent() - 2500), outer = int16_t(Extent() - 500);
  return mode == kPlaceBottomThird ? Rect{inner, 0, outer, outer} : Rect{0, inner, outer, outer};
}

void ShowPlaceArea(DialogRef dialog, const PlaceRecord* rec) {
  SetDialogItemNumber(dialog, kPlaceWidth, rec->area.right - rec->area.left);
  SetDialogItemNumber(dialog, kPlaceHeight, rec->area.bottom - rec->area.top);
  SelectRadioItem(dialog, rec->mode);
}

// The sizes typed for an area given by its corner: each 500..32000 less the
// corner; false (and the message) otherwise.
bool TakeTypedArea(DialogRef dialog, Rect* area, int16_t widthItem, int16_t heightItem, int32_t minimum,
                   const char* message) {
  const int32_t width = GetDialogItemNumber(dialog, widthItem);
  const int32_t height = GetDialogItemNumber(dialog, heightItem);
  // Subtracting the corner keeps the far edge at 32000 or less, so the casts below cannot
  // overflow: with left at 1000 the widest size is 31000. Both sizes are checked before either
  // edge is written, so a refusal leaves the area as it was.
  if (width < minimum || width > kBoardLimit - area->left || height < minimum || height > kBoardLimit - area->top) {
    ShowErrorAlert(std::string_view(message));
    return false;
  }
  area->right = int16_t(area->left + width);
  area->bottom = int16_t(area->top + height);
  return true;
}

int16_t PlaceProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<PlaceRecord*>(GetDialogUserData(dialog));
  // "Continue" is item 2: Escape and the close box must not take it.
  if (CancelKeyOrCloseBox(dialog, message, kPlaceCancel)) return 1;
  switch (message->kind) {
    case kDialogInit:
      ShowPlaceArea(dialog, rec);
      return 0;
    case kDialogItemHit:
      switch (message->item) {
        case kPlaceCancel:
          rec->area = StartArea();
          rec->result = 0;
          EndDialogWithItem(dialog, kPlaceCancel);
          return 1;
        case kPlaceContinue:
          // The strips are taken as computed and the size fields are not read. In the other modes
          // the typed sizes move the far edges while the corner stays, and a refusal returns with
          // the dialog still open.
          if (rec->mode != kPlaceRightThird && rec->mode != kPlaceBottomThird &&
              !TakeTypedArea(dialog, &rec->area, kPlaceWidth, kPlaceHeight, 500,
                             "Board Dimensions Must fall between 500 and 31000 units."))
            return 1;
          rec->result = 1;
          EndDialogWithItem(dialog, kPlaceContinue);
          return 1;
        case kPlaceWidth:
        case kPlaceHeight:
          // The floor is 0, not 500, since a size passes through smaller numbers while it is
          // typed; the real check waits for Continue.
          GetDialogItemNumberInRange(dialog, message->item, 0, kBoardLimit, false);
          return 1;
        case kPlaceOutline: {
          Rect found = rec->area;
          if (FindBoardOutline(&found) == 0) {
            ShowErrorAlert(std::string_view("No board OUTLINE object can be found."));
            rec->area = StartArea();
          } else {
            rec->area = found;
            rec->mode = kPlaceOutline;
          }
          break;
        }
        case kPlaceSpecified:
          // Only the mode changes: the corner stays where the last choice put it, and Continue
          // measures the typed sizes from there.
          rec->mode = kPlaceSpecified;
          break;
        case kPlaceRightThird:
        case kPlaceBottomThird:
          rec->mode = message->item;
          rec->area = StripArea(message->item);
          break;
        default:
          return 0;
      }
      ShowPlaceArea(dialog, rec);
      return 1;
    default:
      return 0;
  }
}

// ---- Resequence Direction (614) ----------------------------------------------------------

struct SequenceRecord {
  Rect board;
  Rect tile;
  // These point at the caller's own bytes, so a click changes them at once, whereas board and tile
  // are copies.
  uint8_t* flags[3];  // horizontal first, left to right, top to bottom
  uint8_t ok;
};

void ShowSequenceFlags(DialogRef dialog, const SequenceRecord* rec) {
  // Relies on the three item numbers being consecutive and in the same order as flags.
  for (int16_t i = 0; i < 3; ++i)
    SetCheckBoxItem(dialog, int16_t(kSequenceHorizontalFirst + i), *rec->flags[i] ? 1 : 0);
}

int16_t SequenceProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<SequenceRecord*>(GetDialogUserData(dialog));
  if (CancelKeyOrCloseBox(dialog, message, kSequenceCancel)) return 1;
  switch (message->kind) {
    case kDialogInit: {
      rec->ok = 0;
      ShowSequenceFlags(dialog, rec);
      // The tile's size, which "Continue" reads back as its size.
      SetDialogItemNumber(dialog, kSequenceTileWidth, rec->tile.right - rec->tile.left);
      SetDialogItemNumber(dialog, kSequenceTileHeight, rec->tile.bottom - rec->tile.top);
      // The sizes are added to the text the item already has, so this must run once per dialog. A
      // board 8000 wide and 6000 high appends " 8000H 6000V".
      const std::string text = GetDialogItemText(dialog, kSequenceBoardSize);
      SetDialogItemText(dialog, kSequenceBoardSize,
                        text + " " + std::to_string(rec->board.right - rec->board.left) + "H " +
                            std::to_string(rec->board.bottom - rec->board.top) + "V");
      return 0;
    }
    case kDialogItemHit:
      switch (message->item) {
        case kSequenceHorizontalFirst:
        case kSequenceLeftToRight:
        case kSequenceTopToBottom: {
          uint8_t* flag = rec->flags[message->item - kSequenceHorizontalFirst];
          *flag = *flag ? 0 : 1;
          ShowSequenceFlags(dialog, rec);
          return 1;
        }
        case kSequenceTileWidth:
        case kSequenceTileHeight:
          GetDialogItemNumberInRange(dialog, message->item, 0, kBoardLimit, false);
          return 1;
        case kSequenceContinue:
          if (!TakeTypedArea(dialog, &rec->tile, kSequenceTileWidth, kSequenceTileHeight, 200,
                             "Sweep Window Dimensions Must fall between 200 and 31000 units."))
            return 1;
          rec->ok = 1;
          EndDialogWithItem(dialog, kSequenceContinue);
          return 1;
        case kSequenceCancel:
          EndDialogWithItem(dialog, kSequenceCancel);
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

// ---- Show/Hide Text Options (603) ----------------------------------------------------------

struct TextVisibilityRecord {
  int16_t windowKind;
  // One bit per text class from the top down: the first check box is 0x80, the third 0x20 and the
  // seventh 0x02, so 0x01 stays clear.
  uint8_t classes;
  bool show;
  bool currentLayerOnly;
  int16_t result;
};

// The hook's result tells whether a text changed. With no hook set nothing is marked, yet the
// result still becomes 1.
void ApplyTextChoice(TextVisibilityRecord* rec, bool repaint) {
  // A document is marked changed only when a text was shown or hidden.
  if (gBoardShellHooks.applyTextVisibility &&
      gBoardShellHooks.applyTextVisibility(rec->windowKind, rec->classes, rec->show, rec->currentLayerOnly, repaint))
    MarkWindowDocumentDirty(rec->windowKind);
  rec->result = 1;
}

// Both update buttons leave the dialog open, so several choices can be applied in turn before it
// is closed.
int16_t TextVisibilityProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<TextVisibilityRecord*>(GetDialogUserData(dialog));
  // "Update" is item 2: Escape and the close box only end the dialog.
  if (CancelKeyOrCloseBox(dialog, message, kTextDone)) return 1;
  switch (message->kind) {
    case kDialogInit:
      // The items get fixed states and are not read from the record, so they must agree with the
      // values TextVisibilityDialog starts it with: no class, show, not limited to the current
      // layer.
      for (int16_t i = 0; i < 7; ++i) SetCheckBoxItem(dialog, int16_t(kTextFirstClass + i), 0);
      SelectRadioItem(dialog, kTextShow);
      SetCheckBoxItem(dialog, kTextCurrentLayerOnly, 0);
      return 0;
    case kDialogItemHit: {
      const int16_t item = message->item;
      if (item >= kTextFirstClass && item < kTextFirstClass + 7) {
        uint8_t mask = uint8_t(0x80 >> (item - kTextFirstClass));
        rec->classes = uint8_t(rec->classes ^ mask);
        SetCheckBoxItem(dialog, item, (rec->classes & mask) ? 1 : 0);
      } else if (item == kTextShow || item == kTextHide) {
        rec->show = item == kTextShow;
        SelectRadioItem(dialog, item);
      } else if (item == kTextCurrentLayerOnly) {
        rec->currentLayerOnly = !rec->currentLayerOnly;
        SetCheckBoxItem(dialog, item, rec->currentLayerOnly ? 1 : 0);
      } else if (item == kTextUpdate || item == kTextUpdateRepaint) {
        ApplyTextChoice(rec, item == kTextUpdateRepaint);
      } else if (item == kTextDone) {
        rec->result = 1;
        EndDialogWithItem(dialog, kTextDone);
      } else {
        return 0;
      }
      return 1;
    }
    default:
      return 0;
  }
}

// ---- Input Options of a router-file import (611) ---------------------------------------------

struct RouteOptionsRecord {
  uint8_t autoThermal;
  int16_t mode;
  uint8_t ok;
};

// No case handles the buttons: their hits return 0, and the outcome is read from the item that
// arrives with kDialogEnd, where only item 1 accepts.
int16_t RouteOptionsProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<RouteOptionsRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      SetCheckBoxItem(dialog, kRouteAutoThermal, rec->autoThermal ? 1 : 0);
      // A mode of 1 or less shows as replace and anything higher as append, the same split by
      // which the mode is handed back.
      SelectRadioItem(dialog, rec->mode > 1 ? kRouteAppend : kRouteReplace);
      return 0;
    case kDialogItemHit:
      if (message->item == kRouteAutoThermal) {
        ToggleCheckBox(dialog, kRouteAutoThermal, &rec->autoThermal);
        return 1;
      }
      if (message->item == kRouteReplace || message->item == kRouteAppend) {
        rec->mode = message->item == kRouteReplace ? 1 : 2;
        SelectRadioItem(dialog, message->item);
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

// ---- Net List Import (606) -----------------------------------------------------------------

struct NetListRecord {
  NetListImportChoices options;
  uint8_t ok;
};

// With distribution chosen the layer field is blanked; the stored layer is kept and comes back
// when one layer is chosen again.
void ShowNetListLayer(DialogRef dialog, const NetListRecord* rec) {
  SelectRadioItem(dialog, rec->options.oneLayer ? kNetListOneLayer : kNetListDistribute);
  if (rec->options.oneLayer)
    SetDialogItemNumber(dialog, kNetListLayer, rec->options.layer);
  else
    SetDialogItemText(dialog, kNetListLayer, " ");
}

// The checks both buttons make; false (with the message, the field
// selected) when one fails.
bool NetListValuesGood(DialogRef dialog, NetListRecord* rec) {
  NetListImportChoices& o = rec->options;
  // The layer is checked only when one layer is chosen, because otherwise its field is blanked and
  // holds no number to check.
  if (o.oneLayer) {
    const int32_t layer = GetDialogItemNumber(dialog, kNetListLayer);
    if (!NumberInRangeOrRefuse(dialog, kNetListLayer, layer, 1, kDataLayerCount, "Layer out of range.")) return false;
    o.layer = int16_t(layer);
  }
  const int32_t width = GetDialogItemNumber(dialog, kNetListWidth);
  if (!NumberInRangeOrRefuse(dialog, kNetListWidth, width, 1, 1000, "Specified width not in 1..1000 range."))
    return false;
  o.width = width;
  return true;
}

int16_t NetListProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<NetListRecord*>(GetDialogUserData(dialog));
  NetListImportChoices& o = rec->options;
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      ShowNetListLayer(dialog, rec);
      SetCheckBoxItem(dialog, kNetListAutoConnect, o.autoConnect ? 1 : 0);
      SetDialogItemNumber(dialog, kNetListWidth, o.width);
      return 0;
    case kDialogItemHit:
      switch (message->item) {
        case kNetListOneLayer:
        case kNetListDistribute:
          o.oneLayer = message->item == kNetListOneLayer ? 1 : 0;
          ShowNetListLayer(dialog, rec);
          return 1;
        case kNetListLayer:
          // Typing a layer means placing on it.
          GetDialogItemNumberInRange(dialog, kNetListLayer, 0, 99, false);
          // Only the radio button is switched. ShowNetListLayer would write the stored layer over
          // the number being typed, which is not stored until button 1 or 2 is hit.
          if (!o.oneLayer) {
            o.oneLayer = 1;
            SelectRadioItem(dialog, kNetListOneLayer);
          }
          return 1;
        case kNetListWidth:
          GetDialogItemNumberInRange(dialog, kNetListWidth, 0, 99999, false);
          return 1;
        case kNetListReviewLayers:
          SelectRoutingLayersDialog(kDesignWindowKind);
          return 1;
        case kNetListAutoConnect:
          ToggleCheckBox(dialog, kNetListAutoConnect, &o.autoConnect);
          return 1;
        case 1:
        case 2:
          // Item 2 must pass the same checks before it closes the dialog, yet it leaves ok at 0,
          // so the caller's options stay as they were.
          if (!NetListValuesGood(dialog, rec)) return 1;
          rec->ok = message->item == 1 ? 1 : 0;
          EndDialogWithItem(dialog, message->item);
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

// ---- Append NET Options (608) --------------------------------------------------------------

struct MergeRecord {
  int16_t mode;
  uint8_t ok;
};

int16_t MergeProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<MergeRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      // The caller's mode is not preselected: a choice must be made each time, and item 1 stays
      // disabled until then. The fifth and sixth modes are disabled as well.
      rec->mode = 0;
      for (int16_t i = 0; i < 6; ++i) SetCheckBoxItem(dialog, int16_t(kMergeFirstMode + i), 0);
      EnableDialogItem(dialog, kMergeFirstMode + 4, false);
      EnableDialogItem(dialog, kMergeFirstMode + 5, false);
      EnableDialogItem(dialog, 1, false);
      return 0;
    case kDialogItemHit:
      if (message->item >= kMergeFirstMode && message->item < kMergeFirstMode + 6) {
        // Modes count from 1 in item order, so the second button gives 2, and 0 is left to mean
        // that nothing is chosen.
        rec->mode = int16_t(message->item - kMergeFirstMode + 1);
        SelectRadioItem(dialog, message->item);
        EnableDialogItem(dialog, 1, true);
        return 1;
      }
      return 0;
    case kDialogEnd:
      // The mode is tested again here, so an end through item 1 without a choice is not accepted.
      rec->ok = message->item == 1 && rec->mode >= 1 ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

// ---- Maintenance Utilities (518) -----------------------------------------------------------

struct MaintenanceRecord {
  // Sixteen bits are used, counted from the top of the first byte: bit 9 is mask 0x40 of byte 1.
  // The last two bytes pass through unchanged.
  uint8_t options[4];
  uint8_t ok;
};

void ShowMaintenance(DialogRef dialog, const MaintenanceRecord* rec) {
  // Bit 0 stands for all: while it is set the other fifteen boxes are disabled, though their bits
  // keep their values. One toggle can therefore affect every box, which is why the procedure
  // redraws them all.
  const bool all = BitTst(rec->options, 0);
  for (int16_t bit = 0; bit < 16; ++bit) {
    SetCheckBoxItem(dialog, int16_t(kMaintenanceAll + bit), BitTst(rec->options, bit) ? 1 : 0);
    if (bit > 0) EnableDialogItem(dialog, int16_t(kMaintenanceAll + bit), !all);
  }
}

int16_t MaintenanceProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<MaintenanceRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      ShowMaintenance(dialog, rec);
      return 0;
    case kDialogItemHit:
      if (message->item >= kMaintenanceAll && message->item < kMaintenanceAll + 16) {
        const int16_t bit = int16_t(message->item - kMaintenanceAll);
        BitPut(rec->options, bit, !BitTst(rec->options, bit));
        ShowMaintenance(dialog, rec);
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

}  // namespace

// Returns 0 when no outline is found or when the found ones are given up for deletion, and then
// leaves *area alone. A single usable outline gives 1. Otherwise *area receives the last outline
// in the list, drawn in by 100 units on each side.
int32_t FindBoardOutline(Rect* area) {
  DesignRecord* g = gCurrentDesign;
  if (!g || !area) return 0;
  int32_t counted = 0;
  std::vector<Handle> outlines;
  Rect found = *area;
  for (Handle h = g->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    if (!IsOutlineObject(g, o)) continue;
    found = Rect{int16_t(o->bounds.top + 100), int16_t(o->bounds.left + 100), int16_t(o->bounds.bottom - 100),
                 int16_t(o->bounds.right - 100)};
    // An outline that the inset leaves empty counts as 2, so even a single one brings up the
    // question below. Edges at 1000 and 1150 become 1100 and 1050, which have crossed.
    counted += IsEmptyRect(found) ? 2 : 1;
    // Collected here and deleted only after the walk, since the loop still needs each object's
    // next link.
    outlines.push_back(h);
  }
  if (counted >= 2 && ConfirmAlert("There is more than ONE board OUTLINE definition!! You can proceed and correct "
                                   "this or delete them all at this point.",
                                   "DELETE", "PROCEED") == 1) {
    if (gBoardShellHooks.deleteObjects) gBoardShellHooks.deleteObjects(outlines.data(), int32_t(outlines.size()));
    return 0;
  }
  if (counted > 0) *area = found;
  return counted;
}

// Once the dialog has run, *area is written either way: a cancel gives the starting area. Only the
// early return, for no design or a null pointer, writes nothing.
int16_t PlacePartsOptionDialog(Rect* area) {
  if (!gCurrentDesign || !area) return 0;
  PlaceRecord rec{StartArea(), kPlaceBottomThird, 0};
  FindBoardOutline(&rec.area);
  RunModalDialog(kPlacePartsDialogId, kBoardDialogFlags, PlaceProc, &rec);
  *area = rec.result ? rec.area : StartArea();
  return rec.result;
}

bool AskResequenceDirection(const Rect& board, Rect* tile, uint8_t* leftToRight, uint8_t* topToBottom,
                            uint8_t* horizontalFirst) {
  if (!gCurrentDesign || !tile || !leftToRight || !topToBottom || !horizontalFirst) return false;
  // The flags are put in dialog item order, which differs from the parameter order.
  SequenceRecord rec{board, *tile, {horizontalFirst, leftToRight, topToBottom}, 0};
  RunModalDialog(kResequenceDirectionDialogId, kBoardDialogFlags, SequenceProc, &rec);
  // Without Continue the caller's tile stays, unless it is empty; then it becomes 1000 by 1000
  // units.
  if (rec.ok)
    *tile = rec.tile;
  else if (IsEmptyRect(*tile))
    *tile = Rect{0, 0, 1000, 1000};
  return rec.ok != 0;
}

int16_t TextVisibilityDialog(int16_t, int16_t windowKind) {
  TextVisibilityRecord rec{windowKind, 0, true, false, 0};
  RunModalDialog(kTextVisibilityDialogId, kBoardDialogFlags, TextVisibilityProc, &rec);
  return rec.result;
}

bool RouteImportOptionsDialog(int16_t* mode) {
  if (!mode || !gDesignDefaults) return false;
  RouteOptionsRecord rec{gDesignDefaults->autoConnectPlanes, *mode, 0};
  RunModalDialog(kRouteImportOptionsDialogId, kBoardDialogFlags, RouteOptionsProc, &rec);
  if (!rec.ok) return false;
  // This check box belongs to the design defaults, not to the caller, so accepting changes them
  // and marks the preferences dirty; a cancel does neither.
  gDesignDefaults->autoConnectPlanes = rec.autoThermal;
  *mode = rec.mode > 1 ? 2 : 1;
  MarkPreferencesDirty(kPrefsDefaultsBit);
  return true;
}

bool NetListImportOptionsDialog(NetListImportChoices* options) {
  if (!options || !gCurrentDesign) return false;
  NetListRecord rec{*options, 0};
  RunModalDialog(kNetListImportDialogId, kBoardDialogFlags, NetListProc, &rec);
  if (!rec.ok) return false;
  // The routing layers are not part of what this dialog edits in its record. They are read from
  // the current design after the dialog has been accepted, so what the design holds by then is
  // what the caller gets.
  std::memcpy(rec.options.routingLayers, gCurrentDesign->allowedTraceLayers, 4);
  *options = rec.options;
  return true;
}

bool AskNetListMergeMode(int16_t* mode) {
  if (!mode) return false;
  MergeRecord rec{*mode, 0};
  RunModalDialog(kNetListMergeDialogId, kBoardDialogFlags, MergeProc, &rec);
  if (!rec.ok) return false;
  *mode = rec.mode;
  return true;
}

bool MaintenanceUtilitiesDialog(uint8_t* options) {
  if (!options) return false;
  MaintenanceRecord rec{};
  std::memcpy(rec.options, options, 4);
  RunModalDialog(kMaintenanceUtilitiesDialogId, kBoardDialogFlags, MaintenanceProc, &rec);
  if (rec.ok) std::memcpy(options, rec.options, 4);
  return rec.ok != 0;
}

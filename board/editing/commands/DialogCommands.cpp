/*
 * Runs the menu commands that open a dialog and applies the result to the front window's design,
 * the footprint editor or the shared defaults. DialogCommand sits in front of the other handlers
 * of its menu groups: it returns 1 for a command it has taken, even when the user cancels, and 0
 * to let the handlers behind it answer. Trace and device edits read the records into the dialog's
 * start values, write the answers back, and only then mark the design changed and refresh the
 * window.
 */
#include "board/editing/commands/DialogCommands.h"

#include <algorithm>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/commands/FootprintValueMenus.h"
#include "board/editing/commands/LinkWidths.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "board/shell/dialogs/PatternDialogs.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "board/shell/settings/Preferences.h"
#include "kit/ElementArray.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"

namespace {

constexpr uint16_t kDisplayPrefsDirtyBit = 0x20;

enum : uint16_t {
  kMoveToLayerCommand = 2313,
  kGraphicAttributesCommand = 2341,
  kFootprintLabelsCommand = 2342,
  kTextVisibilityCommand = 2412,
  kPatternSettingCommand = 2511,
  kColorSetupCommand = 2512,
  kLayerAttributesCommand = 2607,
  kCustomSmtCommand = 3401,
  kVerifyDesignCommand = 3704,
  kCustomPgaCommand = 6001,
  kCustomBgaCommand = 6002,
};

// The display table of the front window: the design's or the footprint
// editor's.
LayerDisplaySettings* WindowDisplayTable(int16_t kind) {
  // A design window without a current design falls through to the next test and gets no table, so
  // the caller opens no dialog.
  if (kind == kDesignWindowKind && gCurrentDesign) return &gCurrentDesign->layerDisplayTable;
  if (kind != kFootprintWindowKind) return nullptr;
  // The editor's own table comes first. Without the hook, or when it returns none, the dialog
  // works on the table in the shared defaults.
  if (LayerDisplaySettings* editor =
          gBoardEditingHooks.editorDisplayTable ? gBoardEditingHooks.editorDisplayTable() : nullptr)
    return editor;
  return gDesignDefaults ? &gDesignDefaults->layerDisplay : nullptr;
}

}  // namespace

namespace {

void MoveElementsCommand(MenuCommandContext* c) {
  // The current layer of the window in front: the design's or the footprint
  // editor's.
  TextListOwner owner;
  // Layer 2 stands in when the window has no list owner or its current layer is not positive: a
  // current layer of 5 starts the dialog at 5, a current layer of 0 at 2.
  const int16_t source = TextListOwnerOf(c->kind, &owner) && owner.currentLayer > 0 ? owner.currentLayer : int16_t(2);
  MoveLayerChoices choices{};
  uint8_t repaint = 0;
  const int16_t destination = MoveElementsToLayerDialog(source, &choices, &repaint);
  // A destination of zero or less ends the command. The window kind is tested only here, after the
  // dialog has closed.
  if (destination <= 0 || (c->kind != kDesignWindowKind && c->kind != kFootprintWindowKind)) return;
  if (!gBoardEditingHooks.moveElementsToLayer) {
    ShowErrorAlert(std::string_view("Moving elements to another layer is not available in this version."));
    return;
  }
  // The document becomes dirty only when the hook reports a change, while the repaint follows the
  // dialog's own flag and can happen with nothing moved.
  if (gBoardEditingHooks.moveElementsToLayer(c->kind, destination, source, choices)) MarkWindowDocumentDirty(c->kind);
  if (repaint) RefreshWindowControls(c->kind, 0);
}

void DisplayTableCommand(MenuCommandContext* c, bool colours) {
  LayerDisplaySettings* table = WindowDisplayTable(c->kind);
  if (!table) return;
  // The window's table is passed for both table arguments, so there is no copy to write back here.
  const bool confirmed =
      colours ? LayerColorDialog(c->kind, table, table) : PatternSettingsDialog(c->kind, table, table);
  // This comes before the test for a cancel, so the colour dialog refreshes the window's
  // appearance either way.
  if (colours) RefreshWindowAppearance(c->kind);
  if (!confirmed) return;
  *c->refresh = 1;
  MarkPreferencesDirty(kDisplayPrefsDirtyBit);
}

void LayerAttributesCommand(MenuCommandContext* c) {
  // Only the footprint editor asks first; refusing returns before the dialog opens and leaves the
  // refresh flag alone.
  if (c->kind == kFootprintWindowKind &&
      !ConfirmAlert("WARNING!! Changing layer attributes will affect all devices in this library. "
                    "Are you sure you want to do this?",
                    "YES", "Cancel"))
    return;
  if (!LayerAttributesDialog(c->kind)) return;
  *c->refresh = 1;
  // The footprint's types are saved with it.
  if (c->kind == kFootprintWindowKind) MarkWindowDocumentDirty(c->kind);
}

void VerifyDesignCommand(MenuCommandContext* c) {
  // The dialog gets the options inside the defaults themselves, so a confirm makes the defaults
  // due for saving even when no design window is in front to run the checks.
  if (!gDesignDefaults || !MaintenanceUtilitiesDialog(gDesignDefaults->validateOptions)) return;
  MarkPreferencesDirty(kPrefsDefaultsBit);
  // The design window's idle pass runs the checks and clears the request.
  if (c->kind == kDesignWindowKind) gValidateRequested = 1;
}

uint8_t DialogCommand(MenuCommandContext* c) {
  switch (c->id) {
    case kMoveToLayerCommand:
      MoveElementsCommand(c);
      return 1;
    case kGraphicAttributesCommand:
      // Only the current trace's dialog is ours; texts and footprint
      // elements belong to the handlers before us.
      if (c->kind != kDesignWindowKind || !gCurrentDesign || NetState(gCurrentDesign)->currentLink <= 0 ||
          EditState(gCurrentDesign)->currentText)
        return 0;
      EditCurrentTraceNetData(gCurrentDesign);
      gStatusRefresh = 1;
      return 1;
    case kFootprintLabelsCommand: {
      DesignRecord* g = c->kind == kDesignWindowKind ? gCurrentDesign : nullptr;
      // Without a design window or a valid current object the command is passed on to the handler
      // behind.
      if (!g || !IsValidHandle(EditState(g)->currentObject)) return 0;
      EditDeviceAttributesOfObject(g, EditState(g)->currentObject);
      gStatusRefresh = 1;
      return 1;
    }
    case kTextVisibilityCommand:
      if (TextVisibilityDialog(0, c->kind)) RefreshWindowControls(c->kind, 0);
      return 1;
    case kPatternSettingCommand:
    case kColorSetupCommand:
      DisplayTableCommand(c, c->id == kColorSetupCommand);
      return 1;
    case kLayerAttributesCommand:
      LayerAttributesCommand(c);
      return 1;
    case kVerifyDesignCommand:
      // The footprint editor's check is the editor's own handler's.
      if (c->kind == kFootprintWindowKind) return 0;
      VerifyDesignCommand(c);
      return 1;
    case kCustomSmtCommand:
      if (gDesignDefaults && CustomChipPatternDialog(&gDesignDefaults->chipCarrier)) {
        // -1 is no value of the fixed chip carrier items, so they lose their check mark and the
        // Custom SMT item gains it. A cancel keeps the style chosen before.
        gChipCarrierStyle = -1;
        MarkPreferencesDirty(kPrefsDefaultsBit);
        RegenerateToolFootprint(c->kind);
      }
      return 1;
    case kCustomPgaCommand:
    case kCustomBgaCommand: {
      // Without the defaults there is no pattern to edit, yet the command still counts as taken.
      if (!gDesignDefaults) return 1;
      const bool pga = c->id == kCustomPgaCommand;
      GridArrayPattern& pattern = gDesignDefaults->gridArray;
      if (pga ? CustomPgaPatternDialog(&pattern) : CustomBgaPatternDialog(&pattern)) {
        // PGA and BGA share one pattern record, and this flag tells them apart; the menu's check
        // marks are read from it. It is set only after a confirm, so cancelling the BGA dialog
        // leaves a PGA pattern marked as PGA.
        pattern.pga = pga ? 1 : 0;
        MarkPreferencesDirty(kPrefsDefaultsBit);
        RegenerateToolFootprint(c->kind);
      }
      return 1;
    }
    default:
      return 0;
  }
}

// ---- Net Data on the current trace -------------------------------------------------------

// The track of segment k (1..corners + 1) of a link: corner k's, the end's for the last.
TrackEnd* SegmentTrack(LinkRecord* link, int32_t segment) {
  // Segments count from 1, the corner array from 0. With two corners, segments 1 and 2 give
  // corners[0] and corners[1], and segment 3 gives the end. A segment of 0 or an invalid corner
  // handle also gives the end, so the result is never null.
  if (segment >= 1 && segment <= link->cornerCount && IsValidHandle(link->corners))
    return &HandleAs<TrackCorner>(link->corners)[segment - 1].track;
  return &link->end;
}

// ---- Text visibility -------------------------------------------------------------------------

bool TextInClasses(const TextRecord* t, uint8_t classes) {
  // Class 0 is the highest bit of the mask: class 2 tests 0x80 >> 2, which is 0x20.
  auto has = [classes](int16_t c) { return (classes & (0x80 >> c)) != 0; };
  const int16_t node = t->stored.pinNode;
  // A node of zero or more is a pin's text; the negative ones are the codes below. A code not
  // listed belongs to no class, so no mask reaches its texts.
  if (node >= 0) return has(TextFlag(t, kTextNodeAttrib) ? kTextClassPinNumbers : kTextClassPinLabels);
  switch (node) {
    case kTextRefDes:
      return has(kTextClassReferences);
    case kTextObjectName:
      return has(kTextClassNames);
    case kTextAttribute:
      return has(TextFlag(t, kTextObjAttrib) ? kTextClassMiscAttributes : kTextClassLinked);
    case kTextNetName:
    case kTextFootprint:
      return has(kTextClassLinked);
    case kTextFreeDrawing:
      return has(kTextClassFree);
    default:
      return false;
  }
}

// Labels are tied to their object only by its number and the node code, so the whole text list is
// searched. The first match wins, and null is a normal result for a device without that label.
TextRecord* ObjectLabel(DesignRecord* g, int16_t number, int16_t node) {
  for (TextRecord* t = g->textListHead; t; t = t->next)
    if (t->stored.objectIndex == number && t->stored.pinNode == node) return t;
  return nullptr;
}

// A missing label is skipped, so callers need not test for it. Without withString the string is
// not read and may be null. A layer outside 1 to 32 leaves the label where it is: 0 and 33 change
// nothing, 32 is taken.
void ApplyLabel(DesignRecord* g, TextRecord* text, const unsigned char* string, uint8_t visible, int16_t layer,
                bool withString) {
  if (!text) return;
  if (withString) {
    InternTextString(string, text, g->labelPool);
    RecomputeTextBounds(text, g->labelPool);
  }
  SetTextFlag(text, kTextNotVisible, visible == 0);
  if (layer >= 1 && layer <= 32) text->stored.layer = layer;
}

}  // namespace

// One handler serves all these groups and sorts by id, so a new command needs its group here as
// well as a case in DialogCommand. Being in front matters for 3400 and 6000, where the footprint
// value handler answers every id it is given.
void InstallDialogCommands() {
  for (uint16_t group : {2300, 2400, 2500, 2600, 3400, 3700, 6000})
    MenuGroupHandlers(group).PutInFront("dialogs", DialogCommand);
  gBoardShellHooks.applyTextVisibility = ApplyTextVisibility;
  gBoardShellHooks.layerRemapDialog = LayerRemapDialog;
}

bool EditCurrentTraceNetData(DesignRecord* design) {
  if (!design) return false;
  DesignNetState* state = NetState(design);
  // Net and link numbers count from 1; zero or less means none is current, and the function leaves
  // before opening a dialog.
  auto* net =
      static_cast<NetRecord*>(state->currentNet > 0 ? ElementPointer(design->netStore, state->currentNet) : nullptr);
  if (!net || state->currentLink <= 0) return false;
  auto* link = static_cast<LinkRecord*>(ElementPointer(net->links, state->currentLink));
  if (!link) return false;
  const TrackEnd* track = SegmentTrack(link, state->currentCorner);
  int16_t width = 0, mode = 0;
  // The given design is made current while the dialog is open, and the former one is put back
  // before the cancel test, so both outcomes leave gCurrentDesign as it was.
  DesignRecord* saved = gCurrentDesign;
  gCurrentDesign = design;
  const bool confirmed = NetDataDialog(NetDataStart{net, track->width, track->layer}, &width, &mode);
  gCurrentDesign = saved;
  if (!confirmed) return false;
  // The mode sets how far the width reaches: 3 the links of the net, 2 the whole link, anything
  // else only the current segment.
  if (mode == 3) {
    SetNetLinkWidths(design, width);
  } else {
    if (mode == 2) {
      SetWholeLinkWidth(link, width);
    } else {
      SegmentTrack(link, state->currentCorner)->width = width;
      // A new segment width changes the area the link covers, so its bounds are computed before
      // those of the net.
      ComputeLinkBounds(link);
    }
    ComputeNetBoundsOf(net);
  }
  MarkDesignChanged();
  RefreshWindowControls(kDesignWindowKind, 1);
  return true;
}

// The names come from the object, the visibility and layers from its two label texts. A cancel
// still writes the layers, marks the design changed and refreshes the window, but returns false.
bool EditDeviceAttributesOfObject(DesignRecord* g, Handle object) {
  if (!g || !IsValidHandle(object) || !g->labelPool) return false;
  DesignObject* o = HandleAs<DesignObject>(object);
  const int16_t number = o->number;
  TextRecord* refText = ObjectLabel(g, number, kTextRefDes);
  TextRecord* nameText = ObjectLabel(g, number, kTextObjectName);
  DeviceAttributeRecord record{};
  GetNameEntryPString(o->refDes, g->labelPool, record.referenceDesignator);
  GetNameEntryPString(o->name, g->labelPool, record.footprintName);
  record.referenceVisible = refText && !TextFlag(refText, kTextNotVisible) ? 1 : 0;
  record.nameVisible = nameText && !TextFlag(nameText, kTextNotVisible) ? 1 : 0;
  // A missing label is shown as hidden on layer 1; these values go nowhere, since ApplyLabel skips
  // a null text.
  record.referenceLayer = refText ? refText->stored.layer : 1;
  record.nameLayer = nameText ? nameText->stored.layer : 1;
  const bool confirmed = EditDeviceAttributesDialog(&record);
  // The text layers change as they are typed, confirmed or not.
  const uint8_t refVisible = refText && !TextFlag(refText, kTextNotVisible) ? 1 : 0;
  const uint8_t nameVisible = nameText && !TextFlag(nameText, kTextNotVisible) ? 1 : 0;
  // After a cancel the label's present visibility is passed back in, so only the layer can change.
  ApplyLabel(g, refText, nullptr, confirmed ? record.referenceVisible : refVisible, record.referenceLayer, false);
  ApplyLabel(g, nameText, nullptr, confirmed ? record.nameVisible : nameVisible, record.nameLayer, false);
  if (confirmed) {
    // This comes before the interning, so the object's designator and its label get the same
    // upper-case string.
    UpperCaseName(record.referenceDesignator);
    // The object is fetched from its handle again after the dialog, and once more after the first
    // interning, so no older pointer into its block is used.
    o = HandleAs<DesignObject>(object);
    InternNameEntry(record.referenceDesignator, &o->refDes, g->labelPool);
    o = HandleAs<DesignObject>(object);
    InternNameEntry(record.footprintName, &o->name, g->labelPool);
    ApplyLabel(g, refText, record.referenceDesignator, record.referenceVisible, record.referenceLayer, true);
    ApplyLabel(g, nameText, record.footprintName, record.nameVisible, record.nameLayer, true);
  }
  MarkDesignChanged();
  RefreshWindowControls(kDesignWindowKind, 1);
  return confirmed;
}

bool ApplyTextVisibility(int16_t windowKind, uint8_t classes, bool show, bool currentLayerOnly, bool repaint) {
  TextListOwner owner;
  // The owner holds the address of the list's head, so an empty list passes this test and simply
  // reports no change.
  if (!TextListOwnerOf(windowKind, &owner) || !owner.head) return false;
  bool changed = false;
  for (TextRecord* t = *owner.head; t; t = t->next) {
    if (!TextInClasses(t, classes)) continue;
    if (currentLayerOnly && t->stored.layer != owner.currentLayer) continue;
    // Texts already in the wanted state are skipped, so the result reports real changes: with show
    // true, a visible text compares false with false and is passed over.
    if (TextFlag(t, kTextNotVisible) == !show) continue;
    SetTextFlag(t, kTextNotVisible, !show);
    changed = true;
  }
  if (repaint) RefreshWindowControls(windowKind, 0);
  return changed;
}

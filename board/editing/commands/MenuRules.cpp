/*
 * Decides text, enabled state and check mark for the items of three menus each time a menu is
 * adjusted. The Edit rules first gather the front window's state into one WindowFacts value, so
 * that design and footprint editor share a single switch, while the Text and Layout rules read the
 * design record or the editor's menu state directly. Apart from the modifier keys, which change
 * some texts, the results depend on program state alone, and the routines write only to the menu
 * record. InstallMenuRules has to run before the routines are reached through the menu groups.
 */
#include "board/editing/commands/MenuRules.h"

#include <string>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/commands/ScrapCommands.h"
#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/TextEntry.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "platform/ui/Events.h"

namespace {

// The position in the table gives the command: item 2414 + i stands for kTextSizes[i], so the
// order must match the Size submenu.
constexpr int16_t kTextSizes[] = {70, 80, 90, 100, 120, 140, 180, 240};
// Serves both grid submenus, 2521 + i for the place grid and 2531 + i for the trace grid, so a
// change here changes both.
constexpr int32_t kPlaceGrids[] = {10, 20, 25, 50, 100, 125, 150, 156};

void SetText(MenuAdjustRecord* r, const std::string& text) {
  // A record without a text buffer keeps its text; only the enabled state and check mark are then
  // set.
  if (r->itemText) StringToPStr(text, r->itemText);
}

// What the Edit and Text menus read of the front window, D or E alike.
struct WindowFacts {
  bool design = false;  // D
  bool editor = false;  // E
  DesignRecord* g = nullptr;
  bool textEditActive = false;
  bool textRange = false;
  bool currentLink = false;
  int16_t selectionCount = 0;   // D: selected objects; E: selected elements
  bool selectedObject = false;  // D
  bool selectedElement = false;
  int16_t elementKind = 0;
  bool selectedText = false;
  bool selectedVia = false;
  int16_t toolMode = 0;
  int16_t undoKind = 0;
};

bool TextEntryHasCharacters(void* field) {
  TextEntryContents contents{};
  // The text is length-prefixed, so a first byte of zero means an empty entry.
  return field && ReadTextEntry(field, &contents) && contents.text[0] > 0;
}

// When neither window kind has a document behind it, every fact keeps its default, and design and
// editor both stay false. The rules rely on this to disable items instead of testing for null
// themselves.
WindowFacts FactsOf(int16_t kind) {
  WindowFacts f;
  if (kind == kDesignWindowKind && gCurrentDesign) {
    f.design = true;
    DesignRecord* g = f.g = gCurrentDesign;
    DesignEditState* edit = EditState(g);
    const DesignNetState* nets = NetState(g);
    f.toolMode = ToolMode(g);
    // The tool mode alone is not enough: until an entry is open, Cut, Copy and Delete are judged
    // by the selection.
    f.textEditActive = f.toolMode == kToolText && edit->textEntry;
    f.textRange = f.textEditActive && TextEntryHasCharacters(edit->textEntry);
    f.currentLink = nets->currentNet > 0 && nets->currentLink > 0;
    f.selectionCount = edit->selectedCount;
    f.selectedObject = IsValidHandle(edit->currentObject);
    // Element numbers start at 1, with 0 for none. The element must also be found in the object
    // before it counts as selected, since its kind is read from it.
    if (f.selectedObject && edit->currentElement > 0) {
      if (const DesignElement* e = ObjectElement(edit->currentObject, edit->currentElement)) {
        f.selectedElement = true;
        f.elementKind = e->kind;
      }
    }
    f.selectedText = edit->currentText != nullptr;
    // A current tie that is a pin does not count as a via, so a selected pin alone enables neither
    // 2309 nor 2341.
    f.selectedVia = nets->currentNet > 0 && edit->currentTieIndex > 0 && edit->currentTieCopy.kind != kTiePin;
    // The recorded kind counts only while an undo is pending; otherwise it is reported as 0, which
    // disables Undo.
    f.undoKind = edit->undo.undoPending ? edit->undo.undoKind : int16_t(0);
  } else if (kind == kFootprintWindowKind) {
    FootprintEditorMenuState e{};
    if (!GetFootprintEditorMenuState(&e)) return f;
    f.editor = true;
    f.toolMode = e.toolMode;
    f.textEditActive = e.textEditActive;
    f.textRange = e.textRange;
    f.selectionCount = e.selectedElements;
    f.selectedElement = e.currentElement > 0;
    f.elementKind = e.currentElementKind;
    f.selectedText = e.hasCurrentText;
    f.undoKind = e.undoKind;
  }
  return f;
}

const char* UndoText(int16_t undoKind) {
  switch (undoKind) {
    case 1:
      return "Undo Move";
    case 4:
      return "Undo Rotate";
    case 5:
      return "Undo Side Exchange";
    default:
      return "Undo";
  }
}

// Cut (2302) and Copy > To Internal (2351) name what they take.
void AdjustCutCopy(const WindowFacts& f, MenuAdjustRecord* r) {
  // The tests run from the most specific target to the least: typed text, then a current trace,
  // then a selection of two or more, then the plain wording. A current trace therefore names the
  // item even when several objects are selected. Ctrl changes only the plain Copy text of a
  // design.
  const bool cut = r->command == kEditCutCommand;
  std::string text;
  if (f.textEditActive)
    text = cut ? "Cut" : "Copy ";
  else if (f.design && f.currentLink)
    text = cut ? "Cut Trace Path" : "Copy Trace Path";
  else if (f.selectionCount >= 2)
    text = f.design ? (cut ? "Cut Selected Circuit" : "Copy Selected Circuit")
                    : (cut ? "Cut Selected Elements" : "Copy Selected Elements");
  else
    text = cut ? "Cut" : (f.design && IsKeyDown(kVKControl) ? "Copy w/Traces" : "Copy ");
  SetText(r, text);
  // While text is being typed the item needs at least one character. Otherwise it stays enabled
  // even with nothing selected.
  r->enabled = f.textEditActive ? f.textRange : 1;
}

// Foreign clipboard data is named first, and only in a design, because it decides the wording
// whatever the internal scrap holds. A trace in the scrap comes before the circuit test, and a
// circuit means at least two selected items.
void AdjustPasteItem(const WindowFacts& f, MenuAdjustRecord* r) {
  const ScrapDocument* scrap = ScrapOf(gScrapDocument);
  const bool trace = scrap && scrap->hasTrace;
  const bool circuit = scrap && scrap->selectedCount >= 2;
  if (f.design)
    SetText(r, ClipboardChangedElsewhere() ? "Paste External Data"
               : trace                     ? "Paste Trace Path"
               : !circuit                  ? "Paste"
                                           : "Paste Circuit");
  else
    SetText(r, trace ? "Paste Trace Path Elements" : !circuit ? "Paste" : "Paste Circuit Elements");
  r->enabled = 1;
}

}  // namespace

// Size 100 is at index 3 and gives 2417. The result 0 is no command of the submenu, so a size
// outside the table leaves all eight items unchecked.
uint16_t TextSizeItem(int16_t size) {
  for (int i = 0; i < 8; ++i)
    if (kTextSizes[i] == size) return uint16_t(2414 + i);
  return 0;
}

void AdjustEditMenu(int16_t kind, MenuAdjustRecord* r, bool) {
  // The mark is cleared first because no Edit item sets one; a mark left in the record would
  // otherwise stay.
  r->checked = 0;
  const WindowFacts f = FactsOf(kind);
  const bool doc = f.design || f.editor;
  const int16_t count = f.selectionCount;
  switch (r->command) {
    case 2301:
      SetText(r, UndoText(f.undoKind));
      r->enabled = doc && f.undoKind != 0;
      break;
    case kEditCutCommand:
    case kCopyInternalCommand:
      if (doc)
        AdjustCutCopy(f, r);
      else
        r->enabled = 0;
      break;
    case kEditDeleteCommand:
      // The conditions nest: typed text decides alone, then a design accepts selected objects or a
      // current trace, and the editor accepts selected elements.
      r->enabled = f.textEditActive ? f.textRange : f.design ? count >= 1 || f.currentLink : f.editor && count >= 1;
      break;
    case 2307: {
      const bool shift = IsKeyDown(kVKShift), ctrl = IsKeyDown(kVKControl);
      // Shift alone gives the visible text, Shift with Ctrl gives everything, and Ctrl alone has
      // the same text as no key at all.
      SetText(r, shift && !ctrl ? "Select All Visible Text" : shift ? "Select All" : "Select All Visible");
      r->enabled = doc;
      break;
    }
    case 2309:
      // These conditions match those of item 2341, which also names the thing found; keep the two
      // in step.
      r->enabled = f.design ? f.selectedElement || f.currentLink || f.selectedText || f.selectedVia
                            : f.editor && (f.selectedElement || f.selectedText);
      break;
    case 2310:
      r->enabled = doc;
      break;
    case 2312:
    case 2313:
    case kPasteWithoutRemapCommand:
      // Special tooling, moving elements between layers and pasting act on
      // the front design or footprint: without one they have nothing to act on.
      r->enabled = doc;
      break;
    case 2314:
      r->enabled = f.design && count >= 2;
      break;
    case 2315: {
      // Needs exactly the current object as target and a footprint in the shadow buffer. The hook
      // may be unset, which counts as nothing loaded, and two or more selected objects disable the
      // item.
      ShadowFootprint buffer{};
      const bool loaded = gBoardEditingHooks.shadowFootprint && gBoardEditingHooks.shadowFootprint(&buffer);
      r->enabled = f.design && f.selectedObject && loaded && count <= 1;
      break;
    }
    case 2316:
    case 2331:
    case 2333:
    case 2334:
      r->enabled = doc && count >= 1;
      // Only 2331 of this group has a text that depends on the window; without a document its text
      // is left alone.
      if (r->command == 2331 && doc) SetText(r, f.design ? "Device to Current Grid" : "Element to Current Grid");
      break;
    case 2317:
      // With the place tool active the item works without a selection.
      r->enabled = f.design && (count >= 1 || f.toolMode == kToolPlace);
      break;
    case 2318:
      r->enabled = doc && count >= 1 && f.toolMode == kToolSelect;
      break;
    case kPasteNormalCommand:
      if (doc)
        AdjustPasteItem(f, r);
      else
        r->enabled = 0;
      break;
    case kPasteAsOutlineCommand: {
      const ScrapDocument* scrap = ScrapOf(gScrapDocument);
      // An internal scrap holding a trace cannot be pasted as an outline. A missing scrap does not
      // disable the item.
      r->enabled = doc && !(scrap && scrap->hasTrace);
      break;
    }
    case 2332:
      if (f.design) {
        SetText(r, "Device to PNT...");
        r->enabled = f.selectedObject && count <= 1;
      } else if (f.editor) {
        SetText(r, "Element to PNT...");
        r->enabled = f.selectedElement;
      } else {
        r->enabled = 0;
      }
      break;
    case 2341: {
      const char* text = nullptr;
      if (f.design)
        text = f.selectedElement ? "Graphic"
               : f.currentLink   ? "Track"
               : f.selectedText  ? "Text"
               : f.selectedVia   ? "Via"
                                 : nullptr;
      else if (f.editor)
        text = f.selectedElement ? "Graphic" : f.selectedText ? "Text" : nullptr;
      if (text) SetText(r, text);
      r->enabled = text != nullptr;
      break;
    }
    case 2342:
      r->enabled = f.design && f.selectedObject && f.selectedElement;
      break;
    case 2343:
      r->enabled = doc && f.selectedElement && IsElementLayered(f.elementKind);
      break;
    case kCopyExternalCommand:
      // A current trace blocks the external copy in a design; the editor has no such condition.
      r->enabled = f.design ? !f.currentLink : f.editor;
      break;
    default:
      r->enabled = 1;
      break;
  }
}

void AdjustTextMenu(int16_t kind, MenuAdjustRecord* r, bool document) {
  r->checked = 0;
  r->enabled = document ? 1 : 0;
  const TextStyle* style = gMenuTextStyle;
  // One selected text decides the reading direction; else the default for new texts.
  bool mirrored = gLeftReadingDefault != 0, textVector = false;
  DesignRecord* g = kind == kDesignWindowKind ? gCurrentDesign : nullptr;
  FootprintEditorMenuState e{};
  const bool editor = kind == kFootprintWindowKind && GetFootprintEditorMenuState(&e);
  if (g) {
    const DesignEditState* edit = EditState(g);
    // The reading direction needs exactly one selected text, since several may disagree, whereas
    // the vector flag below follows the current text whatever the count.
    if (edit->selectedTextCount == 1 && edit->currentText) {
      mirrored = TextFlag(edit->currentText, kTextDrawLeft);
    }
    if (edit->currentText) textVector = TextFlag(edit->currentText, kTextVector);
  } else if (editor && e.selectedTextCount == 1 && e.hasCurrentText) {
    mirrored = e.currentTextMirrored;
  }
  switch (r->command) {
    case 2401:
      r->checked = style && style->face == 0;
      // Plain means that no style bit is set. The next two items test separate bits, so a face of
      // 3 checks both of them and not this one.
      break;
    case 2402:
      r->checked = style && (style->face & 1);
      break;
    case 2403:
      r->checked = style && (style->face & 2);
      break;
    case 2404:
      r->checked = !mirrored;
      break;
    case 2405:
      r->checked = mirrored;
      break;
    case 2410:
      if (g) {
        // Showing a menu changes no document: the design's own setting is shown.
        r->checked = EditState(g)->currentText ? textVector : g->vectorFont != 0;
      } else if (editor) {
        r->checked = e.hasCurrentText ? e.currentTextVector : e.vectorDisplay;
      }
      break;
    case kFontMenuId:
      AdjustFontSubmenu(r);
      break;
    case 2413: {
      const WindowSettings* settings = g                 ? &g->windowSettings
                                       : gDesignDefaults ? &gDesignDefaults->windowSettings
                                                         : nullptr;
      // Only the low 16 bits of the stored value count, read as a signed number. A value of 85 is
      // shown as "0.085 Custom" and 120 as "0.120 Custom". Without any settings the value is 0.
      const int32_t custom = settings ? int16_t(settings->customTextSize & 0xFFFF) : 0;
      if (IsKeyDown(kVKControl)) {
        SetText(r, "Set Custom Size");
      } else {
        SetText(r, (custom < 100 ? "0.0" : "0.") + std::to_string(custom) + " Custom");
      }
      r->checked = style && style->size == custom;
      break;
    }
    default:
      if (r->command >= 2414 && r->command <= 2421) r->checked = style && TextSizeItem(style->size) == r->command;
      break;
  }
}

void AdjustLayoutMenu(int16_t kind, MenuAdjustRecord* r, bool) {
  r->checked = 0;
  const bool d = kind == kDesignWindowKind;
  DesignRecord* g = gCurrentDesign;
  DesignRecord* dg = d ? g : nullptr;
  FootprintEditorMenuState e{};
  // The editor's state is fetched whatever the window kind, because the datum items below use it
  // without the kind test. Items that need the editor in front use ed instead.
  const bool editorRecord = GetFootprintEditorMenuState(&e);
  const bool ed = kind == kFootprintWindowKind && editorRecord;
  // With neither document the step is 0, which matches no entry of kPlaceGrids, so no fixed grid
  // is checked.
  const int32_t placeGrid = dg ? dg->placeGridStep : ed ? e.placeGrid : 0;
  const int32_t traceGrid = dg ? dg->trackGridStep : ed ? e.traceGrid : 0;
  const WindowSettings* settings = AdjustSettings(kind);
  switch (r->command) {
    case 2501:
      r->checked = dg ? dg->snapToGridFlag != 0 : ed && e.gridSnap;
      r->enabled = dg || ed;
      break;
    case 2502: {
      const bool shown = dg ? dg->gridShown != 0 : ed && e.gridShown;
      if (dg || ed) SetText(r, shown ? "Hide Grid" : "Show Grid");
      r->enabled = dg || ed;
      break;
    }
    case 2506:
      r->checked = gMetricUnits != 0;
      r->enabled = 1;
      break;
    case 2514:
      // Page breaks depend on a printer setup, so both the mark and the enabled state wait for it.
      r->checked = dg && ViewState(dg)->pageBreaksShown && gPrinterSetUpDone;
      r->enabled = dg && gPrinterSetUpDone;
      break;
    case 2516: {
      // Counts filled slots of the current design even when another window kind is in front; one
      // image is enough to enable the item.
      int count = 0;
      if (g)
        for (const BackgroundImageSlot& slot : ViewState(g)->backgroundImages) count += slot.image != nullptr;
      r->enabled = count >= 1;
      break;
    }
    case 2529:
    case 2539: {
      const bool place = r->command == 2529;
      int32_t custom = settings ? (place ? settings->customPlaceGrid : settings->customTraceGrid) : 0;
      // An unset custom trace grid is offered as 100, while the place grid is shown as stored. The
      // fallback is set before both the text and the mark, so the two agree: with nothing stored,
      // a current trace grid of 100 checks this item as well as 2535.
      if (!place && int16_t(custom & 0xFFFF) <= 0) custom = 100;
      AdjustCustomValueItem(r, custom, CustomNumber::kThousandths, place ? "Custom Place Grid" : "Custom Trace Grid",
                            place ? "Set Custom Place Grid" : "Set Custom Trace Grid");
      r->checked = (place ? placeGrid : traceGrid) == int16_t(custom & 0xFFFF);
      r->enabled = 1;
      break;
    }
    case 2541:
      r->checked = g && g->usePlaceGrid;
      r->enabled = 1;
      break;
    case 2551:
      r->enabled = dg != nullptr;
      break;
    case 2553:
      r->checked = d && gShowTrackLength;
      r->enabled = dg != nullptr;
      break;
    case 2561:
      if (d) {
        SetText(r, dg && dg->datumsShown ? "Hide Board Datum" : "Show Board Datum");
        r->enabled = dg != nullptr;
      } else {
        SetText(r, editorRecord && e.datumShown ? "Hide Device Datum" : "Show Device Datum");
        r->enabled = editorRecord;
      }
      break;
    case 2563:
      if (d) {
        SetText(r, "Set Board Datum");
        r->enabled = dg != nullptr;
      } else if (IsKeyDown(kVKControl)) {
        // The library default does not belong to one footprint, so Ctrl turns the item into a
        // different command rather than a variant of the same one.
        SetText(r, "Set New Library Datum Default");
        r->enabled = 1;
      } else {
        SetText(r, "Set Device Datum");
        r->enabled = 1;
      }
      break;
    case 2564:
      if (d) {
        const DesignEditState* edit = dg ? EditState(dg) : nullptr;
        const bool withElements =
            edit && IsValidHandle(edit->currentObject) && HandleAs<DesignObject>(edit->currentObject)->elementCount > 0;
        // Needs an object with elements and a current one among them; the && order keeps edit from
        // being read when there is no design.
        r->enabled = withElements && edit->currentElement > 0;
      } else {
        r->enabled = editorRecord && e.hasElements && e.currentElement > 0;
      }
      break;
    case 2565:
      r->enabled = d ? dg != nullptr : editorRecord;
      break;
    case 2566:
      r->enabled = editorRecord && e.hasElements;
      break;
    default:
      // The offset from the first command indexes the grid table: 2524 gives entry 3, a step of
      // 50, and 2534 gives the same step for the trace grid.
      if (r->command >= 2521 && r->command <= 2528) {
        r->checked = placeGrid == kPlaceGrids[r->command - 2521];
      } else if (r->command >= 2531 && r->command <= 2538) {
        r->checked = traceGrid == kPlaceGrids[r->command - 2531];
      } else if (r->command >= 2567 && r->command <= 2571) {
        // Leaves the switch before the shared line below, which would enable these items again.
        r->enabled = 0;
        break;
      }
      r->enabled = 1;
      break;
  }
}

namespace {

// The Text menu reflects the one selected text, or the text being typed.
void TextMenuState(int16_t kind, bool withSelection, TextStyle** style, uint8_t* editActive) {
  if (kind != kDesignWindowKind || !gCurrentDesign) return;
  DesignRecord* g = gCurrentDesign;
  DesignEditState* edit = EditState(g);
  // A selection replaces the caller's style: null for several texts, the text's own style for a
  // single one when withSelection is set. With no selection the caller's value is kept.
  if (edit->selectedTextCount != 0) {
    *style = nullptr;
    if (edit->selectedTextCount == 1 && edit->currentText && withSelection) *style = TextStyleOf(edit->currentText);
  }
  TextEntryContents contents{};
  // Runs after the selection on purpose, so the style of text being typed wins over that of a
  // selected text. The caller's flag is only ever raised here, not cleared.
  if (ToolMode(g) == kToolText && edit->textEntry && ReadTextEntry(edit->textEntry, &contents)) {
    *editActive = 1;
    if (contents.style) *style = contents.style;
  }
}

}  // namespace

// Each number is the first of a menu's command group, so submenu items such as 2414 or 2531 reach
// the same routine as their parent menu.
void InstallMenuRules() {
  SetMenuAdjustRoutine(2300, AdjustEditMenu);
  SetMenuAdjustRoutine(2400, AdjustTextMenu);
  SetMenuAdjustRoutine(2500, AdjustLayoutMenu);
  gBoardShellHooks.textMenuState = TextMenuState;
}

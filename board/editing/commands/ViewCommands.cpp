/*
 * Carries out the Layout and Text menu commands and the Edit menu's attribute command on the
 * current design, and for texts also on the footprint editor. Each command function returns 0 for
 * an id it leaves to the next handler of its group and nonzero for one it took. Text commands
 * first gather the window's texts, styles and selection in a TextMenuWindow, so one path serves
 * both window kinds, and ForSelectedTexts does the redrawing and marking around each change.
 * Custom grids and sizes go through AskCustomValue, which asks only when gSetCustomValueRequested
 * is set and otherwise hands back the stored value.
 */
#include "board/editing/commands/ViewCommands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/clicks/DesignClicks.h"
#include "board/editing/clicks/TextEntryField.h"
#include "board/editing/dialogs/ElementParametersDialog.h"
#include "board/editing/dialogs/ViaStackDialogs.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/Preferences.h"
#include "kit/ElementArray.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Menus.h"

namespace {

// Serves both the place grid and the trace grid items, indexed by the id less 2521 or 2531. Each
// id range spans eight items, so the table has to keep eight entries.
constexpr int32_t kGrids[] = {10, 20, 25, 50, 100, 125, 150, 156};
constexpr int16_t kMenuTextSizes[] = {90, 100, 120, 140, 180, 240};  // items 2416..2421
constexpr int16_t kBoardDatum = 1;                                   // the datum the outputs measure from
// The values are bits: ApplyStyleToSelectedTexts takes them as a mask, while ApplyTextMenuChoice
// compares its choice with one of them at a time.
constexpr int32_t kFontMask = 1, kSizeMask = 2, kFaceMask = 4;

// Only a design window has a design; for every other kind the callers get null and must stop or
// take their path without a window.
DesignRecord* DesignOf(int16_t kind) { return kind == kDesignWindowKind ? gCurrentDesign : nullptr; }

void InvalidateBackgroundImage(DesignRecord* g, int16_t number) {
  // Images are numbered from 1 to 4 and stored from index 0. Number 0 stands for no image, so
  // there is nothing to redraw.
  if (number < 1 || number > 4) return;
  InvalidateDesignArea(g, ViewState(g)->backgroundImages[number - 1].destination);
}

void SetDatum(DesignRecord* g, Point p) {
  g->datums[kBoardDatum] = p;
  MarkDesignChanged();
  RefreshWindowControls(kDesignWindowKind, 1);
}

// Either of the two selection flags makes a text count as selected.
bool IsSelectedText(const TextRecord* t) { return TextFlag(t, kTextSelected) || TextFlag(t, kTextSelected2); }

// The Text menu's window of the kind: the design's texts, or the footprint
// editor's through its hook; false for no window.
bool TextWindowOf(int16_t kind, TextMenuWindow* w) {
  *w = TextMenuWindow{};
  // The editor's texts are reachable only through the hook; without one installed the window
  // counts as having no texts to change.
  if (kind == kFootprintWindowKind)
    return gBoardEditingHooks.editorTextMenuWindow && gBoardEditingHooks.editorTextMenuWindow(w);
  DesignRecord* g = DesignOf(kind);
  if (!g) return false;
  w->texts = g->textListHead;
  w->pool = g->labelPool;
  w->styles = g->textStyles;
  w->selectedTextCount = EditState(g)->selectedTextCount;
  w->textEntry = EditState(g)->textEntry;
  // This is a pointer into the design, not a copy, so ToggleVectorText can write the window's
  // setting through it.
  w->vectorDisplay = &g->vectorFont;
  return true;
}

// Runs op on every selected text of the window, its area redrawn before and
// after; the window's document is marked changed when there was one.
template <typename Op>
void ForSelectedTexts(int16_t kind, const TextMenuWindow& w, Op op) {
  bool any = false;
  for (TextRecord* t = w.texts; t; t = t->next) {
    if (!IsSelectedText(t)) continue;
    any = true;
    // The old area is invalidated before op runs, because op may change the text's size and the
    // bounds are then computed anew. Without this first call the remains of a larger text could
    // stay on screen.
    InvalidateTextBounds(t);
    op(t);
    RecomputeTextBounds(t, w.pool);
    InvalidateTextBounds(t);
  }
  // A single mark after the loop covers all texts; with nothing selected the document stays
  // unmarked.
  if (any) MarkWindowDocumentDirty(kind);
}

void EditElementAttributes(DesignRecord* g, DesignEditState* edit) {
  const Handle object = edit->currentObject;
  const int16_t index = int16_t(edit->currentElement);
  const DesignElement* element = ObjectElement(object, index);
  if (!element) return;
  // Bounds and point are copied before the dialog, which edits the element in place; afterwards
  // the old values could not be read any more.
  const Rect before = element->bounds;
  const Point firstPoint = element->point;
  if (!EditElementParameters(g->elementDrawStyle, object, index)) return;
  gStatusRefresh = 1;
  MarkDesignChanged();
  // The element is looked up again after the dialog instead of relying on the earlier pointer.
  element = ObjectElement(object, index);
  Rect area;
  UnionRect(&before, &element->bounds, &area);
  // The negative inset widens the joined old and new bounds by 25 on each side, so a left edge at
  // 100 becomes 75.
  InsetRect(&area, -25, -25);
  InvalidateDesignArea(g, area);
  const Point moved = element->point;
  NetRecord* net = nullptr;
  // A pin that moved takes its tie and the traces ending there along.
  if ((moved.h != firstPoint.h || moved.v != firstPoint.v) && GetElementTie(object, index, &net) && net) {
    const int32_t tieIndex = ObjectElement(object, index)->tie;
    if (auto* tie = static_cast<TieRecord*>(ElementPointer(net->ties, tieIndex))) {
      // The tie is moved first, then the link ends on it, and the net's bounds are computed last
      // because they depend on both.
      tie->point = moved;
      MoveTieLinkEnds(net->links, moved, tieIndex);
      ComputeNetBoundsOf(net);
    }
    InvalidateDesignArea(g, HandleAs<DesignObject>(object)->bounds);
  }
}

void EditViaAttributes(DesignRecord* g, DesignEditState* edit) {
  NetRecord* net = GetNet(g->netStore, NetState(g)->currentNet);
  if (!net || edit->currentTieIndex <= 0) return;
  TieRecord copy = edit->currentTieCopy;
  // The dialog works on a pair of kind and via stack. Only the second value is written back, so
  // the tie's kind cannot change here.
  int16_t record[2] = {copy.kind, copy.viaStack};
  if (!ViaStackReferenceDialog(record)) return;
  MarkDesignChanged();
  if (auto* tie = static_cast<TieRecord*>(ElementPointer(net->ties, edit->currentTieIndex))) {
    tie->viaStack = record[1];
    // The edit state's copy is refreshed from the stored tie, since the next call fills the dialog
    // from that copy.
    edit->currentTieCopy = *tie;
    InvalidateDesignArea(g, net->bounds);
  }
}

uint8_t LayoutHandler(MenuCommandContext* c) { return DoLayoutCommand(c) ? 1 : 0; }
uint8_t TextHandler(MenuCommandContext* c) { return DoTextCommand(c) ? 1 : 0; }

// The footprint editor's commands are its own handlers' (in front or
// behind); for other windows every command of the menus counts as handled.
uint8_t TakenOutsideEditor(MenuCommandContext* c) { return c->kind == kFootprintWindowKind ? 0 : 1; }

}  // namespace

// Clamping only prepares the value the dialog starts with. With limits 30 to 720 and a stored 0,
// the dialog opens at 30, but cancelling returns the unclamped 0, so callers must be ready for a
// stored value outside the limits.
int32_t AskCustomValue(int32_t minimum, int32_t maximum, int32_t stored, int16_t kind) {
  if (!gSetCustomValueRequested) return stored;
  // The request is used up before the question is asked, so a cancelled dialog does not leave it
  // set for the next command.
  gSetCustomValueRequested = 0;
  int32_t value = std::clamp(stored, minimum, maximum);
  if (!AskLimitedNumber(minimum, maximum, &value, "")) return stored;
  MarkPreferencesDirty(kPrefsDefaultsBit);
  MarkWindowDocumentDirty(kind);
  return value;
}

int32_t LayoutGridOfItem(uint16_t id) {
  // Item 2523 gives kGrids[2], which is 25, and 2533 gives the same step for traces.
  if (id >= 2521 && id <= 2528) return kGrids[id - 2521];
  if (id >= 2531 && id <= 2538) return kGrids[id - 2531];
  return 0;
}

void SetPlaceGrid(int16_t kind, int32_t value) {
  DesignRecord* g = DesignOf(kind);
  // Values below 1 are ignored, so a custom grid that was never set cannot make the step zero.
  if (!g || value < 1) return;
  g->placeGridStep = value;
  // While the trace grid follows the place grid, both steps have to change together.
  if (g->usePlaceGrid) g->trackGridStep = value;
  if (g->gridShown) {
    RefreshWindowControls(kind, 2);
    RefreshWindowControls(kind, 3);
  }
  RefreshWindowControls(kind, 4);
  RefreshWindowControls(kind, 1);
}

void SetTraceGrid(int16_t kind, int32_t value) {
  DesignRecord* g = DesignOf(kind);
  if (!g || value < 1) return;
  g->trackGridStep = value;
  // Choosing a trace step of its own ends the following; otherwise the next place grid change
  // would overwrite the step.
  g->usePlaceGrid = 0;
}

void ApplyStyleToSelectedTexts(TextStyle* style, int32_t mask, int16_t kind) {
  TextMenuWindow w;
  if (!style || !TextWindowOf(kind, &w)) return;
  ForSelectedTexts(kind, w, [&](TextRecord* t) {
    // Texts that already match in the masked parts keep their style. They still count as selected
    // texts, so they are redrawn and the document is marked.
    if (!TextStylesMatch(style, TextStyleOf(t), mask)) SetTextStyle(t, style, mask, w.styles);
  });
}

void ApplyTextMenuChoice(const MenuCommandRecord* record, int16_t kind, int16_t value, int32_t what) {
  TextMenuWindow w;
  if (!TextWindowOf(kind, &w)) return;
  // The choice is put into a fresh default style, of which only the part named by what is used
  // later. Every path from here on ends by passing that style to AddGlobalTextStyle.
  TextStyle* style = NewDefaultTextStyle();
  if (!style) return;
  if (what == kFontMask) {
    // The record's item is the font's number in the installed font list.
    const std::vector<std::string> fonts = GetInstalledFontNames();
    // Font items count from 1, so item 3 is fonts[2]. An item outside the list, or a record of
    // another command, turns what into 0 and nothing is applied.
    if (record && record->command == 8000 && record->item > 0 && size_t(record->item) <= fonts.size()) {
      Str255 name;
      StringToPStr(Utf8ToWin1252(fonts[size_t(record->item - 1)]), name);
      if (name[0] > 0) SetTextStyleFontName(style, name);
    } else {
      what = 0;
    }
  } else if (what == kSizeMask) {
    SetTextStyleSize(style, value);
  } else if (what == kFaceMask) {
    SetTextStyleFace(style, value);
  }
  SetTextMenuState(kind, false);
  if (what == 0) {
  } else if (w.selectedTextCount != 0) {
    ApplyStyleToSelectedTexts(style, what, kind);
  } else if (gTextEditActive && w.textEntry) {
    RestyleTextEntry(w.textEntry, style, what);
  } else if (gMenuTextStyle && !TextStylesMatch(style, gMenuTextStyle, what)) {
    // The font, size or face the text already has is no change: the
    // document is marked only when the reflected text's style changes.
    CopyTextStyleParts(style, gMenuTextStyle, what);
    MarkWindowDocumentDirty(kind);
  }
  AddGlobalTextStyle(style);
}

void SetTextReading(int16_t kind, bool leftReading) {
  // The default for new texts is set even when no window has texts to change.
  gLeftReadingDefault = leftReading ? 1 : 0;
  TextMenuWindow w;
  if (TextWindowOf(kind, &w))
    ForSelectedTexts(kind, w, [&](TextRecord* t) { SetTextFlag(t, kTextDrawLeft, leftReading); });
}

void ToggleVectorText(int16_t kind) {
  TextMenuWindow w;
  const bool window = TextWindowOf(kind, &w);
  // The Text menu checks the window's own setting, so the toggle flips that.
  const uint8_t shown = window && w.vectorDisplay ? *w.vectorDisplay : gVectorTextDefault;
  gVectorTextDefault = shown ? 0 : 1;
  if (!window) return;
  if (kind == kDesignWindowKind) gStatusRefresh = 1;
  // The selected texts take the new default, not their own value flipped, so a mixed selection
  // becomes uniform.
  ForSelectedTexts(kind, w, [](TextRecord* t) { SetTextFlag(t, kTextVector, gVectorTextDefault != 0); });
  if (w.vectorDisplay) *w.vectorDisplay = gVectorTextDefault;
}

uint8_t DoLayoutCommand(MenuCommandContext* c) {
  if (c->kind == kFootprintWindowKind) return 0;
  DesignRecord* g = DesignOf(c->kind);
  const uint16_t id = c->id;
  WindowSettings* settings = c->copy ? &c->copy->settings : nullptr;
  // The unit switch is global and is therefore answered before the test for a design; the other
  // Layout items need one.
  if (id == 2506) {
    gMetricUnits = gMetricUnits ? 0 : 1;
    for (int16_t part : {2, 3, 4}) RefreshWindowControls(c->kind, part);
    return 1;
  }
  // Returning 0 lets the handlers behind this one see the id; TakenOutsideEditor at the end of the
  // group then takes it for windows other than the footprint editor.
  if (!g) return 0;
  DesignEditState* edit = EditState(g);
  switch (id) {
    case 2501:
      g->snapToGridFlag = g->snapToGridFlag ? 0 : 1;
      return 1;
    case 2502:
      g->gridShown = g->gridShown ? 0 : 1;
      RefreshWindowControls(c->kind, 0);
      return 1;
    case 2510:
      RefreshWindowControls(c->kind, 0);
      return 1;
    case 2514:
      ViewState(g)->pageBreaksShown = ViewState(g)->pageBreaksShown ? 0 : 1;
      RefreshWindowControls(c->kind, 1);
      return 1;
    case 2529:
      if (settings) {
        // Without a request AskCustomValue returns the stored grid, so plainly choosing the item
        // applies the last custom value.
        const int32_t grid = AskCustomValue(1, 1000, settings->customPlaceGrid, c->kind);
        settings->customPlaceGrid = grid;
        SetPlaceGrid(c->kind, grid);
      }
      return 1;
    case 2539:
      if (settings) {
        const int32_t grid = AskCustomValue(1, 1000, settings->customTraceGrid, c->kind);
        settings->customTraceGrid = grid;
        // A stored grid that was never set is kept as it is in the settings, but the design gets
        // 100 in its place.
        SetTraceGrid(c->kind, grid > 0 ? grid : 100);
      }
      return 1;
    case 2541:
      g->usePlaceGrid = g->usePlaceGrid ? 0 : 1;
      // Turning the following on copies the place step at once; turning it off leaves the trace
      // step where it was.
      if (g->usePlaceGrid) g->trackGridStep = g->placeGridStep;
      return 1;
    case 2553:
      gShowTrackLength = gShowTrackLength ? 0 : 1;
      gStatusRefresh = 1;
      return 1;
    case 2561:
      g->datumsShown = g->datumsShown ? 0 : 1;
      RefreshWindowControls(c->kind, 1);
      return 1;
    case 2563: {
      Point p = g->datums[kBoardDatum];
      AskHorzVertValues(0, 32000, &p);
      // This dialog does not go through AskCustomValue, so a pending request is cleared here or it
      // would open a question at the next custom item.
      gSetCustomValueRequested = 0;
      // An unchanged point ends the command before the preferences or the design are marked.
      if (p.h == g->datums[kBoardDatum].h && p.v == g->datums[kBoardDatum].v) return 1;
      MarkPreferencesDirty(kPrefsDefaultsBit);
      SetDatum(g, p);
      return 1;
    }
    case 2564:
      // Without a current element the datum stays where it is, though the command still counts as
      // handled.
      if (const DesignElement* e = ObjectElement(edit->currentObject, edit->currentElement)) SetDatum(g, e->point);
      return 1;
    case 2565: {
      Point p = g->datums[kBoardDatum];
      const uint8_t snap = g->snapToGridFlag;
      // Snapping is switched on for this one call and then put back, so the datum can be aligned
      // without changing the user's setting.
      g->snapToGridFlag = 1;
      SnapToGrid(&p, false);
      g->snapToGridFlag = snap;
      SetDatum(g, p);
      return 1;
    }
    default:
      break;
  }
  if (id >= 2521 && id <= 2528) {
    SetPlaceGrid(c->kind, LayoutGridOfItem(id));
    return 1;
  }
  if (id >= 2531 && id <= 2538) {
    SetTraceGrid(c->kind, LayoutGridOfItem(id));
    return 1;
  }
  if (id >= 2567 && id <= 2571) {
    DesignViewState* view = ViewState(g);
    // Items 2567 to 2571 give 0 to 4, with 0 for no image.
    const int16_t k = int16_t(id - 2567);
    if (k == view->backgroundImageNumber) return 1;
    // The old image's area is invalidated before the number changes and the new one's after it, so
    // both places are redrawn.
    InvalidateBackgroundImage(g, view->backgroundImageNumber);
    view->backgroundImageNumber = k;
    InvalidateBackgroundImage(g, k);
    return 1;
  }
  return 0;
}

uint8_t DoTextCommand(MenuCommandContext* c) {
  const uint16_t id = c->id;
  const MenuCommandRecord* record = c->record;
  switch (id) {
    case 2401:
    case 2402:
    case 2403:
      // The three items give the face values 0, 1 and 2 in the order of their ids.
      ApplyTextMenuChoice(record, c->kind, int16_t(id == 2401 ? 0 : id == 2402 ? 1 : 2), kFaceMask);
      return 1;
    case 2404:
    case 2405:
      SetTextReading(c->kind, id == 2405);
      return 1;
    case 2410:
      ToggleVectorText(c->kind);
      return 1;
    case 2413: {
      if (!c->copy) return 1;
      const int32_t custom = AskCustomValue(30, 720, c->copy->settings.customTextSize, c->kind);
      c->copy->settings.customTextSize = custom;
      // A size no text can have (a slot never set) is not applied.
      if (custom >= 30 && custom <= 720) ApplyTextMenuChoice(record, c->kind, int16_t(custom), kSizeMask);
      return 1;
    }
    case 8000:
      ApplyTextMenuChoice(record, c->kind, 0, kFontMask);
      return 1;
    default:
      if (id >= 2416 && id <= 2421) {
        // Item 2416 gives the first size, 90, and 2421 the last, 240.
        ApplyTextMenuChoice(record, c->kind, kMenuTextSizes[id - 2416], kSizeMask);
        return 1;
      }
      return 0;
  }
}

// Looks for something to edit in a fixed order: current element, current trace, current text, then
// via. The first one present decides, so a current element hides a current text.
uint8_t DoAttributesCommand(MenuCommandContext* c) {
  if (c->id != 2341) return 0;
  DesignRecord* g = DesignOf(c->kind);
  if (!g) return 0;
  DesignEditState* edit = EditState(g);
  const DesignNetState* nets = NetState(g);
  if (IsValidHandle(edit->currentObject) && edit->currentElement > 0) {
    EditElementAttributes(g, edit);
    return 1;
  }
  if (nets->currentLink > 0) return 0;  // the current trace's Net Data
  if (TextRecord* text = edit->currentText) {
    // The text's node tells its role and with it the longest entry: 17 characters for pin texts
    // and names, 250 for free drawing text. Any other role gives 0, which opens no dialog but
    // still counts as handled.
    const int16_t node = text->stored.pinNode;
    const int16_t limit = node >= 0 || node == kTextRefDes || node == kTextAttribute || node == kTextObjectName ? 17
                          : node == kTextFreeDrawing                                                            ? 250
                                                                                                                : 0;
    if (limit) EditCurrentText(g, limit);
    return 1;
  }
  // A tie that belongs to a pin has no via stack to edit here and is passed over.
  if (nets->currentNet > 0 && edit->currentTieIndex > 0 && edit->currentTieCopy.kind != kTiePin)
    EditViaAttributes(g, edit);
  return 1;
}

void InstallViewCommands() {
  // Ours first, then those already there, then the design windows' rest.
  MenuGroupHandlers(2500).PutInFront("layout menu", LayoutHandler);
  MenuGroupHandlers(2500).PutBehind("layout menu rest", TakenOutsideEditor);
  MenuGroupHandlers(2400).PutInFront("text menu", TextHandler);
  MenuGroupHandlers(2400).PutBehind("text menu rest", TakenOutsideEditor);
}

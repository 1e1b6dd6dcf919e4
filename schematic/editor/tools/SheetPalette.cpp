/*
 * Lays out and draws the two tool panes of a sheet window, the palette and the tool strip, and
 * acts on presses in them. Each pane is a list of cells, an id with a rect, and drawing and hit
 * testing read the same list, so a button reacts where it is drawn. Both handlers share one
 * routine that finds the sheet through the pane's parent window and calls the pane's draw or press
 * function. Symbol editing and showing project sheets go through pointers handed in from
 * elsewhere, which are tested for null before use.
 */
#include "schematic/editor/tools/SheetPalette.h"
#include "schematic/editor/editing/CurrentLibrarySymbol.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/tools/SheetPlaceTool.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "suite/dialogs/CommonDialogs.h"
#include "suite/settings/PreferencesFile.h"

namespace {

// Kept as a pointer, not copied, so what is handed in has to outlive its use here. While it is
// null, a double click on the preview acts like a single one and a double click on the name does
// nothing.
const PaletteSymbolEditing* gSymbolEditing = nullptr;
// While this is null the three sheet entries of the strip only beep.
bool (*gShowProjectSheet)(int32_t sheet, WindowRef window) = nullptr;

}  // namespace

void HandPaletteSymbolEditing(const PaletteSymbolEditing* editing) { gSymbolEditing = editing; }
const PaletteSymbolEditing* PaletteSymbolEditingInUse() { return gSymbolEditing; }
bool PaletteProjectSheetsHanded() { return gShowProjectSheet != nullptr; }
void HandPaletteProjectSheets(bool (*showProjectSheet)(int32_t sheet, WindowRef window)) {
  gShowProjectSheet = showProjectSheet;
}

namespace {

constexpr int16_t kCell = 22;        // a tool button, square
constexpr int16_t kCellInset = 2;    // from the pane's edge
// Four rows of 22 points below the inset of 2 end at 90, which leaves 6 points free above the page
// buttons. A page with more than eight tools would run into them.
constexpr int16_t kPageRowTop = 96;  // the page buttons, below four rows of tools
constexpr int16_t kPageButtonWidth = 9;
constexpr int16_t kStripCell = 24;
constexpr int16_t kStripFirst = 90;  // right of the caption
// The caption is drawn from 3, so cut to this width it ends by 85, short of the first strip cell
// at 90.
constexpr int16_t kCaptionWidth = 82;

// The tools of the two tool pages; the other three hold eight net symbols each.
const int16_t kDrawingPage[] = {kSelectTool, kTextTool, kOvalTool, kRectangleTool, kPlaceSymbolTool};
const int16_t kWiringPage[] = {kWireTool,       kStraightWireTool,  kBusTool,    kBusBreakOutTool,
                               kConnectionTool, kConnectSymbolTool, kNetNameTool};
constexpr int16_t kNetSymbolsPerPage = 8;

SheetRecord* SheetOfPane(WindowRef pane) { return SheetOfWindow(GetWindowParent(pane)); }

// Fills two columns row by row: index 5 is the right cell of the third row, with left 2 + 22 = 24
// and top 2 + 44 = 46.
Rect ToolCellRect(int32_t index) {
  const int16_t left = int16_t(kCellInset + (index % 2) * kCell);
  const int16_t top = int16_t(kCellInset + (index / 2) * kCell);
  return Rect{top, left, int16_t(top + kCell), int16_t(left + kCell)};
}

// Glyphs are drawn in a box inset 5 points at the left and top and 6 at the right and bottom: a
// cell from 2 to 24 gives l 7, r 18 and middle 12. The pen is reset at both ends, so the thick pen
// of the bus glyphs does not reach the next cell.
void Glyph(int16_t id, const Rect& cell) {
  const int16_t l = int16_t(cell.left + 5), t = int16_t(cell.top + 5);
  const int16_t r = int16_t(cell.right - 6), b = int16_t(cell.bottom - 6);
  const int16_t mh = int16_t((l + r) / 2), mv = int16_t((t + b) / 2);
  PenNormal();
  auto line = [](int16_t h1, int16_t v1, int16_t h2, int16_t v2) {
    MoveTo(h1, v1);
    LineTo(h2, v2);
  };
  auto letter = [&](const char* s) {
    TextFont(0);
    TextSize(12);
    Str255 text;
    CToPStr(s, text);
    // Starting half the text's width left of the middle centres the letter.
    MoveTo(int16_t(mh - StringWidth(text) / 2), int16_t(b + 1));
    DrawString(text);
  };
  switch (id) {
    case kSelectTool:  // an arrow
      line(l, t, l, b);
      line(l, t, r, mv);
      line(l, b, mh, mv + 1);
      line(mh, mv + 1, r, b);
      break;
    case kTextTool:
      letter("A");
      break;
    case kOvalTool: {
      Rect o{t, l, b, r};
      FrameOval(&o);
      break;
    }
    case kRectangleTool: {
      Rect o{t, l, b, r};
      FrameRect(&o);
      break;
    }
    case kPlaceSymbolTool: {  // a body with two pins
      Rect o{int16_t(t + 2), int16_t(l + 3), int16_t(b - 2), int16_t(r - 3)};
      FrameRect(&o);
      line(l, mv, int16_t(l + 3), mv);
      line(int16_t(r - 3), mv, r, mv);
      break;
    }
    case kConnectionTool: {  // two wires joined at a dot
      line(l, mv, r, mv);
      line(mh, t, mh, b);
      Rect dot{int16_t(mv - 2), int16_t(mh - 2), int16_t(mv + 3), int16_t(mh + 3)};
      PaintOval(&dot);
      break;
    }
    case kConnectSymbolTool:  // a wire into a flag
      line(l, mv, mh, mv);
      line(mh, int16_t(mv - 4), r, mv);
      line(mh, int16_t(mv + 4), r, mv);
      line(mh, int16_t(mv - 4), mh, int16_t(mv + 4));
      break;
    case kNetNameTool:
      letter("N");
      break;
    case kWireTool:  // a routed wire: two bends
      line(l, b, l, mv);
      line(l, mv, r, mv);
      line(r, mv, r, t);
      break;
    case kStraightWireTool:  // one bend
      line(l, b, l, t);
      line(l, t, r, t);
      break;
    case kBusTool:
      PenSize(2, 2);
      line(l, mv, r, mv);
      break;
    case kBusBreakOutTool:  // a bus with a wire leaving it at 45 degrees
      PenSize(2, 2);
      line(l, t, l, b);
      // Back to the thin pen, so that the wire looks thinner than the bus it leaves.
      PenNormal();
      line(int16_t(l + 2), int16_t(mv - 3), int16_t(l + 6), mv);
      line(int16_t(l + 6), mv, r, mv);
      break;
    default:
      // A net symbol that has an image shows it one point inside the cell's frame. One without an
      // image shows a box with its number, counted from 1 at kFirstNetSymbolTool.
      if (IsNetSymbolTool(id) && GetNetSymbolImage(id)) {
        DrawNetSymbolButton(GetNetSymbolImage(id), Rect{int16_t(cell.top + 1), int16_t(cell.left + 1),
                                                        int16_t(cell.bottom - 1), int16_t(cell.right - 1)});
      } else if (IsNetSymbolTool(id)) {
        Rect flag{t, l, b, r};
        FrameRect(&flag);
        char number[4];
        std::snprintf(number, sizeof number, "%d", id - kFirstNetSymbolTool + 1);
        TextSize(9);
        Str255 text;
        CToPStr(number, text);
        MoveTo(int16_t(mh - StringWidth(text) / 2), int16_t(b - 2));
        DrawString(text);
      }
      break;
  }
  PenNormal();
}

void DrawCell(const PaneCell& cell, bool hilited) {
  Rect r = cell.rect;
  EraseRect(&r);
  PenNormal();
  FrameRect(&r);
  Glyph(cell.id, r);
  if (hilited) {
    // Inverting one point inside leaves the cell's frame as drawn.
    InsetRect(&r, 1, 1);
    InvertRect(&r);
  }
}

Rect ElementListBounds(const SheetElement* first) {
  Rect bounds{};
  // The first element's own bounds start the union instead of the zero rect, so the origin is not
  // counted in. An empty list gives a zero rect.
  for (const SheetElement* e = first; e; e = e->next)
    if (e == first)
      bounds = e->head.bounds;
    else
      UnionRect(&bounds, &e->head.bounds, &bounds);
  return bounds;
}

// The current library symbol in its frame, shrunk to the palette's width as
// its preview list has it (and further, whole, into the room the frame leaves
// it), its name in the name cell.
void DrawPalettePreview(const Rect& preview, const Rect& name) {
  const bool current = gOpenSymbolLibrary.open && gOpenSymbolLibrary.currentOrdinal > 0;
  // The elements belong to this drawing alone: they may be scaled below without touching the
  // symbol, and they are disposed at the end. Without a current symbol the list is null and the
  // frame is drawn empty.
  SheetElement* elements = current ? PreviewSymbolElements(&gPlacementSymbol) : nullptr;
  Rect bounds = ElementListBounds(elements);
  const Rect room = SymbolPreviewRoom(preview, gOpenSymbolLibrary.open);
  // The smallest of the ratios wins, and 1.0 keeps small symbols from being enlarged. A symbol 80
  // by 60 in a room 40 by 50 gives 0.5 and 0.83, so 0.5 is used. The max with 1 avoids dividing by
  // zero for an empty or flat symbol.
  const double fit = std::min({1.0, double(room.right - room.left) / std::max(1, bounds.right - bounds.left),
                               double(room.bottom - room.top) / std::max(1, bounds.bottom - bounds.top)});
  if (fit < 1.0) {
    for (SheetElement* e = elements; e; e = e->next) ScaleSheetElement(e, fit);
    // Measured again because DrawSymbolPreview is given the bounds along with the scaled elements.
    bounds = ElementListBounds(elements);
  }
  DrawSymbolPreview(preview, name, gOpenSymbolLibrary.open ? gOpenSymbolLibrary.name : std::string(),
                    current ? PStrToString(gPlacementSymbol.name) : std::string(), elements, bounds, gLibraryView);
  DisposeSheetElementList(elements);
  // Framed last, so the symbol's drawing cannot cover the border.
  Rect frame = preview;
  FrameRect(&frame);
}

void DrawPalette(SheetRecord* sheet) {
  const SheetToolState& state = ToolStateOf(sheet);
  const std::vector<PaneCell> cells = PalettePageCells(state.palettePage);
  // The name cell is looked up first because the preview draws the name too, and the preview comes
  // earlier in the list.
  Rect nameCell{};
  for (const PaneCell& cell : cells)
    if (cell.id == kSymbolNameEntry) nameCell = cell.rect;
  for (const PaneCell& cell : cells) {
    if (cell.id >= kFirstPageButton && cell.id <= kLastPageButton) {
      Rect r = cell.rect;
      EraseRect(&r);
      FrameRect(&r);
      // The button of the page on show is filled; the others stay as empty frames.
      if (cell.id - kFirstPageButton == state.palettePage) PaintRect(&r);
    } else if (cell.id == kSymbolPreviewEntry) {
      DrawPalettePreview(cell.rect, nameCell);
    } else if (cell.id != kSymbolNameEntry) {
      DrawCell(cell, cell.id == sheet->currentTool);
    }
  }
}

void DrawToolStrip(SheetRecord* sheet) {
  const SheetToolState& state = ToolStateOf(sheet);
  for (const PaneCell& cell : ToolStripCells()) {
    Rect r = cell.rect;
    EraseRect(&r);
    FrameRect(&r);
    const int16_t l = int16_t(r.left + 5), t = int16_t(r.top + 5), rr = int16_t(r.right - 6), b = int16_t(r.bottom - 6);
    const int16_t mh = int16_t((l + rr) / 2), mv = int16_t((t + b) / 2);
    switch (cell.id) {
      case kPreviousSheetEntry:
        MoveTo(rr, t), LineTo(l, mv), LineTo(rr, b);
        break;
      case kNextSheetEntry:
        MoveTo(l, t), LineTo(rr, mv), LineTo(l, b);
        break;
      case kSheetListEntry:
        for (int16_t v = t; v <= b; v = int16_t(v + 4)) MoveTo(l, v), LineTo(rr, v);
        break;
      case kLibraryEntry: {
        Str255 text;
        CToPStr("Libs", text);
        TextFont(0);
        TextSize(12);
        MoveTo(int16_t(r.left + 6), int16_t(r.bottom - 7));
        DrawString(text);
        break;
      }
      case kGridLockEntry:
        for (int16_t v = t; v <= b; v = int16_t(v + 4))
          for (int16_t h = l; h <= rr; h = int16_t(h + 4)) MoveTo(h, v), LineTo(h, v);
        break;
      case kMagnifierEntry: {
        Rect lens{t, l, int16_t(b - 3), int16_t(rr - 3)};
        FrameOval(&lens);
        MoveTo(int16_t(rr - 4), int16_t(b - 4)), LineTo(rr, b);
        break;
      }
      case kRotateLeftEntry:
      case kRotateRightEntry: {
        Rect arc{t, l, b, rr};
        FrameOval(&arc);
        // The two rotate glyphs differ only in the side of the circle that carries the arrow tip.
        const int16_t tip = cell.id == kRotateLeftEntry ? l : rr;
        MoveTo(tip, mv), LineTo(int16_t(tip - 2), int16_t(mv - 3));
        MoveTo(tip, mv), LineTo(int16_t(tip + 2), int16_t(mv - 3));
        break;
      }
      case kMirrorHorizontalEntry:
        MoveTo(mh, t), LineTo(mh, b);
        MoveTo(l, mv), LineTo(int16_t(mh - 2), t), LineTo(int16_t(mh - 2), b), LineTo(l, mv);
        MoveTo(rr, mv), LineTo(int16_t(mh + 2), t), LineTo(int16_t(mh + 2), b), LineTo(rr, mv);
        break;
      case kMirrorVerticalEntry:
        MoveTo(l, mv), LineTo(rr, mv);
        MoveTo(mh, t), LineTo(l, int16_t(mv - 2)), LineTo(rr, int16_t(mv - 2)), LineTo(mh, t);
        MoveTo(mh, b), LineTo(l, int16_t(mv + 2)), LineTo(rr, int16_t(mv + 2)), LineTo(mh, b);
        break;
      default: {  // line widths 1 to 4
        const int16_t width = int16_t(cell.id - kFirstLineWidthEntry + 1);
        PenSize(width, width);
        MoveTo(l, mv), LineTo(rr, mv);
        PenNormal();
        break;
      }
    }
    // Grid lock and line width are read from the sheet's stored settings, the magnifier from its
    // tool state. The width test uses the same id arithmetic as the press, so width 1 lights the
    // first of the width entries.
    const bool on = (cell.id == kGridLockEntry && sheet->stored.gridLock) ||
                    (cell.id == kMagnifierEntry && state.magnifier) ||
                    (cell.id >= kFirstLineWidthEntry && cell.id <= kLastLineWidthEntry &&
                     cell.id - kFirstLineWidthEntry + 1 == sheet->stored.lineWidth);
    if (on) {
      InsetRect(&r, 1, 1);
      InvertRect(&r);
    }
  }
  const bool inProject = sheet->projectSheetNumber > 0;
  Str255 caption;
  // A sheet outside a project is captioned as sheet 1 of 1.
  std::string text = SheetCaption(inProject ? sheet->projectSheetNumber : 1, inProject ? ProjectSheetCount() : 1);
  CToPStr(text.c_str(), caption);
  TextFont(0);
  // Font and size are set before measuring, so the width measured is the width drawn. Byte 0 of a
  // Pascal string is its length, so lowering it drops one character at a time from the end.
  TextSize(12);
  while (caption[0] > 0 && StringWidth(caption) > kCaptionWidth) --caption[0];
  MoveTo(3, 28);
  DrawString(caption);
}

constexpr int32_t kBreakOutSequenceDialogId = 1027;
constexpr int32_t kMaxSequenceNumber = 9999;
constexpr size_t kMaxSequencePrefix = 16;

int16_t BreakOutSequenceProc(DialogRef dialog, const DialogMessage* message) {
  // Points at the sheet's own record, which is written only when the dialog ends with item 1. Any
  // other ending keeps the prefix, first and last numbers as they were.
  auto* sequence = static_cast<SheetRecord::BusMemberSequence*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      SetDialogItemText(dialog, 3, PStrToString(sequence->prefix));
      SetDialogItemNumber(dialog, 4, sequence->first);
      SetDialogItemNumber(dialog, 5, sequence->last);
      SelectDialogItemText(dialog, 3, 0, 32767);
      // Item 1 is enabled only while there is a prefix, here at the start and again after each
      // edit of item 3.
      EnableDialogItem(dialog, 1, sequence->prefix[0] > 0);
      return 0;
    case kDialogItemHit:
      if (message->item == 3) {
        std::string text = GetDialogItemText(dialog, 3);
        // A longer text is cut and put back into the item. The test below reads the item again, so
        // it judges the cut text, and a prefix of blanks alone counts as empty.
        if (text.size() > kMaxSequencePrefix) SetDialogItemText(dialog, 3, text.substr(0, kMaxSequencePrefix));
        EnableDialogItem(dialog, 1, !TrimBlanks(GetDialogItemText(dialog, 3)).empty());
        return 1;
      }
      if (message->item == 4 || message->item == 5) {
        GetDialogItemNumberInRange(dialog, message->item, 0, kMaxSequenceNumber, false);
        return 1;
      }
      return 0;
    case kDialogEnd:
      if (message->item == 1) {
        // Blanks are trimmed before the cut, so leading ones do not use up the 16 characters.
        std::string prefix = UpperAscii(TrimBlanks(GetDialogItemText(dialog, 3)).substr(0, kMaxSequencePrefix));
        StringToPStr(prefix, sequence->prefix);
        // Setting next to the first number starts the sequence; PressPalette had set it to -1
        // before opening the dialog.
        sequence->first = sequence->next = std::clamp(GetDialogItemNumber(dialog, 4), 0, kMaxSequenceNumber);
        sequence->last = std::clamp(GetDialogItemNumber(dialog, 5), 0, kMaxSequenceNumber);
        // A last number below the first counts down: 7 to 0 gives step -1. Equal numbers give 1.
        sequence->step = sequence->last < sequence->first ? -1 : 1;
      }
      return 0;
    default:
      return 0;
  }
}

// The name the net-name tool hangs on nets and whether its bridges end in
// arrows, asked in Signal Information; Cancel keeps what was remembered.
void AskNetNameToolLabel() {
  ItemNameRecord record;
  record.name = PStrToString(gLabelName);
  record.showCancel = true;
  record.showArrows = true;
  record.useArrows = gBridgeArrow;
  if (!RunItemNameDialog(record)) return;
  // The name is cut to the schematic limit before it is stored as a Pascal string.
  StringToPStr(record.name.substr(0, kMaxSchematicNameLength), gLabelName);
  gBridgeArrow = record.useArrows;
}

// The cells with a meaning of their own are dealt with first and return early; what is left is a
// tool or a page button. A press outside the cells gives -1.
void PressPalette(WindowRef pane, SheetRecord* sheet, const WindowMessage* message) {
  SheetToolState& state = ToolStateOf(sheet);
  const int16_t id = CellAt(PalettePageCells(state.palettePage), message->where);
  if (message->kind == kDoubleClickMessage && id == kBusBreakOutTool) {
    // The names the next break-out wires take; opening it ends any sequence running.
    sheet->busMemberSequence.next = -1;
    RunModalDialog(kBreakOutSequenceDialogId, kCommonDialogFlags, BreakOutSequenceProc, &sheet->busMemberSequence);
    return;
  }
  const bool tool = IsSheetTool(id);
  // A click on the preview switches the library view on; a double click
  // edits the current library symbol.
  if (id == kSymbolPreviewEntry) {
    if (message->kind == kDoubleClickMessage && gSymbolEditing)
      gSymbolEditing->editCurrentSymbol();
    else
      SetLibraryView(true);
    return;
  }
  // A double click on the symbol's name renames it.
  if (id == kSymbolNameEntry) {
    if (message->kind == kDoubleClickMessage && gSymbolEditing) gSymbolEditing->renameSymbol();
    return;
  }
  // Only the net symbol tool already in use opens its editor on a double click. In other cases the
  // press goes on below and chooses the tool.
  if (IsNetSymbolWireTool(id) && id == sheet->currentTool && message->kind == kDoubleClickMessage && gSymbolEditing) {
    gSymbolEditing->editNetSymbol(id);
    return;
  }
  // Only an id that names a tool, or a page button, is acted on.
  if (!tool && !(id >= kFirstPageButton && id <= kLastPageButton)) return;
  // Alt takes the net-name tool up again with the name it has.
  if (id == kNetNameTool && !(gLabelName[0] && message->optionDown)) AskNetNameToolLabel();
  // Shift makes a tool the one its page remembers.
  if (tool && message->shiftDown && id != kNetNameTool && gSchematicPrefs) {
    // Stored under the page now on show, so this comes before SetSheetTool, which also takes the
    // page buttons.
    gSchematicPrefs->paletteTools[state.palettePage] = id;
    MarkPreferencesDirty(kPrefsRecordBit);
  }
  SetSheetTool(sheet, id);
  // The repaint moves the hilite to the new tool or shows the cells of the new page.
  InvalWindowPane(pane, kMainPane);
}

// The previous or next sheet of the project in this window, or the sheet
// chosen in the sheet list brought forward in its own; a beep at either end
// of the project or outside one.
void PressSheetEntry(SheetRecord* sheet, int16_t id) {
  const int32_t n = sheet->projectSheetNumber;
  if (n <= 0 || !gShowProjectSheet) {
    MessageBeep(0);
    return;
  }
  WindowRef window = static_cast<WindowRef>(sheet->window);
  // Stays 0 when there is no neighbour, as for the previous entry on sheet 1 or the next entry on
  // the last sheet, and that leads to the beep below.
  int32_t shown = 0;
  if (id == kPreviousSheetEntry && n >= 2) {
    shown = n - 1;
  } else if (id == kNextSheetEntry && n < ProjectSheetCount()) {
    shown = n + 1;
  } else if (id == kSheetListEntry) {
    std::vector<ProjectSheetRow> rows;
    // Project sheets are counted from 1, and the number is used directly as the index into
    // gProject.sheets.
    for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
      rows.push_back(ProjectSheetRow{int16_t(s), gProject.sheets[size_t(s)].name});
    const int16_t chosen = ChooseProjectSheetDialog(int16_t(n), rows);
    // A result of 0 or less shows nothing. No window is passed here, unlike the previous and next
    // entries, which pass this sheet's window.
    if (chosen > 0) gShowProjectSheet(chosen, nullptr);
    return;
  }
  if (shown == 0) {
    MessageBeep(0);
    return;
  }
  // The row redrawn is that of the sheet this window is leaving.
  InvalProjectWindowRow(n);
  gShowProjectSheet(shown, window);
}

// The Libs menu (with its folder list) under the entry; the item chosen is
// the Libs menu's command of the sheet window.
void PopUpLibsMenu(WindowRef pane) {
  MenuRef libs = GetMenuHandle(kLibsMenuId);
  if (!libs) return;
  Rect r{};
  for (const PaneCell& cell : ToolStripCells())
    if (cell.id == kLibraryEntry) r = cell.rect;
  // A press does not come with the pane's port set for drawing, and both InvertRect and
  // LocalToGlobal work in the current port.
  SetPortWindowPort(pane);
  Rect lit = r;
  InsetRect(&lit, 1, 1);
  InvertRect(&lit);
  // The menu opens at the entry's lower left corner, converted because the point was in the pane's
  // own coordinates.
  Point where{r.bottom, r.left};
  LocalToGlobal(&where);
  const uint16_t chosen = PopUpMenuSelect(libs, where);
  // Redrawing the pane takes the inverted entry back to normal, whether or not an item was chosen.
  InvalWindowPane(pane, kMainPane);
  // The command goes to the sheet window, the pane's parent; 0 means the menu was closed without a
  // choice.
  if (chosen != 0) SendCommand(GetWindowParent(pane), chosen, 0);
}

// Branches that change a setting shown in the strip fall through to the repaint at the end. The
// others hand the press on and return.
void PressToolStrip(WindowRef pane, SheetRecord* sheet, const WindowMessage* message) {
  const int16_t id = CellAt(ToolStripCells(), message->where);
  SheetToolState& state = ToolStateOf(sheet);
  if (id == kGridLockEntry) {
    sheet->stored.gridLock = sheet->stored.gridLock ? 0 : 1;
  } else if (id == kMagnifierEntry) {
    state.magnifier = !state.magnifier;
    SetSheetToolCursor(sheet);
  } else if (id >= kFirstLineWidthEntry && id <= kLastLineWidthEntry) {
    // The inverse of the arithmetic in DrawToolStrip: the first width entry stores 1.
    sheet->stored.lineWidth = int16_t(id - kFirstLineWidthEntry + 1);
  } else if (id >= kRotateLeftEntry && id <= kMirrorVerticalEntry) {
    // Indexed by the distance from kRotateLeftEntry, so the four ids have to stay consecutive and
    // in the order of this table.
    static constexpr int16_t kCodes[] = {-90, 1, 90, 2};
    TransformPlacementOrSelection(sheet, kCodes[id - kRotateLeftEntry]);
    return;
  } else if (id == kPreviousSheetEntry || id == kNextSheetEntry || id == kSheetListEntry) {
    PressSheetEntry(sheet, id);
    return;
  } else if (id == kLibraryEntry) {
    PopUpLibsMenu(pane);
    return;
  } else {
    return;
  }
  InvalWindowPane(pane, kMainPane);
}

// Both panes draw their cells on an update and act on presses; the rest is the platform's.
uint8_t HandlePane(WindowRef pane, const WindowMessage* message, void (*draw)(SheetRecord*),
                   void (*press)(WindowRef, SheetRecord*, const WindowMessage*)) {
  SheetRecord* sheet = SheetOfPane(pane);
  // Without a sheet behind the pane the message is reported as not handled.
  if (!sheet) return 0;
  switch (message->kind) {
    case kUpdateMessage: {
      Rect area = message->updateRect;
      EraseRect(&area);
      draw(sheet);
      return 1;
    }
    case kMouseDownMessage:
    // Double clicks take the same path as presses. The palette tells them apart by the message
    // kind; the strip does not, so the second click of a fast pair toggles grid lock or the
    // magnifier again.
    case kDoubleClickMessage:
      press(pane, sheet, message);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

std::vector<PaneCell> PalettePageCells(int16_t page) {
  std::vector<PaneCell> cells;
  // The number of cells so far gives the position, so the tools have to be added before the page
  // buttons and the preview.
  auto add = [&](int16_t id) { cells.push_back(PaneCell{id, ToolCellRect(int32_t(cells.size()))}); };
  // A page out of range adds no tools but still gets the page buttons, so another page can be
  // chosen.
  if (page == 0) {
    for (int16_t id : kDrawingPage) add(id);
  } else if (page == 1) {
    for (int16_t id : kWiringPage) add(id);
  } else if (page >= 2 && page < kPalettePages) {
    // Each net symbol page begins eight ids after the one before: page 2 at kFirstNetSymbolTool,
    // page 3 at that plus 8.
    const int16_t first = int16_t(kFirstNetSymbolTool + (page - 2) * kNetSymbolsPerPage);
    for (int16_t i = 0; i < kNetSymbolsPerPage; ++i) add(int16_t(first + i));
  }
  for (int16_t i = 0; i < kPalettePages; ++i) {
    // Buttons stand 9 points apart and are 8 wide: the first covers 2 to 10, the second 11 to 19.
    const int16_t left = int16_t(kCellInset + i * kPageButtonWidth);
    cells.push_back(PaneCell{int16_t(kFirstPageButton + i),
                             Rect{kPageRowTop, left, int16_t(kPageRowTop + 12), int16_t(left + kPageButtonWidth - 1)}});
  }
  // Tall enough for a symbol shrunk to the preview's width in its usual proportions.
  cells.push_back(PaneCell{kSymbolPreviewEntry, Rect{112, kCellInset, 170, 46}});
  cells.push_back(PaneCell{kSymbolNameEntry, Rect{172, kCellInset, 186, 46}});
  return cells;
}

const std::vector<PaneCell>& ToolStripCells() {
  // Built on the first call and kept, since the strip's layout depends on nothing that changes;
  // the palette's cells are made anew for the page asked for.
  static const std::vector<PaneCell> cells = [] {
    std::vector<PaneCell> list;
    int16_t left = kStripFirst;
    auto add = [&](int16_t id, int16_t width) {
      list.push_back(PaneCell{id, Rect{4, left, int16_t(4 + kStripCell), int16_t(left + width)}});
      // Entries follow each other with a gap of 2: the three sheet entries start at 90, 116 and
      // 142, the wider library entry covers 168 to 208, and the next starts at 210.
      left = int16_t(left + width + 2);
    };
    add(kPreviousSheetEntry, kStripCell);
    add(kSheetListEntry, kStripCell);
    add(kNextSheetEntry, kStripCell);
    add(kLibraryEntry, 40);
    add(kGridLockEntry, kStripCell);
    add(kMagnifierEntry, kStripCell);
    // The ids in each of these two runs have to be consecutive, because they are counted through
    // here and turned back into offsets by the press code.
    for (int16_t id = kRotateLeftEntry; id <= kMirrorVerticalEntry; ++id) add(id, kStripCell);
    for (int16_t id = kFirstLineWidthEntry; id <= kLastLineWidthEntry; ++id) add(id, kStripCell);
    return list;
  }();
  return cells;
}

int16_t CellAt(const std::vector<PaneCell>& cells, Point where) {
  // The right and bottom edges do not belong to a cell, so a point on the edge two tool cells
  // share, such as h 24, counts for the right one only. A point in a gap gives -1, which the press
  // functions ignore.
  for (const PaneCell& cell : cells)
    if (where.h >= cell.rect.left && where.h < cell.rect.right && where.v >= cell.rect.top &&
        where.v < cell.rect.bottom)
      return cell.id;
  return -1;
}

std::string SheetCaption(int16_t sheetNumber, int32_t sheetCount) {
  return "Sheet " + std::to_string(sheetNumber) + " of " + std::to_string(sheetCount);
}

uint8_t SheetPaletteHandler(WindowRef pane, const WindowMessage* message) {
  return HandlePane(pane, message, DrawPalette, PressPalette);
}

uint8_t SheetToolStripHandler(WindowRef pane, const WindowMessage* message) {
  return HandlePane(pane, message, DrawToolStrip, PressToolStrip);
}

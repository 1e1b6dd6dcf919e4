// The document windows of the schematic editor: a sheet window shows one
// open sheet (its record's window field points at it, its reference value at
// the record), with the palette column down its left and the tool strip along
// its top. New sheets are named "Untitled <n>"; a window closes with the save
// question ("Unsaved Document"), and refusing it stops a quit.
//
// What the window draws and how it answers clicks is the sheet drawing's and
// the tools' (they install the procedures below): start-up installs the
// drawing of the sheet and its rulers; the palette and the tool strip stay
// blank until the tools install theirs, and the window still opens, closes,
// scrolls and zooms.
//
//   SheetRecord* sheet = NewUntitledSheet();       // File > New
//   OpenSheetDocumentInWindow(&spec);              // File > Open, handed-over files
//   RequestWindowClose(sheet_window);              // the close box: CloseSheetWindow
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Files.h"
#include "platform/core/HookChain.h"
#include "platform/ui/Windows.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "schematic/editor/textwindows/TextWindows.h"

// Window kinds of the editor (the project window's, kProjectWindowKind, and the
// text window's, kTextWindowKind, are their own headers') and the icons the Window
// menu shows with them.
enum : int16_t {
  kSheetWindowKind = 101,
  kSymbolEditorWindowKind = 102,
  kEcoLogWindowKind = 104,
  kSheetPaletteKind = 110,
  kSheetToolStripKind = 111,
};
int16_t WindowKindIconId(int16_t kind);  // 11-14, 0 for none

// The sheet window's layout.
constexpr int16_t kSheetPaletteWidth = 48;
constexpr int16_t kSheetToolStripHeight = 32;
constexpr int16_t kSheetContentInsetLeft = 50;
constexpr int16_t kSheetContentInsetTop = 34;
constexpr int16_t kSheetWindowMinWidth = 114;
constexpr int16_t kSheetWindowMinHeight = 100;
constexpr int16_t kRulerSize = 14;
// The drawing area of every sheet, in points.
constexpr Rect kDrawingArea = {0, 0, 2592, 3312};

// The grid of new sheets: the last one chosen in any window (9 points at start).
extern int16_t gDefaultGrid;

// The panes of a sheet window.
struct SheetWindowPanes {
  WindowRef window;
  WindowRef palette;
  WindowRef toolStrip;
};
// A sheet window titled title ("Untitled" when empty), not yet bound to a
// sheet; false when it cannot be had (nothing is left behind).
bool NewSheetWindow(const std::string& title, SheetWindowPanes* panes);
// Links the sheet and the window both ways and titles the window: the sheet's
// file name without ".SCM", or for an untitled sheet the window's title,
// which the sheet then keeps as its name. With restoreView the rulers follow
// the sheet's stored flag, else the sheet takes the window's.
void BindSheetToWindow(SheetRecord* sheet, const SheetWindowPanes& panes, bool restoreView);
// The sheet of a sheet window, or none.
SheetRecord* SheetOfWindow(WindowRef window);
// The title a sheet shows: its file name without ".SCM", or its window's.
std::string SheetTitle(const SheetRecord* sheet);

// File > New and the start without documents: a new sheet "Untitled <n>" in
// its window, in front. None when memory or the window is short.
SheetRecord* NewUntitledSheet();
// The untitled counter (it only grows during a run).
int32_t UntitledSheetCount();

// Opens the file (or brings its window forward) as OpenSchematicDocument
// does, and gives a sheet that has no window one. The sheet, or none.
SheetRecord* OpenSheetDocumentInWindow(const FSSpec* file);

// Closes a sheet window as its close box does: the save question for a
// modified sheet; Cancel (or a failed save) keeps it and stops a quit. A
// project sheet stays loaded in its project without a window, unasked.
void CloseSheetWindow(WindowRef window);
// The sheet of the frontmost sheet window, or none.
SheetRecord* FindFirstSheetWindow();

// Shows or hides the rulers of a sheet or symbol window (14 pixels each when
// shown); a sheet keeps the flag, a symbol editor's caller keeps its own.
void SetWindowRulers(WindowRef window, bool show);

// The save question, dialog 1042: "Save changes to "<name>" before quitting?"
// while the program quits, "... before closing?" otherwise. Save, Discard or
// Cancel.
SaveChangesAnswer AskSaveChanges(const std::string& name);
// Set while the quit sequence runs (the question then says "quitting").
extern bool gQuittingSchematic;

// The selection hilite of a sheet shown in a window (none otherwise); made
// with the window, disposed when it closes.
struct SelectionHilite;
SelectionHilite* SheetHilite(const SheetRecord* sheet);

// Zooms the window so that the rectangle (document units) fills it: with a
// mouse point the person drags the rectangle from there first (a cancelled
// drag, or one under 9 pixels either way, zooms nothing). The scale fits both
// ways, from 2 % to the custom-scale limit, and the rectangle's centre stays
// where it was. True, with *scale the new scale, when the scale changed.
bool ZoomWindowToRect(WindowRef window, const Point* mouse, Rect rect, int16_t* scale);

// Installs the editor's parts of the sheet documents: the save question (of
// sheets and of the text window), and what new sheets take from the
// preferences.
void InstallSheetWindowHooks();

// What a sheet window's procedure hands on, handed down by the tools above
// this room at start-up (InstallSheetTools): the drawing area's handler and
// the two panes' (none: the platform's handling).
struct SheetWindowHandlers {
  WindowProc content = nullptr;
  WindowProc palette = nullptr;
  WindowProc toolStrip = nullptr;
};
void HandSheetWindowHandlers(const SheetWindowHandlers& handlers);
const SheetWindowHandlers& SheetWindowHandlersInUse();
// A project sheet's window closes and the sheet stays loaded in its project:
// each entry does its part, front first ("editing": what is typed in it
// committed and its selection cleared; "undo": its zoom forgotten).
extern HookChain<void(SheetRecord* sheet)> gProjectSheetWindowClosings;

// The drawing of a sheet window's panes on their update: the background
// erased and the sheet drawn in colour with pin markers in the main pane, the
// rulers in the edge bars and the square where they meet. Other messages are
// left to the platform. The tools' content handler ends with it.
uint8_t DrawSheetWindowPane(WindowRef window, const WindowMessage* message);
// A ruler edge bar or the square where they meet, on its update: erased in
// the background colour, the rulers ticked at the window's grid step.
void DrawWindowRulerPane(WindowRef window, int16_t pane, const Rect& area, int32_t gridStep);

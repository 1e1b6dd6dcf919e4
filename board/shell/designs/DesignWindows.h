// The board editor's design windows: a document window of kind 264 with two
// child panes (the tool palette down the left, the status bar along the top),
// bound to its design record; the slots of untitled windows and their
// "Untitled %d" numbers; the limit of open designs; opening a design file in
// a window of its own; closing a design window with the question to save.
//
// What the window and its panes draw and how they answer the mouse and the
// keys belongs to the editing code, which installs its procedures in the
// hooks below at start-up. Until it does, a design window is an empty
// document window that still closes as a design window must (asking to save
// a changed design, then freeing the design and its slot).
#pragma once

#include <cstdint>
#include <string_view>

#include "board/database/records/DesignRecord.h"
#include "platform/core/Files.h"
#include "platform/ui/Windows.h"

constexpr int16_t kDesignWindowStyle = 55;
constexpr int16_t kDesignWindowIconId = 1129;
constexpr int16_t kFootprintWindowIconId = 1130;
// Room of the panes: the drawing area starts this far from the left and the top.
constexpr int16_t kDesignDrawingInsetLeft = 50;
constexpr int16_t kDesignDrawingInsetTop = 37;
// The edge bars (rulers) when shown.
constexpr int16_t kDesignEdgeBarSize = 14;
// The smallest content of a design window: the status bar along the top shows
// its 32 layer cells whole (they end 609 pixels into the bar, which starts at
// the drawing inset), and the tool palette down the left its 175 pixels of
// tools and a preview cell of 48 below them.
constexpr int16_t kDesignWindowMinWidth = kDesignDrawingInsetLeft + 610;
constexpr int16_t kDesignWindowMinHeight = 1 + 175 + 48;
// Menu bars: no window open, and the design bar for no tool.
constexpr int16_t kNoWindowMenuBar = 16;
constexpr int16_t kDesignMenuBar = 26;
// The most design window slots there can be (the limit is at most this).
constexpr int16_t kMaxDesignWindowSlots = 16;

// The largest board coordinate: the scrollable extent of design windows.
extern int16_t gDesignExtent;
// Untitled design windows by slot (1..gDesignWindowLimit stored from index 0);
// a slot is freed when its window closes.
extern WindowRef gDesignWindows[kMaxDesignWindowSlots];
// Open footprint editors and their limit (the editors come with the
// footprint code; the counts are read by the menus).
extern int16_t gFootprintEditorCount;
extern int16_t gFootprintEditorLimit;

// ---- Hooks of the editing code --------------------------------------------------------
// The procedures a new design window and its panes get. The window's default
// handles only what a design window needs without the editing code: the close
// box (through CloseDesignWindowAsUserAsked) and activation (the window's design
// becomes current); everything else falls to the kit's DefaultWindowProc. The
// panes' defaults are none (the kit's handling).
extern WindowProc gDesignWindowProc;
extern WindowProc gDesignToolPaletteProc;
extern WindowProc gDesignStatusBarProc;
// Closes a design window as the user asked (close box, File > Close, quit):
// true when it is gone, false when the user kept it. The editing code's close
// (the shell's hook) when installed, else the shell's own
// (CloseDesignWindowAsking, BoardShellHooks.h).
bool CloseDesignWindowAsUserAsked(WindowRef window, int16_t flag);
// Installs the editing code's procedures (null keeps the shell's default).
void InstallDesignWindowProcs(WindowProc window, WindowProc toolPalette, WindowProc statusBar);
// The shell's design window procedure (the default of gDesignWindowProc);
// editing procedures may call it for the messages they leave.
uint8_t ShellDesignWindowProc(WindowRef window, const WindowMessage* message);

// ---- Windows ---------------------------------------------------------------------------
struct DesignWindowSet {
  WindowRef window = nullptr;
  WindowRef toolPalette = nullptr;
  WindowRef statusBar = nullptr;
};

// A visible design window titled title ("Untitled" when empty) in the kit's
// default place, 10 pixels shorter, with its drawing area inset for the panes,
// the board's extent, and its tool palette and status bar in front. False,
// with nothing left open and the set cleared, when any part cannot be had.
bool NewDesignWindow(std::string_view title, DesignWindowSet* windows);
// Binds the windows to the record (the window's reference value points back
// to it) and titles the window: a design with a file shows the file's name
// (a trailing ".SCM" taken off), otherwise the design takes its name from the
// title. With place, the window takes the record's stored frame (fitted to
// the screen) and scrolls to its view origin.
void AttachDesignWindow(DesignRecord* design, const DesignWindowSet& windows, bool place);
// A new empty design in a new window titled "Untitled <n>" with the next
// number, its rulers shown, scrolled to (0, 0) and in front.
bool NewUntitledDesign();
// NewUntitledDesign while fewer designs than the limit are open; otherwise
// false, silently.
bool CheckDesignWindowLimit();
// The design creation of the File menu and the readers: untitled takes the
// first free slot (none free: false) and keeps the new window in it; a named
// design gets the name as its window's title. Whether a window was made.
bool OpenDesignInNewWindow(bool untitled, std::string_view name);
// Shows or hides the window's two edge bars (14 pixels, or 0) and records it
// in the design's rulers-shown byte.
void SetWindowBarsVisible(WindowRef window, bool visible);

// The design of a window (or of the design window a pane belongs to); null
// for any other window.
DesignRecord* DesignOfWindow(WindowRef window);
// The design shown in a window whose file is the one given; null when none.
DesignRecord* FindDesignWindowForFile(const FSSpec* spec);
// Opens a design file in a new window, or brings forward the window that
// shows it already. With the limit of designs reached: "Too many windows
// open. Unable to open another." Other failures are told as the design file
// reader's codes are. True when the design is open afterwards.
bool OpenDesignWindow(const FSSpec* spec);
// After a design was read into a new window: the window takes the stored
// frame when it fits (not with Control held), the stored scale and view
// origin, and comes to the front.
void FinishOpenedDesignWindow(DesignRecord* design);

// Forgets a design window that is going away: its slot (when it has one) and
// the zoom state of its design; with no document window left the menu bar of
// no window comes back. Closing code that disposes the design itself calls it.
void ReleaseDesignWindow(WindowRef window);
// Frees the window's slot, disposes its design (which closes the design's
// log) and the window; with no document window left the menu bar of no
// window comes back.
void DisposeDesignWindow(WindowRef window);

// Whether Control is held now.
bool ControlKeyHeld();

// Points the design database's creation and disposal hooks at designs with
// windows (the readers then open designs in windows of their own).
void InstallDesignWindowHooks();

// Invalidates parts of the front design window (kind 264): part 1 the main
// area, 2, 3 and 4 the horizontal bar, the vertical bar and the corner, 0 all
// of them and the panes.
void RefreshWindowControls(int16_t kind, int16_t part);
// The window's look after its settings changed: every part redrawn.
void RefreshWindowAppearance(int16_t kind);

// Picks and shows the menu bar for a tool: mode -1 the plotting bar 56, mode 0
// the design bar (41 and 44 for palette items 1301 and 1305), the footprint
// placement modes by element kind, the trace modes 41. The chosen bar is
// remembered in gMenuBarForTool. While a footprint menu exists (bit 3 of
// gMenuFlags) and a design is open, the new bar gets it back through the
// library code's rebuild hook.
extern int16_t gMenuBarForTool;
extern uint8_t gPadToolBar;
extern uint32_t gMenuFlags;
constexpr uint32_t kFootprintMenuFlag = 8;
void InstallMenuBarForTool(int16_t mode, int16_t elementKind, int16_t paletteItem);

// Windows: the window list with kinds, reference values and front-to-back
// order; each window's procedure, panes, child windows, ports, scale and
// scrolling; invalidation and update messages; the main window's client area.
//
// Everything here is model and runs without a display; the view (platform/qt)
// shows what the model holds and turns a person's actions into the calls of
// Events.h.
//
// Coordinates:
//   - global: pixels of the main window's client area (the area document
//     windows live in); floating windows use the same system;
//   - content: pixels of one window's content area, (0, 0) at its top-left;
//   - local: the coordinates of a pane's port. A document window's content is
//     laid out as: child windows anywhere (their own ports, in pixels); the
//     drawing area, which begins `inset` pixels from the left and the top and
//     leaves room for the scroll bars its style asks for; inside the drawing
//     area the corner box (pane 2) at the top-left, the horizontal edge bar
//     (pane 0) along the top, the vertical edge bar (pane 1) down the left and
//     the main pane (-1) in the rest. The main pane's local coordinates are the
//     window's units: its top-left shows the scroll position, and scale s (per
//     axis) shows s pixels per 100 units. The horizontal bar follows the main
//     pane along x (units, scrolled) and counts pixels down; the vertical bar
//     follows it along y and counts pixels across; the corner counts pixels.
//
// Texts (titles) are Windows-1252 bytes, as stored strings are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"
#include "platform/draw/QuickDraw.h"

struct WindowRecord;
using WindowRef = WindowRecord*;

// ---- Messages -----------------------------------------------------------------
enum : uint8_t {
  kIdleMessage = 0,          // a null event
  kCreatedMessage = 1,       // once, before the window's first update
  kCloseBoxMessage = 2,      // the close box was clicked, or the window is asked to close
  kActivateMessage = 4,      // activating: 1 becoming the front window, 0 losing it
  kFrameChangedMessage = 6,  // the window was moved or resized (read the frame from the window)
  kUpdateMessage = 7,        // updateRect of pane needs drawing; the port is the pane's
  kMouseDownMessage = 8,     // a press of a mouse button at where (pane's local coordinates)
  kDoubleClickMessage = 10,  // a press close in time and place to the previous one
  kKeyMessage = 11,          // a key press or auto-repeat: key
  kScrollBarMessage = 13,    // scrollBar's scrollPart was used (thumb: amount is the position)
  kWheelMessage = 14,        // scroll scrollBar's axis by amount pixels
  kCommandMessage = 15,      // a menu command that the program's command handler left
};

// Panes of a window.
enum : int16_t {
  kMainPane = -1,
  kHorizontalBarPane = 0,  // the edge bar along the top (a ruler)
  kVerticalBarPane = 1,    // the edge bar down the left
  kCornerPane = 2,         // where the two bars meet
};

// Mouse buttons (the message's button word).
enum : uint16_t { kPrimaryButton = 0, kSecondaryButton = 1, kMiddleButton = 2 };

// Scroll bars and their parts.
enum : int16_t { kHorizontalScrollBar = 0, kVerticalScrollBar = 1 };
enum : int16_t {
  kScrollLineUp = 1,    // the arrow towards smaller coordinates
  kScrollLineDown = 2,  // the arrow towards larger coordinates
  kScrollPageUp = 3,
  kScrollPageDown = 4,
  kScrollThumb = 5,  // dragged to amount (the new visible left or top, in units)
};

#pragma pack(push, 2)
// What a window procedure receives. Fields not named by a kind are 0.
struct WindowMessage {
  uint8_t kind;         // one of the kinds above
  uint8_t activating;   // kActivateMessage
  int16_t pane;         // the pane the message is about (mouse, update); kMainPane otherwise
  uint16_t button;      // mouse: kPrimaryButton, kSecondaryButton, kMiddleButton
  uint8_t shiftDown;    // mouse, key, wheel: Shift was held
  uint8_t controlDown;  // Ctrl was held
  uint8_t optionDown;   // Alt was held
  uint8_t clickCount;   // mouse down 1, double click 2
  uint32_t when;        // TickCount() at the event
  Point where;          // mouse, wheel: the point in the pane's local coordinates
  int16_t key;          // kKeyMessage: the key code (Dialogs.h: characters, 301-304 arrows, ...)
  int16_t scrollBar;    // kScrollBarMessage, kWheelMessage: which axis
  int16_t scrollPart;   // kScrollBarMessage
  int32_t amount;       // kScrollBarMessage thumb: position; kWheelMessage: pixels (+ towards larger)
  int32_t command;      // kCommandMessage
  Rect updateRect;      // kUpdateMessage: the area to draw, local coordinates of the pane
};
#pragma pack(pop)
static_assert(sizeof(WindowMessage) == 40);
static_assert(offsetof(WindowMessage, pane) == 2);
static_assert(offsetof(WindowMessage, where) == 14);

// The procedure of a window. Returns nonzero when it handled the message
// completely; 0 lets DefaultWindowProc follow. The current port is the port of
// the message's pane when it is called, and is put back afterwards.
using WindowProc = uint8_t (*)(WindowRef window, const WindowMessage* message);

// The platform's handling of a message that the procedure left: updates erase
// the update area with the port's background; scroll bar and wheel messages
// scroll the main pane; the close box disposes the window; nothing else.
// Returns 1 when it acted. A procedure may call it itself and go on.
uint8_t DefaultWindowProc(WindowRef window, const WindowMessage* message);

// ---- Classes, styles and creation -------------------------------------------------
// Window classes (GetWindowClass).
enum : int16_t {
  kDocumentWindowClass = 8,
  kFloatingWindowClass = 11,  // palettes in front of the documents
  kChildWindowClass = 12,     // a pane window inside another window
  kDialogWindowClass = 13,    // a modeless dialog's window (Dialogs.h), in front of the documents
};
// Kinds with a meaning of their own: the kind word of a modeless dialog
// window, and FindWindowOfKind's selectors (0 any window; 7 document windows
// and modeless dialogs; 8, the document class, document windows). Programs give
// their windows kinds of 100 and up.
enum : int16_t {
  kAnyWindowKind = 0,
  kModelessDialogKind = 1,
  kDocumentsAndDialogsKind = 7,
};

// Style bits of a window (55 = a document window with every part).
enum : uint16_t {
  kWindowCloseBox = 0x0001,
  kWindowGrowBox = 0x0002,  // resizable
  kWindowZoomBox = 0x0004,  // can be maximised
  kWindowHorizontalScrollBar = 0x0010,
  kWindowVerticalScrollBar = 0x0020,
};
constexpr int16_t kScrollBarWidth = 15;  // the room a scroll bar takes in the content

// A document window: bounds is its content rectangle in global coordinates;
// kind the program's kind word; refCon the program's reference value; iconId the icon resource
// shown with its title (0: none). The window goes in front of the other documents and, when
// visible, becomes the front window (the one it replaces is deactivated). nullptr
// when it cannot be had.
WindowRef NewDocumentWindow(const Rect* bounds, std::string_view title, bool visible, int16_t kind, uint16_t style,
                            WindowProc proc, void* refCon, int16_t iconId = 0);
// A floating window (a palette), in front of every document window; it never
// becomes the front window.
WindowRef NewFloatingWindow(const Rect* bounds, std::string_view title, bool visible, int16_t kind, uint16_t style,
                            WindowProc proc, void* refCon);
// A child window (a pane with a procedure of its own) inside parent: bounds in
// the parent's content coordinates (it may reach past the parent's content; what
// lies outside is not shown). It lies above the parent's drawing area, in front
// of its earlier siblings, and is shown with its parent.
WindowRef NewChildWindow(WindowRef parent, const Rect* bounds, int16_t kind, WindowProc proc, void* refCon);
// Disposes the window with its child windows and ports. Safe inside the
// window's own procedure: the record stays readable until the message returns,
// but every call of this layer then treats it as gone.
void DisposeWindow(WindowRef window);
// Whether window names a window that exists (not disposed).
bool IsValidWindow(WindowRef window);

// ---- Properties ---------------------------------------------------------------------
int16_t GetWindowKind(WindowRef window);
int16_t GetWindowClass(WindowRef window);
uint16_t GetWindowStyle(WindowRef window);
int16_t GetWindowIconID(WindowRef window);
void* GetWRefCon(WindowRef window);
void SetWRefCon(WindowRef window, void* refCon);
WindowProc GetWindowProc(WindowRef window);
void SetWindowProc(WindowRef window, WindowProc proc);
void SetWTitle(WindowRef window, std::string_view title);
std::string GetWTitle(WindowRef window);
WindowRef GetWindowParent(WindowRef window);  // nullptr for a top-level window
// Child windows, front first.
std::vector<WindowRef> GetChildWindows(WindowRef window);

// ---- Place, size, visibility, order --------------------------------------------------
// The content rectangle: global coordinates for top-level windows, the parent's
// content coordinates for child windows.
void GetWindowBounds(WindowRef window, Rect* bounds);
// Moves and sizes it (a size below 1 is 1); the procedure gets kFrameChangedMessage
// when anything changed, and the window is redrawn.
void SetWindowBounds(WindowRef window, const Rect* bounds);
// The smallest content size of a top-level window (0: no limit; child windows
// have none). Its bounds never become smaller (a smaller request keeps the
// top-left and reaches the minimum), and a person cannot size it below.
void SetWindowMinimumSize(WindowRef window, int16_t width, int16_t height);
void GetWindowMinimumSize(WindowRef window, int16_t* width, int16_t* height);
void SizeWindow(WindowRef window, int16_t width, int16_t height, bool update);
void ShowWindow(WindowRef window);
void HideWindow(WindowRef window);
bool IsWindowVisible(WindowRef window);
// Brings a top-level window to the front of its layer and makes it the active
// window (shown when hidden); the windows losing and gaining the front get
// kActivateMessage, then the menu titles are adjusted.
void SelectWindow(WindowRef window);
// Moves a window to the front of its layer (a child: of its siblings) without
// activating it.
void BringToFront(WindowRef window);
void SendBehind(WindowRef window, WindowRef behindWindow);  // nullptr: to the back
// The front-most visible document window (floating, dialog and child windows
// are never the front window), nullptr for none; it is the active window.
WindowRef FrontWindow();
// The next top-level window behind window (nullptr: the front-most), shown or not.
WindowRef GetNextWindow(WindowRef window);

// FindWindowOfKind flags.
enum : int16_t { kFindHiddenWindows = 0x0001 };
// Walks the top-level windows from the front, starting after start (nullptr:
// from the front-most), and answers the first whose kind matches: kind 0 any
// window except floating ones and modeless dialogs, 7 a document window or a
// modeless dialog, 8 a document window, any other kind that exact kind word.
// Hidden windows are skipped unless flags say otherwise.
WindowRef FindWindowOfKind(WindowRef start, int16_t kind, int16_t flags);

// ---- Closing -----------------------------------------------------------------------
// Asks the window to close as its close box does: it gets kCloseBoxMessage (the
// default handling disposes it). True when the window is gone afterwards; false
// when it is still there or its procedure said CancelWindowClose.
bool RequestWindowClose(WindowRef window);
// Said by a procedure while it handles a close: the close is refused (a quit
// in progress stops).
void CancelWindowClose();
// Asks every top-level window to close, front to back; stops at the first that
// refuses and answers false. True when every window closed. Modeless dialogs
// are left to the code that made them.
bool CloseAllWindows();

// ---- Files dropped from the desktop --------------------------------------------------------
// The main frame, the program's main window around the document windows, where
// the calls below and a drop's handler name a window.
inline constexpr WindowRef kMainFrameWindow = nullptr;
// Makes a top-level window, or the main frame, a target for files a person
// drags there from the desktop (a file manager), or no longer one. Windows
// take no dropped files unless made targets; a drop on a window that is no
// target is refused, also where a target lies behind it. The files reach the
// application's drop handler (Application.h).
void AcceptDroppedFiles(WindowRef window, bool accept);
bool AcceptsDroppedFiles(WindowRef window);

// ---- Layout of the content --------------------------------------------------------------
// Where the drawing area begins (room for child windows at the left and top).
void SetWindowDrawingInset(WindowRef window, int16_t left, int16_t top);
// The edge bars: the horizontal bar's height and the vertical bar's width in
// pixels (0: no bars; the corner box is width x height).
void SetWindowEdgeBars(WindowRef window, int16_t horizontalHeight, int16_t verticalWidth);
// The area of a pane in content pixels (empty for a pane the window does not have).
void GetWindowPaneRect(WindowRef window, int16_t pane, Rect* rect);
// The scrollable extent of the main pane in its units (the scroll bars reach
// from its left and top to its right and bottom). At first (0, 0) to the
// drawing area's size, which is no scrolling.
void SetWindowExtent(WindowRef window, const Rect* extent);

// ---- Scale and scrolling ------------------------------------------------------------------
// The drawing scale of the main pane: pixels per 100 units along each axis
// (1..1000; 100 is one pixel per unit, the start). The scroll position is kept;
// the window is redrawn.
void SetWindowScale(WindowRef window, int16_t scaleH, int16_t scaleV);
void GetWindowScale(WindowRef window, int16_t* scaleH, int16_t* scaleV);
// The part of the extent the main pane shows now, in its units: the scroll
// position and the pane's size in units (it may reach past the extent when the
// extent is smaller than the pane).
void GetWindowVisibleRect(WindowRef window, Rect* visible);
// Scrolls so that (h, v) is the visible top-left, kept within the extent; the
// panes that move are redrawn. True when the position changed.
bool ScrollWindowTo(WindowRef window, int16_t h, int16_t v);
// A main pane that scrolls by rows the program draws itself (a long list):
// the vertical scroll bar then runs from row 0 to lastTop (32-bit: the top row
// at which the last rows show), a line is a row, a page `page` rows, the thumb
// the row it is dragged to and the wheel a row per 16 pixels. The kit moves no
// drawing: the pane's local coordinates stay its pixels from its top, and the
// program draws row top + n n rows down; a change of the top row redraws the
// main pane. The top row is kept within 0 and lastTop. A lastTop below 0 ends
// the mode (the bar follows the extent again).
void SetWindowRowScrolling(WindowRef window, int32_t lastTop, int32_t page);
// The top row (0 for a window not scrolled by rows).
int32_t GetWindowTopRow(WindowRef window);
// Makes `top` (kept within 0 and lastTop) the top row; true when it changed.
bool SetWindowTopRow(WindowRef window, int32_t top);
// During a drag: when the local point lies outside the visible rectangle,
// scrolls a step (vertically a row, for rows scrolling) towards it and redraws
// what was uncovered at once (the procedure gets its update messages before
// this returns). True when it scrolled.
bool AutoScrollWindow(WindowRef window, Point where);

// ---- Ports and panes -------------------------------------------------------------------------
// The port of the window's current pane (every pane has a port of its own; a
// child window's is its only pane's). nullptr for no window.
GrafPtr GetWindowPort(WindowRef window);
// The window and pane whose port this is; nullptr when it is no window's.
WindowRef GetWindowFromPort(GrafPtr port, int16_t* pane = nullptr);
// Makes the window's port (its current pane's) the current port.
void SetPortWindowPort(WindowRef window);
// The window's current pane: the kit sets it for each message; a program may
// switch (when the window's port is the current port, the new pane's port
// becomes current).
void SetWindowPane(WindowRef window, int16_t pane);
int16_t GetWindowPane(WindowRef window);

// Between the current port's local coordinates and global coordinates (no
// change when the current port is no window's).
void LocalToGlobal(Point* point);
void GlobalToLocal(Point* point);

// ---- Invalidation and updates -------------------------------------------------------------------
// Marks an area of the window's current pane (local coordinates) as needing an
// update; ValidWindowRect takes it back.
void InvalWindowRect(WindowRef window, const Rect* rect);
void ValidWindowRect(WindowRef window, const Rect* rect);
// Marks a whole pane, or with pane 3 every pane and child window of the window.
constexpr int16_t kAllPanes = 3;
void InvalWindowPane(WindowRef window, int16_t pane);
// Whether any pane or child window of the window waits for an update.
bool WindowNeedsUpdate(WindowRef window);
// Sends every pending update message now (and kCreatedMessage first to a
// window that has not had it): each pane that needs it gets {7, pane, the
// bounding rectangle} with its port current and clipped to the area, which is
// emptied before the procedure runs. Hidden windows wait until shown.
void UpdateWindows();
// Ends the drawing of every window port and brings each pane's image up to date
// (every pane's port draws onto its image, a scaled pane's with the pane's scale
// as its coordinate scale, so pixels read back at any scale); the presenter is
// told which windows changed. The kit does this before the display is refreshed.
void FlushWindowDrawing();

// ---- The main window -------------------------------------------------------------------------
// The client area document windows live in: (0, 0) to its size in pixels.
void GetMDIClientRect(Rect* rect);
// The kit's rectangle for a new document window (global), cascading. Content
// rectangles leave room for the window's frame: 26 pixels above (the title
// bar) and 4 at the other sides of the client area.
void GetDefaultDocumentRect(Rect* rect);
// Fits a content rectangle to the client area, leaving that room for the
// frame: moved (and, when larger, cut) to lie inside. False, with the rectangle
// unchanged, when it is empty or when less than 64 by 32 pixels would remain.
bool FitRectToDesktop(Rect* rect);
void SetMainWindowMaximized(bool maximized);
bool IsMainWindowMaximized();

// Events: the kit's event records, the road every event takes (the
// application's message filter, key equivalents, menus, the window's
// procedure), null events, the state of the mouse and the keyboard with the
// mouse tracking calls, cursors and the beep.
//
// Presenters turn what a person does into the "person's side" calls at the end
// of this file; tests and scripts make the same calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

// ---- Event records ---------------------------------------------------------------
enum : uint16_t {
  kNullEvent = 0,
  kMouseDownEvent = 1,
  kMouseUpEvent = 2,
  kKeyDownEvent = 3,
  kKeyUpEvent = 4,
  kAutoKeyEvent = 5,       // a key held down repeats
  kMenuEvent = 10,         // a menu item was chosen: command, menuId, item
  kCloseBoxEvent = 11,     // a window's close box
  kScrollEvent = 12,       // a scroll bar: scrollBar, scrollPart, amount
  kWheelEvent = 13,        // the wheel: scrollBar, amount (pixels)
  kFrameEvent = 14,        // a window was moved or resized by the person
  kActivateEvent = 15,     // the person brought window to the front
  kQuitRequestEvent = 16,  // the main window's close box or the session's end
};

// Modifier bits (as Dialogs.h names them).
enum : uint8_t { kEventShift = 0x01, kEventControl = 0x02, kEventAlt = 0x04 };

struct EventRecord {
  uint16_t what;
  uint16_t button;     // mouse events: kPrimaryButton, ...
  WindowRef window;    // the top-level window the event is for, nullptr for none
  Point where;         // mouse and wheel events: global coordinates
  int16_t key;         // key events: the key code
  uint8_t modifiers;   // kEventShift | kEventControl | kEventAlt
  uint8_t clickCount;  // mouse down: 1, or 2 for a double click
  uint32_t when;       // TickCount()
  int32_t command;     // kMenuEvent
  int16_t menuId;      // kMenuEvent
  int16_t item;        // kMenuEvent
  int16_t scrollBar;   // kScrollEvent, kWheelEvent
  int16_t scrollPart;  // kScrollEvent
  int32_t amount;      // kScrollEvent (thumb position), kWheelEvent (pixels)
};

// The application's message filter (Application.h keeps it in the application
// block): every event passes it first; false swallows the event.
using MessageFilter = bool (*)(const EventRecord* event);

// Runs the event through the kit's road: the filter, then key equivalents,
// then menus or the window's procedure. True when something used it.
bool DispatchEvent(const EventRecord& event);

// A null event: hands one queued document to the application's handlers
// (Application.h), sends kIdleMessage to every shown top-level window, front
// first, and sends the pending updates. Does nothing while the kit is already
// inside a dispatch (a modal dialog or a drag is running).
void RunNullEvent();

// How deep the kit is inside dispatched events (0: between events). Presenters
// deliver no new clicks or keys while it is above 0; they only record the
// state of the mouse and the keys for the calls below.
int32_t KitDispatchDepth();
// How many events (null events, clicks, keys, menu commands, frame changes)
// the kit has finished, back at depth 0; messages a program sends its windows
// between events (a redraw) are not counted. A presenter tells by it a program that goes back
// to its event loop between two passes of a modeless dialog (it is idle)
// from one that keeps passing it inside one event (it waits on the dialog).
int64_t KitEventsFinished();

// ---- The mouse and the keys ---------------------------------------------------------
// Virtual key codes (the Windows numbering that the programs use).
enum : int16_t {
  kVKLeftButton = 0x01,
  kVKRightButton = 0x02,
  kVKMiddleButton = 0x04,
  kVKShift = 0x10,
  kVKControl = 0x11,
  kVKMenu = 0x12,  // Alt
  kVKEscape = 0x1B,
  kVKTab = 0x09,
  // Two keys of input methods that most keyboards lack: Junja (a mode key no
  // keyboard has) and Convert (beside the space bar of Japanese keyboards).
  // IsKeyDown reads both from the space bar as well, which lies where such
  // keys lie on the keyboards that have them.
  kVKJunja = 0x17,
  kVKConvert = 0x1C,
  kVKSpace = 0x20,
};

// Button, StillDown and IsKeyDown let the presenter deliver
// pending input first (mouse moves, releases, held keys; no clicks or keys are
// dispatched meanwhile) and bring the display up to date, then answer from the
// state. The program's idle work (a null event) waits for nobody: there
// IsKeyDown only brings the display up to date and answers from the state as
// the event loop last left it, so that a click or a key that arrives
// meanwhile waits for the event loop, which dispatches it once the idle work
// is done (taken in during the idle work, it would be lost: the model
// dispatches nothing inside another event). Escape is the exception: idle
// work that runs long (the router's continuation) polls it to stop.
// Whether a mouse button is down.
bool Button();
// Whether the button that started the current click is still down.
bool StillDown();
// The mouse in the current port's local coordinates (global when the port is
// no window's), as last delivered (StillDown and the others let it through).
void GetMouse(Point* where);
// A press is a click until the mouse goes the desktop's drag distance
// (Presenter::DragDistance, read at the press) from it along either axis, in
// pixels of the screen, so at every scale of a window alike; from then on the
// press is a drag, also when the mouse comes back. Whether the press of the
// current click has become a drag, by the mouse as delivered so far (the
// release's point included). Tools whose drag moves or reshapes something
// follow the mouse only then: a hand's small drift during a click moves
// nothing.
bool PressLeftClickSquare();
// Whether the key is held (virtual key codes above, letters and digits by
// their upper-case character). Shift, Ctrl and Alt are as the keyboard holds
// them at the moment of the call when the presenter can ask the window system
// (Presenter.h ReadModifierKeys), else as last recorded; every other key as
// its presses and releases were recorded (UserKeyState, UserKeysLetGo).
bool IsKeyDown(int16_t virtualKey);
// For idle work that reads a key once a null event to act once a pass while
// it is held: whether the key is held (as IsKeyDown) or was tapped, and the
// tap is taken, so that it is read once. A tap is a fresh press not yet
// taken, counted in the null event running when it came or in the next one
// begun after it; it is true also when the key was let go again before the
// pass (press and release both arrive between two passes, where IsKeyDown
// never sees the key held). Asking again, or in a later pass, reads the key
// as held or not.
bool TakeKeyHeldOrTapped(int16_t virtualKey);
bool IsEscapeKeyDown();
// The modifier bits held now (read as IsKeyDown reads them; no input is let
// through).
uint8_t GetModifierKeys();

// Drags a gray (XOR) rectangle in the current port from start (local) while the
// button is down; constrain (when given) may change each mouse point. The
// rectangle from start to the last point goes to *rect (normalised); false when
// Escape cancelled the drag.
using DragConstrainProc = void (*)(Point* point, void* userData);
bool DragGrayRect(Point start, Rect* rect, DragConstrainProc constrain = nullptr, void* userData = nullptr);

// ---- Cursors and the beep ----------------------------------------------------------
enum : int16_t {
  kArrowCursor = 0,
  kIBeamCursor = 1,
  kCrossCursor = 2,
  kPlusCursor = 3,
  kWatchCursor = 4,
};
// Makes a cursor current: the ids above, or a cursor resource of the program
// ("cursors/<id>.cursor", docs/resources.md). An id without a resource shows as
// the arrow. The change shows at once, also inside a long loop.
void SetCursorByID(int16_t id);
int16_t GetCursorID();

// A cursor resource: 16 x 16 pixels, each 0 clear, 1 black or 2 white, and
// its hot spot.
struct CursorImage {
  uint8_t pixels[16][16];
  Point hotSpot;
};
// Reads the text of a cursor resource; false (with a message naming the line)
// when it is not a valid cursor.
bool ParseCursorResource(std::string_view text, CursorImage* cursor, std::string* error = nullptr);
bool LoadCursorResource(int16_t id, CursorImage* cursor);

// The system beep.
void MessageBeep(uint32_t type);

// ---- The person's side -------------------------------------------------------------
// Presenters call these for what a person does; each builds an event record and
// dispatches it (DispatchEvent). Window points are content pixels of the
// top-level window; the kit finds the child window or pane under them. They
// return whether the event was used.
bool UserMouseDown(WindowRef window, Point content, uint16_t button, uint8_t modifiers, uint8_t clickCount);
bool UserMouseUp(Point global, uint16_t button);
// The mouse moved (any time, also inside a drag); only the state changes.
void UserMouseMoved(Point global);
// A press the kit does not dispatch itself (one on a modal dialog's item):
// the mouse is at global with the button held, as Button, StillDown and
// GetMouse report it, until UserMouseUp or UserKeyState lets the button go.
void UserMouseHeld(Point global, uint16_t button);
// A key press (autoRepeat for a repeat) while window is in front (nullptr: no window).
bool UserKeyDown(WindowRef window, int16_t key, uint8_t modifiers, bool autoRepeat = false);
// A held key changed (virtual key code); only the state changes.
void UserKeyState(int16_t virtualKey, bool down);
// The modifier keys held are these (kEventShift | kEventControl | kEventAlt),
// learnt other than from a key of theirs (a presenter asked the keyboard);
// only the state changes.
void UserModifierKeys(uint8_t modifiers);
// Every key but Shift, Ctrl, Alt and the mouse buttons is let go: a window
// was activated or a modal window closed, and a key's release may have gone
// where the presenter never hears of it (a window a dialog blocked). Only the
// state changes.
void UserKeysLetGo();
bool UserWheel(WindowRef window, Point content, int16_t scrollBar, int32_t pixels, uint8_t modifiers);
bool UserScrollBar(WindowRef window, int16_t scrollBar, int16_t part, int32_t thumb);
bool UserCloseBox(WindowRef window);
// The person moved or resized a window: its new content rectangle (global).
void UserWindowFrame(WindowRef window, const Rect* content);
// The person brought a window to the front.
void UserActivateWindow(WindowRef window);
// The person dropped files dragged from the desktop (a file manager) on window
// (a top-level window or one of its child windows; kMainFrameWindow: the main
// frame outside every window): their paths, in the order of the drag. The
// drop waits in the document queue: null events hand each file to the
// application's drop handler (Application.h), one at a time. False, with
// nothing queued, when the window takes no dropped files (Windows.h) or no
// path is given.
bool UserDropFiles(WindowRef window, const std::vector<std::string>& paths);
// The main window's close box, or the session ending: the application's quit
// handler runs (Application.h), else the standard quit command 208.
void UserQuitRequest();
// The view's client area changed size (global coordinates are its pixels).
void UserClientAreaSize(int16_t width, int16_t height);
// The main window was maximised or restored by the person.
void UserMainWindowMaximized(bool maximized);
// The person switched to this program (true) or to another one (false).
void UserProgramActive(bool active);
// Whether the person works in this program now: questions it asks of its own
// accord (an automatic backup) wait until then. True until told otherwise.
bool IsProgramActive();

// The recorded state, read without letting input through (for presenters).
bool IsMouseButtonHeld();

/*
 * Keeps one recorded state of the mouse and keyboard and turns calls about what a person did into
 * event records, which DispatchInner passes through the message filter and then routes by kind to
 * a menu or a window. Calls that start an event record their input in gInput first and dispatch
 * only at depth 0; deeper than that, a click or key changes the state and goes no further.
 * Tracking calls such as StillDown pump the presenter, which can call back into the person's side,
 * so a loop inside a handler sees fresh input without a second event starting. When the outermost
 * dispatch ends, disposed windows are released and updates are sent. The rest holds the current
 * cursor and the parser for cursor resources.
 */
#include "platform/ui/Events.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "platform/core/Ticks.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/KitInternal.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Presenter.h"

using namespace kit_internal;

namespace {

// Above 0 while an event is being handled. The person's-side calls test it to decide between
// dispatching and merely recording.
int32_t gDepth = 0;
int64_t gNullPasses = 0;      // null events begun
int64_t gEventsFinished = 0;  // events whose dispatch came back to depth 0

struct InputState {
  bool buttons[3] = {false, false, false};
  // The button StillDown watches; it follows the latest press, also one made during a drag.
  uint16_t clickButton = kPrimaryButton;
  Point global{0, 0};
  // The press of the current click, the drag distance read then, and whether
  // the mouse has gone that far from it since (PressLeftClickSquare).
  Point press{0, 0};
  int16_t dragDistance = 1;
  bool pressLeftSquare = false;
  bool keys[256] = {};
  // Per key, the null event a fresh press is counted in (TakeKeyHeldOrTapped),
  // the next one begun after it; 0 when none is pending.
  int64_t tapPass[256] = {};
};
InputState gInput;
int16_t gCursor = kArrowCursor;

// Replaces all three modifier states at once, so a bit that is missing lets its key go. It stamps
// no tap: only UserKeyState does that.
void SyncModifiers(uint8_t modifiers) {
  gInput.keys[kVKShift] = (modifiers & kEventShift) != 0;
  gInput.keys[kVKControl] = (modifiers & kEventControl) != 0;
  gInput.keys[kVKMenu] = (modifiers & kEventAlt) != 0;
}

// The modifier keys as the keyboard holds them now, when the presenter can
// tell (Presenter.h): a release the view never heard of leaves no key held.
void ReadModifiersFromKeyboard() {
  uint8_t held = 0;
  if (GetPresenter()->ReadModifierKeys(&held)) SyncModifiers(held);
}

// The mouse is at global now: the press becomes a drag once it is far enough.
void MouseAt(Point global) {
  // Either axis alone is enough. With a drag distance of 4 and a press at h 100, h 103 is still a
  // click and h 104 makes it a drag. Nothing here clears the flag again, so moving back leaves it
  // a drag; only PressAt resets it.
  gInput.global = global;
  if (std::abs(global.h - gInput.press.h) >= gInput.dragDistance ||
      std::abs(global.v - gInput.press.v) >= gInput.dragDistance)
    gInput.pressLeftSquare = true;
}

void PressAt(Point global) {
  gInput.global = global;
  gInput.press = global;
  // Never below 1: with a distance of 0 the test in MouseAt would hold at the press point itself,
  // and each click would count as a drag.
  gInput.dragDistance = std::max<int16_t>(1, GetPresenter()->DragDistance());
  gInput.pressLeftSquare = false;
}

bool IsModifierKey(int16_t virtualKey) {
  return virtualKey == kVKShift || virtualKey == kVKControl || virtualKey == kVKMenu;
}

// Set while a null event's idle work runs (RunNullEvent).
bool gInIdleWork = false;

// Input reaches the state, and the display is brought up to date.
void Pump() { GetPresenter()->PumpEvents(); }

// Before the state of a key is read: in the idle work only the display is
// brought up to date, and a person's clicks and keys wait for the event loop
// (Events.h); Escape, which long idle work polls to stop, comes in.
void PumpForKeyState(int16_t virtualKey) {
  if (gInIdleWork && virtualKey != kVKEscape)
    GetPresenter()->PumpEventsHoldingInput();
  else
    Pump();
}

bool IsLetterOrDigit(int16_t key) {
  return (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key >= '0' && key <= '9');
}

// Any click count of 2 or more becomes a double click with count 2, so a third quick click also
// arrives as a double click; 0 and 1 both become 1.
WindowMessage MouseMessage(const EventRecord& e, int16_t pane, Point local) {
  WindowMessage m{};
  m.kind = e.clickCount >= 2 ? kDoubleClickMessage : kMouseDownMessage;
  m.pane = pane;
  m.button = e.button;
  m.shiftDown = (e.modifiers & kEventShift) ? 1 : 0;
  m.controlDown = (e.modifiers & kEventControl) ? 1 : 0;
  m.optionDown = (e.modifiers & kEventAlt) ? 1 : 0;
  m.clickCount = e.clickCount >= 2 ? 2 : 1;
  m.when = e.when;
  m.where = local;
  return m;
}

void SetModifierBytes(WindowMessage& m, uint8_t modifiers) {
  m.shiftDown = (modifiers & kEventShift) ? 1 : 0;
  m.controlDown = (modifiers & kEventControl) ? 1 : 0;
  m.optionDown = (modifiers & kEventAlt) ? 1 : 0;
}

// Turns a global point into one relative to the window's content origin; UserMouseDown and
// UserWheel do the reverse. Point takes v first: with the origin at v 40, h 10, the global point v
// 100, h 50 becomes v 60, h 40.
Point ContentPoint(WindowRef window, Point global) {
  Point origin = GlobalContentOrigin(window);
  return Point{int16_t(global.v - origin.v), int16_t(global.h - origin.h)};
}

// The result says whether the event was used. Kinds without a case, such as kMouseUpEvent, are
// seen by the filter and then end as unused.
bool DispatchInner(const EventRecord& e) {
  if (MessageFilter filter = GetApplicationBlock()->messageFilter)
    if (!filter(&e)) return false;
  switch (e.what) {
    case kMouseDownEvent: {
      WindowRef window = TopLevelOf(e.window);
      if (!IsLive(window)) return false;
      // Only document windows come forward on a click; a window of another class gets the click
      // where it stands in the order.
      if (window->windowClass == kDocumentWindowClass && window != FrontWindow()) {
        SelectWindow(window);
        UpdateWindows();  // the activation comes before the click
        // Selecting and updating can run window procedures, and one of them may have disposed this
        // window, so it is checked again before use.
        if (!IsLive(window)) return false;
      }
      int16_t pane = kMainPane;
      Point local{0, 0};
      // The hit can be a child window. The message then goes to that child, with the pane and the
      // local point that HitWindow filled in.
      WindowRef target = HitWindow(window, ContentPoint(window, e.where), &pane, &local);
      if (!target) return false;
      SendMessage(target, MouseMessage(e, pane, local), true);
      return true;
    }
    case kKeyDownEvent:
    case kAutoKeyEvent: {
      // Only a first press can be a menu key, so holding Ctrl with a letter does not repeat the
      // command. When MenuKey finds no use for it, the key goes on to the window as an ordinary
      // key message.
      if ((e.modifiers & kEventControl) && IsLetterOrDigit(e.key) && e.what == kKeyDownEvent) {
        if (MenuKey(UpperAscii(char(e.key)), e.modifiers)) return true;
      }
      // A key whose window is gone goes to the front window; with no window at all it is unused.
      WindowRef window = IsLive(e.window) ? TopLevelOf(e.window) : FrontWindow();
      if (!window) return false;
      WindowMessage m{};
      m.kind = kKeyMessage;
      m.pane = kMainPane;
      m.key = e.key;
      m.when = e.when;
      SetModifierBytes(m, e.modifiers);
      SendMessage(window, m, true);
      return true;
    }
    case kMenuEvent:
      return ChooseMenuItem(e.menuId, e.item, e.modifiers);
    case kCloseBoxEvent:
      if (!IsLive(e.window)) return false;
      RequestWindowClose(e.window);
      return true;
    case kScrollEvent: {
      WindowRef window = TopLevelOf(e.window);
      if (!IsLive(window)) return false;
      WindowMessage m{};
      m.kind = kScrollBarMessage;
      m.pane = kMainPane;
      m.scrollBar = e.scrollBar;
      m.scrollPart = e.scrollPart;
      m.amount = e.amount;
      m.when = e.when;
      SendMessage(window, m, true);
      return true;
    }
    case kWheelEvent: {
      WindowRef window = TopLevelOf(e.window);
      if (!IsLive(window)) return false;
      WindowMessage m{};
      m.kind = kWheelMessage;
      m.pane = kMainPane;
      m.scrollBar = e.scrollBar;
      m.amount = e.amount;
      m.when = e.when;
      SetModifierBytes(m, e.modifiers);
      int16_t pane = kMainPane;
      Point local{0, 0};
      // The wheel message goes to the top-level window even when the mouse is over a child. Point
      // and pane are filled in only when the hit is that window itself; otherwise the pane stays
      // kMainPane and the point stays as initialised.
      if (HitWindow(window, ContentPoint(window, e.where), &pane, &local) == window) {
        m.where = local;
        m.pane = pane;
      }
      SendMessage(window, m, true);
      return true;
    }
    case kActivateEvent:
      if (!IsLive(e.window)) return false;
      SelectWindow(e.window);
      return true;
    case kQuitRequestEvent:
      HandleQuitRequest();
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---- Dispatch -------------------------------------------------------------------------

namespace kit_internal {
void EnterDispatch() { ++gDepth; }
void LeaveDispatch(bool finishesEvent) {
  // Each EnterDispatch needs one LeaveDispatch. Going from depth 2 to 1 counts nothing; going from
  // 1 to 0 counts one event if finishesEvent is set. The test for a depth above 0 keeps an extra
  // call from making it negative.
  if (gDepth > 0 && --gDepth == 0 && finishesEvent) ++gEventsFinished;
}
}  // namespace kit_internal

int32_t KitDispatchDepth() { return gDepth; }
int64_t KitEventsFinished() { return gEventsFinished; }

bool DispatchEvent(const EventRecord& event) {
  EnterDispatch();
  bool used = DispatchInner(event);
  LeaveDispatch(true);
  // A nested dispatch leaves this work to the outermost one, because handlers further up the stack
  // may still be using a window that was disposed meanwhile.
  if (gDepth == 0) {
    ReleaseDisposedWindows();
    UpdateWindows();
  }
  return used;
}

void RunNullEvent() {
  if (gDepth > 0) return;
  // Raised before the idle work, so that a tap stamped with "the next pass" matches the pass that
  // is now starting.
  ++gNullPasses;
  EventRecord e{};
  e.what = kNullEvent;
  e.when = TickCount();
  e.where = gInput.global;
  EnterDispatch();
  {
    // Scope guard: the flag falls when the block is left, whichever way. Clearing it outright, not
    // restoring an old value, is enough because the depth test above keeps null events from
    // nesting. The filter call lies inside the block too.
    struct IdleWork {
      IdleWork() { gInIdleWork = true; }
      ~IdleWork() { gInIdleWork = false; }
    } idleWork;
    bool pass = true;
    // A filter that answers false holds back the queued document and the idle messages, but
    // disposed windows are still released and updates still sent.
    if (MessageFilter filter = GetApplicationBlock()->messageFilter) pass = filter(&e);
    if (pass) {
      HandleNextDocument();
      IdleWindows();
    }
  }
  LeaveDispatch(true);
  ReleaseDisposedWindows();
  UpdateWindows();
}

// ---- The mouse and the keys -----------------------------------------------------------

bool Button() {
  Pump();
  return gInput.buttons[0] || gInput.buttons[1] || gInput.buttons[2];
}

bool StillDown() {
  Pump();
  // clickButton is read after the pump, since a press taken in by the pump can change it. The
  // limit of 2 keeps the index inside the three buttons.
  return gInput.buttons[std::min<uint16_t>(gInput.clickButton, 2)];
}

bool PressLeftClickSquare() { return gInput.pressLeftSquare; }

void GetMouse(Point* where) {
  if (!where) return;
  // No pump: tracking loops let input through in StillDown just before.
  *where = gInput.global;
  GlobalToLocal(where);
}

bool IsKeyDown(int16_t virtualKey) {
  PumpForKeyState(virtualKey);
  // Done after the pump, so that the keyboard's present state wins over what the pumped input
  // recorded.
  if (IsModifierKey(virtualKey)) ReadModifiersFromKeyboard();
  switch (virtualKey) {
    case kVKLeftButton:
      return gInput.buttons[kPrimaryButton];
    case kVKRightButton:
      return gInput.buttons[kSecondaryButton];
    case kVKMiddleButton:
      return gInput.buttons[kMiddleButton];
    default:
      break;
  }
  // Letters share the slot of their upper case: 'a' (97) is read at 'A' (65). UserKeyState folds
  // the same way, so both sides meet in one slot.
  if (virtualKey >= 'a' && virtualKey <= 'z') virtualKey = int16_t(virtualKey - 'a' + 'A');
  if (virtualKey < 0 || virtualKey > 255) return false;
  if (virtualKey == kVKJunja || virtualKey == kVKConvert) return gInput.keys[virtualKey] || gInput.keys[kVKSpace];
  return gInput.keys[virtualKey];
}

bool TakeKeyHeldOrTapped(int16_t virtualKey) {
  // Comes before the tap is looked at, because the pump inside can record a new press. Mouse
  // button codes never get a tap stamp, so for them only the held state counts.
  const bool held = IsKeyDown(virtualKey);
  if (virtualKey >= 'a' && virtualKey <= 'z') virtualKey = int16_t(virtualKey - 'a' + 'A');
  if (virtualKey < 0 || virtualKey > 255) return held;
  // A press recorded while gNullPasses is 7 is stamped 8. It counts as a tap in pass 7 (8 >= 7)
  // and in pass 8 (8 >= 8), and is stale in pass 9.
  int64_t& pass = gInput.tapPass[virtualKey];
  // A press counted in an earlier pass that nobody asked about is stale.
  const bool tapped = pass != 0 && pass >= gNullPasses;
  // Cleared also when the key is held: otherwise a press already reported as held could be
  // reported again as a tap after its release.
  pass = 0;
  return held || tapped;
}

bool IsEscapeKeyDown() { return IsKeyDown(kVKEscape); }

uint8_t GetModifierKeys() {
  ReadModifiersFromKeyboard();
  uint8_t m = 0;
  if (gInput.keys[kVKShift]) m |= kEventShift;
  if (gInput.keys[kVKControl]) m |= kEventControl;
  if (gInput.keys[kVKMenu]) m |= kEventAlt;
  return m;
}

// Tracks the mouse by drawing the frame in XOR mode: drawing the same frame a second time erases
// it. So each frame shown must be drawn exactly once more, before the next one or at the end.
bool DragGrayRect(Point start, Rect* rect, DragConstrainProc constrain, void* userData) {
  GrafPtr port = GetPort();
  // Orders two corners into top, left, bottom, right, so the drag may go in any direction: v 50, h
  // 80 and v 20, h 100 give 20, 80, 50, 100.
  auto normalised = [&](Point a, Point b) {
    return Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
  };
  // The starting corner is constrained as well, so both corners follow the same rule, such as a
  // grid.
  if (constrain) constrain(&start, userData);
  Point last = start;
  Rect shown{};
  bool isShown = false;
  PenState pen{};
  if (port) {
    GetPenState(&pen);
    PenNormal();
    PenMode(patXor);
    PenPat(&qd.gray);
  }
  // Draws only while the port of the start is still current; otherwise the frame would land in
  // another port.
  auto frame = [&](const Rect& r) {
    if (port && GetPort() == port) FrameRect(&r);
  };
  bool cancelled = false;
  while (StillDown()) {
    // Read straight from the state, because StillDown has just pumped. UserKeyDown records Escape
    // even inside a dispatch, which is how it gets here.
    if (gInput.keys[kVKEscape]) {
      cancelled = true;
      break;
    }
    Point p;
    GetMouse(&p);
    if (constrain) constrain(&p, userData);
    // A mouse at rest causes no redraw, which would flicker. The first round always draws, even
    // when the point equals the start.
    if (p.h == last.h && p.v == last.v && isShown) continue;
    if (isShown) frame(shown);
    shown = normalised(start, p);
    frame(shown);
    isShown = true;
    last = p;
  }
  // The pump that delivered the release can also have moved the mouse, so the point is read once
  // more after the loop.
  if (!cancelled) {  // the rectangle reaches the point of release
    Point p;
    GetMouse(&p);
    if (constrain) constrain(&p, userData);
    last = p;
  }
  if (isShown) frame(shown);
  if (port && GetPort() == port) SetPenState(&pen);
  FlushWindowDrawing();
  // Written after a cancelled drag too, with the last point tracked; callers must look at the
  // result before using it.
  if (rect) *rect = normalised(start, last);
  return !cancelled;
}

// ---- Cursors and the beep -------------------------------------------------------------

void SetCursorByID(int16_t id) {
  if (id == gCursor) return;
  gCursor = id;
  GetPresenter()->CursorChanged(id);
}

int16_t GetCursorID() { return gCursor; }

// Reads line by line: first "cursor <h> <v>", then 16 rows of 16 characters. Blank lines and text
// after '#' are skipped but still counted, so that line numbers in messages match the text.
bool ParseCursorResource(std::string_view text, CursorImage* cursor, std::string* error) {
  auto fail = [&](int line, const std::string& why) {
    if (error) *error = "line " + std::to_string(line) + ": " + why;
    return false;
  };
  if (!cursor) return fail(0, "no cursor to fill");
  // Filled apart from *cursor, so text that fails halfway leaves the caller's cursor as it was.
  CursorImage out{};
  int lineNo = 0;
  int row = -1;  // -1 until the "cursor" line
  size_t pos = 0;
  // Skips a UTF-8 byte order mark, which would otherwise become part of the first line and spoil
  // the "cursor" match.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    // Accepts lines that end in CR LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) {
      if (end == text.size()) break;
      continue;
    }
    line.erase(0, first);
    if (row < 0) {
      int h = 0, v = 0;
      char extra = 0;
      // The last %c catches leftovers: "cursor 3 4" converts 2 values and passes, "cursor 3 4 x"
      // converts 3 and is refused. The text gives h first, while Point takes v first.
      if (std::sscanf(line.c_str(), "cursor %d %d %c", &h, &v, &extra) != 2)
        return fail(lineNo, "expected \"cursor <h> <v>\" (the hot spot)");
      if (h < 0 || h > 15 || v < 0 || v > 15) return fail(lineNo, "the hot spot lies outside 16 x 16");
      out.hotSpot = Point{int16_t(v), int16_t(h)};
      row = 0;
    } else {
      if (row >= 16) return fail(lineNo, "more than 16 rows");
      if (line.size() != 16) return fail(lineNo, "a row has 16 pixels");
      for (int x = 0; x < 16; ++x) {
        char c = line[size_t(x)];
        if (c == '.')
          out.pixels[row][x] = 0;
        else if (c == 'X')
          out.pixels[row][x] = 1;
        else if (c == 'o')
          out.pixels[row][x] = 2;
        else
          return fail(lineNo, std::string("unknown pixel '") + c + "' (use . X o)");
      }
      ++row;
    }
    if (end == text.size()) break;
  }
  if (row < 0) return fail(lineNo, "no \"cursor\" line");
  // A seventeenth row was refused in the loop, so this catches only too few rows.
  if (row != 16) return fail(lineNo, "a cursor has 16 rows");
  *cursor = out;
  return true;
}

// A resource that can't be loaded fails silently; one that loads but doesn't parse is also
// reported on stderr.
bool LoadCursorResource(int16_t id, CursorImage* cursor) {
  std::string text;
  if (!LoadResource("cursors", id, "cursor", text)) return false;
  std::string error;
  if (!ParseCursorResource(text, cursor, &error)) {
    std::fprintf(stderr, "cursors/%d.cursor: %s\n", int(id), error.c_str());
    return false;
  }
  return true;
}

void MessageBeep(uint32_t) { GetPresenter()->Beep(); }

// ---- The person's side ------------------------------------------------------------------

bool UserMouseDown(WindowRef window, Point content, uint16_t button, uint8_t modifiers, uint8_t clickCount) {
  if (!IsLive(window)) return false;
  button = std::min<uint16_t>(button, 2);
  Point origin = GlobalContentOrigin(window);
  const Point global{int16_t(origin.v + content.v), int16_t(origin.h + content.h)};
  // State is recorded before the depth test, so a tracking loop that is pumping sees the button
  // even though no event is sent.
  gInput.buttons[button] = true;
  SyncModifiers(modifiers);
  if (gDepth > 0) {
    // Another button inside a drag: the drag and its press go on.
    MouseAt(global);
    // From here on StillDown answers for this button, so the drag lasts until it is released.
    gInput.clickButton = button;
    return false;
  }
  gInput.clickButton = button;
  // Must come before the dispatch: the handler may ask PressLeftClickSquare or StillDown about
  // this very press.
  PressAt(global);
  EventRecord e{};
  e.what = kMouseDownEvent;
  e.button = button;
  e.window = TopLevelOf(window);
  e.where = gInput.global;
  e.modifiers = modifiers;
  e.clickCount = clickCount;
  e.when = TickCount();
  return DispatchEvent(e);
}

bool UserDropFiles(WindowRef window, const std::vector<std::string>& paths) {
  // kMainFrameWindow stands for the frame, not a window, so it skips the live check and the search
  // for the top level.
  if (window != kMainFrameWindow) {
    if (!IsLive(window)) return false;
    window = TopLevelOf(window);
  }
  if (!AcceptsDroppedFiles(window)) return false;
  return QueueDroppedFiles(window, paths);
}

bool UserMouseUp(Point global, uint16_t button) {
  button = std::min<uint16_t>(button, 2);
  // Moves the mouse before the button is let go, so that the point of release still counts towards
  // the drag distance.
  MouseAt(global);
  gInput.buttons[button] = false;
  if (gDepth > 0) return false;
  EventRecord e{};
  e.what = kMouseUpEvent;
  e.button = button;
  e.where = global;
  e.when = TickCount();
  return DispatchEvent(e);
}

void UserMouseMoved(Point global) { MouseAt(global); }

void UserModifierKeys(uint8_t modifiers) { SyncModifiers(modifiers); }

void UserKeysLetGo() {
  for (int16_t vk = 0; vk < 256; ++vk)
    if (!IsModifierKey(vk)) {
      gInput.keys[vk] = false;
      // A pending tap goes too; otherwise a key pressed before the change of window would act in
      // the next null event. The mouse buttons live in their own array and stay as they are.
      gInput.tapPass[vk] = 0;
    }
}

void UserMouseHeld(Point global, uint16_t button) {
  button = std::min<uint16_t>(button, 2);
  PressAt(global);
  gInput.buttons[button] = true;
  gInput.clickButton = button;
}

bool UserKeyDown(WindowRef window, int16_t key, uint8_t modifiers, bool autoRepeat) {
  SyncModifiers(modifiers);
  // Recorded before the depth test so that Escape can stop a running drag or long idle work. It
  // stays down until UserKeyState or UserKeysLetGo clears it.
  if (key == kEscapeKey) gInput.keys[kVKEscape] = true;
  if (gDepth > 0) return false;
  EventRecord e{};
  e.what = autoRepeat ? kAutoKeyEvent : kKeyDownEvent;
  // A window that is no longer live is recorded as nullptr, so the filter is not handed a stale
  // one.
  e.window = IsLive(window) ? window : nullptr;
  e.key = key;
  e.modifiers = modifiers;
  e.when = TickCount();
  e.where = gInput.global;
  return DispatchEvent(e);
}

void UserKeyState(int16_t virtualKey, bool down) {
  switch (virtualKey) {
    case kVKLeftButton:
      gInput.buttons[kPrimaryButton] = down;
      return;
    case kVKRightButton:
      gInput.buttons[kSecondaryButton] = down;
      return;
    case kVKMiddleButton:
      gInput.buttons[kMiddleButton] = down;
      return;
    default:
      break;
  }
  if (virtualKey >= 'a' && virtualKey <= 'z') virtualKey = int16_t(virtualKey - 'a' + 'A');
  if (virtualKey < 0 || virtualKey > 255) return;
  // A fresh press (not a held key repeating) counts in the next null event
  // (TakeKeyHeldOrTapped also takes it in the one running now).
  if (down && !gInput.keys[virtualKey]) gInput.tapPass[virtualKey] = gNullPasses + 1;
  // Set after the test above, which needs the old state to tell a fresh press from a repeat.
  gInput.keys[virtualKey] = down;
}

bool UserWheel(WindowRef window, Point content, int16_t scrollBar, int32_t pixels, uint8_t modifiers) {
  // Inside a dispatch the wheel movement is dropped: it is neither recorded nor delivered later.
  if (!IsLive(window) || gDepth > 0) return false;
  Point origin = GlobalContentOrigin(window);
  EventRecord e{};
  e.what = kWheelEvent;
  e.window = TopLevelOf(window);
  e.where = Point{int16_t(origin.v + content.v), int16_t(origin.h + content.h)};
  e.scrollBar = scrollBar;
  e.amount = pixels;
  e.modifiers = modifiers;
  e.when = TickCount();
  return DispatchEvent(e);
}

bool UserScrollBar(WindowRef window, int16_t scrollBar, int16_t part, int32_t thumb) {
  if (!IsLive(window) || gDepth > 0) return false;
  EventRecord e{};
  e.what = kScrollEvent;
  e.window = window;
  e.scrollBar = scrollBar;
  e.scrollPart = part;
  e.amount = thumb;
  e.when = TickCount();
  return DispatchEvent(e);
}

bool UserCloseBox(WindowRef window) {
  if (!IsLive(window) || gDepth > 0) return false;
  EventRecord e{};
  e.what = kCloseBoxEvent;
  e.window = window;
  e.when = TickCount();
  return DispatchEvent(e);
}

// Unlike the other window calls this one also works inside a dispatch, since the frame on the
// screen has already changed. The record names the window but does not carry the new rectangle.
void UserWindowFrame(WindowRef window, const Rect* content) {
  if (!IsLive(window) || !content) return;
  EventRecord e{};
  e.what = kFrameEvent;
  e.window = window;
  e.when = TickCount();
  // The frame is the person's: it changes whatever the filter answers; the
  // filter only decides whether the procedure hears of it.
  EnterDispatch();
  bool pass = true;
  if (MessageFilter filter = GetApplicationBlock()->messageFilter) pass = filter(&e);
  LeaveDispatch(true);
  if (pass) {
    SetWindowBounds(window, content);
  } else {
    WindowProc proc = window->proc;
    window->proc = nullptr;  // no message for a swallowed event
    SetWindowBounds(window, content);
    // The procedure is put back only if the window is still live after the change of bounds.
    if (IsLive(window)) window->proc = proc;
  }
  if (gDepth == 0) UpdateWindows();
}

void UserActivateWindow(WindowRef window) {
  // Activating the window already in front sends no event, so the filter doesn't hear of it
  // either.
  if (!IsLive(window) || window == FrontWindow() || gDepth > 0) return;
  EventRecord e{};
  e.what = kActivateEvent;
  e.window = window;
  e.when = TickCount();
  DispatchEvent(e);
}

void UserQuitRequest() {
  // A request that comes during a dispatch is dropped, not kept for later.
  if (gDepth > 0) return;
  EventRecord e{};
  e.what = kQuitRequestEvent;
  e.when = TickCount();
  DispatchEvent(e);
}

void UserClientAreaSize(int16_t width, int16_t height) {
  SetClientArea(width, height);
  ClientAreaChanged();
}

void UserMainWindowMaximized(bool maximized) { SetMainMaximizedState(maximized); }

namespace {
bool gProgramActive = true;
}  // namespace

void UserProgramActive(bool active) { gProgramActive = active; }

bool IsProgramActive() { return gProgramActive; }

// Answers like Button but without the pump, so a presenter that asks is not entered again through
// PumpEvents.
bool IsMouseButtonHeld() { return gInput.buttons[0] || gInput.buttons[1] || gInput.buttons[2]; }

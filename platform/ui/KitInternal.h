// Inside the kit's window and event model (not for programs).
#pragma once

#include <QImage>
#include <QRegion>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"

namespace kit_internal {

constexpr uint32_t kWindowMagic = 0x57494E44;  // "WIND"

struct Pane {
  int16_t number = kMainPane;
  Rect rect{};  // content pixels; empty when the window does not have the pane
  QImage image;
  GrafPort port{};
  bool portOpen = false;
  // The port draws onto the image; a scaled pane's port has the pane's scale.
  int16_t scaleH = 100, scaleV = 100;
  Point origin{0, 0};  // local coordinates of pixel (0, 0)
  QRegion invalid;     // pane pixels waiting for an update
  bool drawn = false;  // the image changed since the view last showed it
  // The geometry the port was last set up for.
  int16_t configuredScaleH = 0, configuredScaleV = 0;
  Point configuredOrigin{0, 0};

  bool Exists() const { return rect.right > rect.left && rect.bottom > rect.top; }
  int32_t Width() const { return rect.right - rect.left; }
  int32_t Height() const { return rect.bottom - rect.top; }
};

}  // namespace kit_internal

struct WindowRecord {
  uint32_t magic = kit_internal::kWindowMagic;
  int16_t kind = 0;
  int16_t windowClass = kDocumentWindowClass;
  uint16_t style = 0;
  int16_t iconId = 0;
  std::string title;
  WindowProc proc = nullptr;
  void* refCon = nullptr;
  Rect bounds{};  // content: global (top-level) or the parent's content coordinates (child)
  bool visible = false;
  bool createdSent = false;
  bool disposed = false;
  WindowRecord* parent = nullptr;
  std::vector<WindowRecord*> children;  // front first
  int16_t insetLeft = 0, insetTop = 0;
  int16_t minWidth = 0, minHeight = 0;  // the smallest content a person can size it to
  int16_t barHeight = 0, barWidth = 0;  // the edge bars (horizontal height, vertical width)
  Rect extent{};
  bool extentSet = false;
  int16_t scaleH = 100, scaleV = 100;
  Point scroll{0, 0};  // visible top-left of the main pane (units)
  // Scrolled by rows (SetWindowRowScrolling): the vertical bar's own 32-bit
  // range; the main pane's drawing does not move.
  bool rowScrolling = false;
  int32_t lastTopRow = 0, rowPage = 1, topRow = 0;
  int16_t currentPane = kMainPane;
  kit_internal::Pane panes[4];  // index pane + 1
  MenuAdjustHook adjustHook = nullptr;
  bool takesDroppedFiles = false;  // AcceptDroppedFiles

  kit_internal::Pane& PaneOf(int16_t pane) { return panes[pane + 1]; }
};

namespace kit_internal {

// A modeless dialog's window (kind kModelessDialogKind, class
// kDialogWindowClass): shown, in front of the documents, never the front
// window; its procedure hands what reaches it to the dialog (Dialogs.cpp).
WindowRef NewDialogWindow(const Rect* bounds, std::string_view title, WindowProc proc, void* refCon);

// Windows: lookups and the layout.
bool IsLive(WindowRef window);
Pane* FindPane(WindowRef window, int16_t pane);
// The top-level window of a window (itself for a top-level one).
WindowRef TopLevelOf(WindowRef window);
// The content origin of a window in global coordinates.
Point GlobalContentOrigin(WindowRef window);
// The window (child or the top-level itself) and pane under a content point of
// a top-level window; the local point there.
WindowRef HitWindow(WindowRef topLevel, Point content, int16_t* pane, Point* local);
// Pane pixels <-> local coordinates.
Point PanePixelToLocal(const Pane& pane, Point pixel);
Point PaneLocalToPixel(const Pane& pane, Point local);
// Sends a message to a window with the port of the message's pane current; the
// previous port is put back. Applies DefaultWindowProc when the procedure answers 0.
uint8_t SendMessage(WindowRef window, WindowMessage message, bool withDefault);
// Frees windows disposed inside messages once no message is running.
void ReleaseDisposedWindows();
// Sends kIdleMessage to every shown top-level window.
void IdleWindows();

// Alerts: while gathering, one-button alerts are kept rather than shown;
// ShowGatheredAlerts shows what was kept as one box (stop icon when one of
// them was a stop alert), DropGatheredAlerts forgets it.
// Only alerts at the modal depth where gathering began are kept.
void GatherAlerts(bool gather);
void ShowGatheredAlerts();
void DropGatheredAlerts();
// Held while a modal dialog or message box runs: alerts inside it are shown
// there, and what was kept before it is shown before it appears.
struct ModalScope {
  ModalScope();
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
};

// Events.
void EnterDispatch();
// Back one level; finishesEvent: the level ends a person's event (a click, a
// key, a null event, a menu command, a frame change), which counts as finished
// when it returns to depth 0. Messages the program sends its windows between
// events (a redraw) are no events.
void LeaveDispatch(bool finishesEvent = false);
// The main window's client area and state as the view reports them.
void ClientAreaChanged();
void SetClientArea(int16_t width, int16_t height);
void SetMainMaximizedState(bool maximized);

// Application: a quit request from the main window or the session.
void HandleQuitRequest();
// Files dropped on a target window (or the main frame) join the document
// queue as one drop; false when there is no path. Files still queued for a
// window that goes are forgotten.
bool QueueDroppedFiles(WindowRef window, const std::vector<std::string>& paths);
void ForgetDroppedFiles(WindowRef window);

}  // namespace kit_internal

/*
 * Keeps the window model: the order of the top-level windows, their children, and for each pane a
 * rectangle, scale, scroll origin, image, port and invalid region. A change to size, scale, bars
 * or scroll runs through Relayout, which hands the panes new geometry; ConfigurePane then fits
 * image and port and marks what must be drawn. Nothing is drawn at that point: UpdateWindows later
 * delivers pending activation, sends update messages from back to front and flushes the finished
 * images to the presenter. Window procedures run inside SendMessage and may dispose windows, so
 * code that goes on after a message tests IsLive again. A disposed record stays in memory until no
 * message is being handled.
 */
#include "platform/ui/Windows.h"

#include <algorithm>
#include <set>

#include "platform/core/Coordinates.h"
#include "platform/draw/QtBridge.h"
#include "platform/ui/KitInternal.h"
#include "platform/ui/Presenter.h"
#include "platform/ui/ViewSupport.h"

using namespace kit_internal;

namespace {

std::vector<WindowRef> gWindows;  // top-level, front to back (floating ones first)
// Holds records from creation until they are freed, children included. A disposed window stays in
// here while it waits in gDisposed, which is why IsLive also tests the disposed flag.
std::set<WindowRef> gLive;
std::vector<WindowRef> gDisposed;  // freed once no message runs
WindowRef gActive = nullptr;       // the window that last got {4, 1}
// Set whenever the order or visibility may have changed the front window. The messages themselves
// wait for DeliverActivation, so several changes in a row lead to one exchange.
bool gActivationPending = false;
// Set by CancelWindowClose from inside a close message and read by RequestWindowClose when that
// message returns.
bool gCloseCancelled = false;
int16_t gClientWidth = 1024, gClientHeight = 700;
bool gMainMaximized = false;
bool gMainFrameTakesFiles = false;  // AcceptDroppedFiles(kMainFrameWindow, ...)
// Counts the document windows created so far; GetDefaultDocumentRect takes it modulo 8 to stagger
// new windows.
int32_t gCascade = 0;

// Scales are percentages and serve as divisors when pixels become units, so the lower limit of 1
// also keeps those divisions away from zero.
constexpr int16_t kMinScale = 1, kMaxScale = 1000;
constexpr int32_t kLinePixels = 16;
// The largest content a window may have, each way (no display is larger; the
// pane images stay within reason).
constexpr int32_t kMaxWindowSide = 8192;
// Room around a window's content for its frame (the title bar above).
constexpr int32_t kFrameTop = 26, kFrameSide = 4;

// Rounds towards minus infinity, where plain division rounds towards zero: FloorDiv(-7, 2) is -4,
// not -3. Scrolled panes give negative distances, and truncation would make the units on both
// sides of the origin share a pixel. The divisor must be positive.
int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
// Rounds up by flooring the negated value: CeilDiv(7, 2) is -FloorDiv(-7, 2), which is 4.
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

Presenter* View() { return GetPresenter(); }

// Takes left, top, right, bottom, while Rect itself stores top, left, bottom, right. An edge pair
// in the wrong order collapses to an empty rectangle at left or top instead of giving a negative
// size.
Rect MakeRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (right < left) right = left;
  if (bottom < top) bottom = top;
  return Rect{Clamp16Symmetric(top), Clamp16Symmetric(left), Clamp16Symmetric(bottom), Clamp16Symmetric(right)};
}

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// At least one pixel each way; a top-level window at most kMaxWindowSide (a
// child window is cut to its parent anyway).
Rect SaneBounds(Rect b, bool child) {
  int32_t width = std::max<int32_t>(1, int32_t(b.right) - b.left);
  int32_t height = std::max<int32_t>(1, int32_t(b.bottom) - b.top);
  if (!child) {
    width = std::min(width, kMaxWindowSide);
    height = std::min(height, kMaxWindowSide);
  }
  return MakeRect(b.left, b.top, int32_t(b.left) + width, int32_t(b.top) + height);
}

// ---- Ports of panes --------------------------------------------------------------

// The local rectangle a pane's pixels cover.
Rect PaneLocalRect(const Pane& pane) {
  // Rounds up so that a last, partly covered unit still belongs to the port: 301 pixels at 200
  // percent cover 151 units, not 150.
  int64_t w = pane.Width(), h = pane.Height();
  return MakeRect(pane.origin.h, pane.origin.v, pane.origin.h + CeilDiv(w * 100, pane.scaleH),
                  pane.origin.v + CeilDiv(h * 100, pane.scaleV));
}

void ClosePanePort(Pane& pane) {
  if (!pane.portOpen) return;
  ClosePort(&pane.port);
  pane.portOpen = false;
}

// Makes the pane's image and port fit its rectangle, scale and origin, keeping
// the port's drawing state. Every pane draws straight onto its image; a
// scaled pane's port carries the pane's scale (SetPortScale), so its drawing
// is turned into pixels by the drawing layer's own rules at that scale.
void ConfigurePane(Pane& pane) {
  // A pane without area keeps no port or image, and loses its pending invalid region too. It
  // starts afresh, wholly invalid, when it gets a size again.
  if (!pane.Exists()) {
    ClosePanePort(pane);
    pane.image = QImage();
    pane.invalid = QRegion();
    return;
  }
  const QSize size(pane.Width(), pane.Height());
  // The port must be open for this shortcut, so a pane whose port could not be opened is tried
  // again at the next layout.
  if (pane.portOpen && pane.image.size() == size && pane.configuredScaleH == pane.scaleH &&
      pane.configuredScaleV == pane.scaleV && pane.configuredOrigin.h == pane.origin.h &&
      pane.configuredOrigin.v == pane.origin.v)
    return;
  pane.configuredScaleH = pane.scaleH;
  pane.configuredScaleV = pane.scaleV;
  pane.configuredOrigin = pane.origin;
  const bool resized = pane.image.size() != size;
  // A new size gets a fresh white image without the old pixels, so the whole pane becomes invalid.
  // The drawn flag makes the next flush report the pane even if its procedure draws nothing.
  if (resized) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    // Has to come before the image is replaced, while the port is still attached to the old one.
    if (pane.portOpen) FlushPort(&pane.port);
    pane.image = std::move(image);
    pane.invalid = QRegion(0, 0, size.width(), size.height());
    pane.drawn = true;
  }
  if (!pane.portOpen)
    pane.portOpen = OpenPortOnImage(&pane.port, &pane.image) == noErr;
  else if (resized)
    AttachPortImage(&pane.port, &pane.image);
  if (!pane.portOpen) return;
  SetPortScale(&pane.port, pane.scaleH, pane.scaleV);
  // The local coordinates of pixel (0, 0) are the pane's origin.
  Rect local = PaneLocalRect(pane);
  pane.port.portRect = local;
  pane.port.portBounds = local;
}

// ---- Layout ------------------------------------------------------------------------

int32_t MainWidth(WindowRef w) { return w->PaneOf(kMainPane).Width(); }
int32_t MainHeight(WindowRef w) { return w->PaneOf(kMainPane).Height(); }

// The content area left for the four panes: the scroll bars are cut off at the right and bottom,
// the insets at the left and top. Large insets give an empty area, not an inverted one. A child
// window has neither and uses its full size.
Rect DrawingArea(WindowRef w) {
  int32_t width = w->bounds.right - w->bounds.left;
  int32_t height = w->bounds.bottom - w->bounds.top;
  if (w->parent) return MakeRect(0, 0, width, height);
  int32_t right = width - ((w->style & kWindowVerticalScrollBar) ? kScrollBarWidth : 0);
  int32_t bottom = height - ((w->style & kWindowHorizontalScrollBar) ? kScrollBarWidth : 0);
  return MakeRect(w->insetLeft, w->insetTop, std::max<int32_t>(right, w->insetLeft),
                  std::max<int32_t>(bottom, w->insetTop));
}

// The scrollable area in units. Until SetWindowExtent is called it is the main pane itself, so at
// 100 percent a pane 640 wide has the extent 0 to 640 and no room to scroll.
Rect Extent(WindowRef w) {
  if (w->extentSet) return w->extent;
  const Pane& main = w->PaneOf(kMainPane);
  return MakeRect(0, 0, CeilDiv(int64_t(main.Width()) * 100, w->scaleH),
                  CeilDiv(int64_t(main.Height()) * 100, w->scaleV));
}

// Counts whole units only, rounding down, so that a unit cut by the pane's edge does not count as
// visible: 301 pixels at 200 percent show 150.
int32_t VisibleWidthUnits(WindowRef w) { return int32_t(FloorDiv(int64_t(MainWidth(w)) * 100, w->scaleH)); }
int32_t VisibleHeightUnits(WindowRef w) { return int32_t(FloorDiv(int64_t(MainHeight(w)) * 100, w->scaleV)); }

// Holds a scroll position so that the view stays within the extent. With an extent of 0 to 1000
// and 400 units visible the limit is 600, and a request for 750 gives 600. When the extent is
// smaller than the view, the limit is its left or top edge, which also keeps the lower bound of
// std::clamp from passing the upper one.
Point ClampScroll(WindowRef w, int32_t h, int32_t v) {
  Rect e = Extent(w);
  int32_t maxH = std::max<int32_t>(e.left, e.right - VisibleWidthUnits(w));
  int32_t maxV = std::max<int32_t>(e.top, e.bottom - VisibleHeightUnits(w));
  // Rows scrolling leaves the pane's drawing where it is.
  if (w->rowScrolling) maxV = e.top;
  return Point{Clamp16Symmetric(std::clamp<int32_t>(v, e.top, maxV)),
               Clamp16Symmetric(std::clamp<int32_t>(h, e.left, maxH))};
}

// Stores a pane's geometry and fits its image and port. ConfigurePane invalidates on a new size
// alone, so a new origin or scale is noted before the fields are overwritten and invalidates the
// pane here. Old pixels are not shifted when scrolling. A pane whose rectangle merely moves within
// the window keeps its picture and is not redrawn.
void SetPaneGeometry(WindowRef w, int16_t number, const Rect& rect, int16_t scaleH, int16_t scaleV, Point origin) {
  Pane& pane = w->PaneOf(number);
  pane.number = number;
  bool moved = pane.origin.h != origin.h || pane.origin.v != origin.v;
  bool rescaled = pane.scaleH != scaleH || pane.scaleV != scaleV;
  pane.rect = rect;
  pane.scaleH = scaleH;
  pane.scaleV = scaleV;
  pane.origin = origin;
  ConfigurePane(pane);
  if ((moved || rescaled) && pane.Exists()) {
    pane.invalid = QRegion(0, 0, pane.Width(), pane.Height());
  }
}

// Works out the panes from bounds, style, insets, bars, scale and scroll. It may be called again
// at no great cost, since panes that did not change keep their images.
void Relayout(WindowRef w) {
  if (w->parent) {
    Rect parentContent = MakeRect(0, 0, w->parent->bounds.right - w->parent->bounds.left,
                                  w->parent->bounds.bottom - w->parent->bounds.top);
    // A child's image covers just the part inside its parent. With the child at -10 and 100 wide,
    // the visible part starts at 10 in the child's own coordinates and is 90 wide. Using that
    // corner as the origin too keeps local coordinates counted from the child's own top-left.
    QRect visible = ToQRect(w->bounds).intersected(ToQRect(parentContent));
    Rect rect{};
    if (!visible.isEmpty())
      rect =
          MakeRect(visible.left() - w->bounds.left, visible.top() - w->bounds.top,
                   visible.left() - w->bounds.left + visible.width(), visible.top() - w->bounds.top + visible.height());
    SetPaneGeometry(w, kMainPane, rect, 100, 100, Point{rect.top, rect.left});
    for (int16_t p = 0; p <= 2; ++p) SetPaneGeometry(w, p, Rect{}, 100, 100, Point{0, 0});
    return;
  }
  Rect area = DrawingArea(w);
  int32_t bw = w->barWidth, bh = w->barHeight;
  // The edge bars are cut from the drawing area's left and top and may use it up. With an area 20
  // wide and a bar of 30, left stops at 20 and the main pane is empty.
  int32_t left = std::min<int32_t>(area.left + bw, area.right);
  int32_t top = std::min<int32_t>(area.top + bh, area.bottom);
  Rect main = MakeRect(left, top, area.right, area.bottom);
  Rect hbar = bh > 0 ? MakeRect(left, area.top, area.right, top) : Rect{};
  Rect vbar = bw > 0 ? MakeRect(area.left, top, left, area.bottom) : Rect{};
  Rect corner = (bh > 0 && bw > 0) ? MakeRect(area.left, area.top, left, top) : Rect{};
  // The main pane first: the scroll position is clamped against its size.
  SetPaneGeometry(w, kMainPane, main, w->scaleH, w->scaleV, w->scroll);
  // ClampScroll reads the main pane's size, which the call above has just set. If the old position
  // no longer fits, the pane is set a second time with the corrected one before the bars take it
  // over.
  Point scroll = ClampScroll(w, w->scroll.h, w->scroll.v);
  if (scroll.h != w->scroll.h || scroll.v != w->scroll.v) {
    w->scroll = scroll;
    SetPaneGeometry(w, kMainPane, main, w->scaleH, w->scaleV, w->scroll);
  }
  // The horizontal bar shares the main pane's horizontal scroll and scale, and the vertical bar
  // its vertical ones, so that marks in the bars line up with the contents. Across their length
  // both stay at 100 percent and origin 0, and the corner does not scroll at all.
  SetPaneGeometry(w, kHorizontalBarPane, hbar, w->scaleH, 100, Point{0, w->scroll.h});
  SetPaneGeometry(w, kVerticalBarPane, vbar, 100, w->scaleV, Point{w->scroll.v, 0});
  SetPaneGeometry(w, kCornerPane, corner, 100, 100, Point{0, 0});
  // The visible part of a child depends on the size of this window, so the children follow
  // whenever it is laid out.
  for (WindowRef child : w->children) Relayout(child);
}

void Changed() { View()->WindowsChanged(); }

std::vector<WindowRef>::iterator FindInList(WindowRef w) { return std::find(gWindows.begin(), gWindows.end(), w); }

// Floating windows and modeless dialogs stay in front of the documents.
bool InFrontLayer(int16_t windowClass) {
  return windowClass == kFloatingWindowClass || windowClass == kDialogWindowClass;
}

// Where a new window of a class goes: documents after the front layer.
size_t FrontOfLayer(int16_t windowClass) {
  // Windows of the front layer go to the very front. Others go behind the unbroken run of
  // front-layer windows at the head of the list, so the result is an index to insert at, possibly
  // the end.
  if (InFrontLayer(windowClass)) return 0;
  size_t i = 0;
  while (i < gWindows.size() && InFrontLayer(gWindows[i]->windowClass)) ++i;
  return i;
}

void MarkActivationPending() { gActivationPending = true; }

// Brings the activation messages in line with the window order: the window that was active is told
// first, then the new front one. UpdateWindows calls this, so functions that reorder windows send
// no activation themselves.
void DeliverActivation() {
  // Procedures may change the order while they handle activation: repeat until
  // the active window is the front one (a few rounds at most).
  for (int round = 0; round < 8 && gActivationPending; ++round) {
    gActivationPending = false;
    WindowRef front = FrontWindow();
    if (front == gActive) break;
    WindowRef old = gActive;
    // Recorded before either message goes out, so that a procedure that reorders windows is
    // compared with the new state afterwards.
    gActive = front;
    if (old && IsLive(old)) {
      WindowMessage m{};
      m.kind = kActivateMessage;
      m.activating = 0;
      m.pane = kMainPane;
      SendMessage(old, m, true);
    }
    if (front && IsLive(front)) {
      WindowMessage m{};
      m.kind = kActivateMessage;
      m.activating = 1;
      m.pane = kMainPane;
      SendMessage(front, m, true);
    }
    AdjustMenuBar(true);
    Changed();
    // A procedure brought another window forward, so another round follows. If the rounds run out
    // the flag stays set, and the next UpdateWindows goes on from there.
    if (gActive != FrontWindow()) gActivationPending = true;
  }
}

// Fills in a record and registers it in gLive, but puts it into no window list and opens no ports.
// The caller adds it to gWindows or to its parent and then calls Relayout. Returns nullptr without
// bounds or memory. Titles are cut to 255 bytes.
WindowRef NewWindowRecord(const Rect* bounds, std::string_view title, bool visible, int16_t kind, uint16_t style,
                          WindowProc proc, void* refCon, int16_t windowClass) {
  if (!bounds) return nullptr;
  auto* w = new (std::nothrow) WindowRecord;
  if (!w) return nullptr;
  w->kind = kind;
  w->windowClass = windowClass;
  w->style = style;
  w->title.assign(title.substr(0, 255));
  w->proc = proc;
  w->refCon = refCon;
  w->bounds = SaneBounds(*bounds, windowClass == kChildWindowClass);
  w->visible = visible;
  // Pane numbers start at -1, so the array index is the number plus one.
  for (int i = 0; i < 4; ++i) w->panes[i].number = int16_t(i - 1);
  gLive.insert(w);
  return w;
}

void FreeWindow(WindowRef w) {
  for (auto& pane : w->panes) ClosePanePort(pane);
  delete w;
}

// Sends one update message for the invalid part of a pane. Nothing happens when the pane is up to
// date or has no port.
void UpdatePane(WindowRef w, Pane& pane) {
  if (pane.invalid.isEmpty() || !pane.portOpen) return;
  QRegion region = pane.invalid.intersected(QRect(0, 0, pane.Width(), pane.Height()));
  // Cleared before the message, so that what the procedure invalidates while it draws is kept for
  // the next update instead of being wiped out.
  pane.invalid = QRegion();
  if (region.isEmpty()) return;
  // The area in local coordinates (outward for scaled panes).
  QRegion local;
  // Turns each piece into whole units, rounded outward so that no invalid pixel is missed. At 200
  // percent the pixels 3 and 4 give the units 1 to 3. QRect::right() is the last pixel inside,
  // hence the + 1.
  for (const QRect& r : region) {
    Rect lr = MakeRect(pane.origin.h + FloorDiv(int64_t(r.left()) * 100, pane.scaleH),
                       pane.origin.v + FloorDiv(int64_t(r.top()) * 100, pane.scaleV),
                       pane.origin.h + CeilDiv(int64_t(r.right() + 1) * 100, pane.scaleH),
                       pane.origin.v + CeilDiv(int64_t(r.bottom() + 1) * 100, pane.scaleV));
    local += ToQRect(lr);
  }
  QRect box = local.boundingRect();
  WindowMessage m{};
  m.kind = kUpdateMessage;
  m.pane = pane.number;
  m.when = 0;
  // The message carries just the bounding box, which may be larger than the region. The clip set
  // below holds the drawing to the region itself.
  m.updateRect = MakeRect(box.left(), box.top(), box.left() + box.width(), box.top() + box.height());
  GrafPtr port = &pane.port;
  QRegion savedClip = port->clipRgn ? port->clipRgn->rgn : QRegion();
  if (port->clipRgn) port->clipRgn->rgn = local;
  SendMessage(w, m, true);
  // The procedure may have disposed the window or resized the pane away, so both are tested before
  // the port is touched. A clip that the procedure set for itself during the update is replaced by
  // the earlier one.
  if (IsLive(w) && pane.portOpen && port->clipRgn) port->clipRgn->rgn = savedClip;
}

// Updates a visible window and then its children. A hidden window keeps its invalid regions until
// it is shown.
void UpdateOne(WindowRef w) {
  if (!IsLive(w) || !w->visible) return;
  if (!w->createdSent) {
    // Set before the message goes out, so that an update started by the procedure itself does not
    // announce the window twice. The created message thus comes before the first update message,
    // and not while the window is still hidden.
    w->createdSent = true;
    WindowMessage m{};
    m.kind = kCreatedMessage;
    m.pane = kMainPane;
    SendMessage(w, m, true);
    if (!IsLive(w)) return;
  }
  for (int16_t p : {kMainPane, kHorizontalBarPane, kVerticalBarPane, kCornerPane}) {
    if (!IsLive(w)) return;
    UpdatePane(w, w->PaneOf(p));
  }
  if (!IsLive(w)) return;
  // Children are listed front to back; going backwards draws the front ones last. The copy holds
  // while procedures add, remove or reorder children.
  std::vector<WindowRef> children(w->children.rbegin(), w->children.rend());
  for (WindowRef c : children) UpdateOne(c);
}

// Flushes the ports of a window and its children and tells whether something was drawn. The drawn
// flags add up until ClearDrawn resets them. The loop does not stop at the first hit, because the
// remaining children need flushing too.
bool FlushOne(WindowRef w) {
  bool drawn = false;
  for (auto& pane : w->panes) {
    if (!pane.portOpen) continue;
    FlushPort(&pane.port);
    if (TakePortDirtyRect(&pane.port, nullptr)) pane.drawn = true;
    if (pane.drawn) drawn = true;
  }
  for (WindowRef c : w->children)
    if (FlushOne(c)) drawn = true;
  return drawn;
}

void ClearDrawn(WindowRef w) {
  for (auto& pane : w->panes) pane.drawn = false;
  for (WindowRef c : w->children) ClearDrawn(c);
}

void InvalidateAll(WindowRef w) {
  for (auto& pane : w->panes)
    if (pane.Exists()) pane.invalid = QRegion(0, 0, pane.Width(), pane.Height());
  for (WindowRef c : w->children) InvalidateAll(c);
}

bool NeedsUpdate(WindowRef w) {
  for (auto& pane : w->panes)
    if (!pane.invalid.isEmpty()) return true;
  for (WindowRef c : w->children)
    if (NeedsUpdate(c)) return true;
  return false;
}

void ScrollBy(WindowRef w, int16_t bar, int32_t units) {
  if (bar == kVerticalScrollBar && w->rowScrolling) {
    // Added in 64 bits, because a large step on a large row number would overflow 32 bits.
    // SetWindowTopRow then holds the result to the valid rows.
    SetWindowTopRow(w, int32_t(std::clamp<int64_t>(int64_t(w->topRow) + units, INT32_MIN, INT32_MAX)));
    return;
  }
  if (bar == kHorizontalScrollBar)
    ScrollWindowTo(w, Clamp16Symmetric(int32_t(w->scroll.h) + units), w->scroll.v);
  else
    ScrollWindowTo(w, w->scroll.h, Clamp16Symmetric(int32_t(w->scroll.v) + units));
}

// One line step is 16 pixels on the screen whatever the scale, so 8 units at 200 percent and 32 at
// 50 percent. With row scrolling it is one row.
int32_t LineUnits(WindowRef w, int16_t bar) {
  if (bar == kVerticalScrollBar && w->rowScrolling) return 1;
  int16_t scale = bar == kHorizontalScrollBar ? w->scaleH : w->scaleV;
  return std::max<int32_t>(1, int32_t(kLinePixels * 100 / scale));
}

// A page is the visible size less one line, so that a strip of the old view stays in sight: 400
// units at 100 percent give a step of 384. With row scrolling the page given by the caller is used
// as it is.
int32_t PageUnits(WindowRef w, int16_t bar) {
  if (bar == kVerticalScrollBar && w->rowScrolling) return w->rowPage;
  int32_t visible = bar == kHorizontalScrollBar ? VisibleWidthUnits(w) : VisibleHeightUnits(w);
  return std::max<int32_t>(1, visible - LineUnits(w, bar));
}

}  // namespace

// ---- Internals -----------------------------------------------------------------------

namespace kit_internal {

// Looks the pointer up in gLive before reading through it, so that a handle whose record has been
// freed is compared but not followed.
bool IsLive(WindowRef window) { return window && gLive.count(window) && !window->disposed; }

// Gives nullptr for a pane without area as well as for an unknown number or a dead window, so
// callers need a single test.
Pane* FindPane(WindowRef window, int16_t pane) {
  if (!IsLive(window) || pane < kMainPane || pane > kCornerPane) return nullptr;
  Pane& p = window->PaneOf(pane);
  return p.Exists() ? &p : nullptr;
}

WindowRef TopLevelOf(WindowRef window) {
  while (window && window->parent) window = window->parent;
  return window;
}

// Adds up the bounds along the chain of parents. A child's bounds count from the corner of its
// parent's content, not from a pane, so the parent's scrolling does not enter into it.
Point GlobalContentOrigin(WindowRef window) {
  int32_t h = 0, v = 0;
  for (WindowRef w = window; w; w = w->parent) {
    h += w->bounds.left;
    v += w->bounds.top;
  }
  return Point{Clamp16Symmetric(v), Clamp16Symmetric(h)};
}

// Gives the unit that holds a pixel. At 300 percent with origin 10, pixel 5 lies in unit 11.
Point PanePixelToLocal(const Pane& pane, Point pixel) {
  return Point{Clamp16Symmetric(pane.origin.v + FloorDiv(int64_t(pixel.v) * 100, pane.scaleV)),
               Clamp16Symmetric(pane.origin.h + FloorDiv(int64_t(pixel.h) * 100, pane.scaleH))};
}

// Gives the first pixel of a unit: at 300 percent with origin 10, unit 11 starts at pixel 3. Above
// 100 percent, going from pixel to unit and back therefore lands on the unit's first pixel, not on
// the pixel started from.
Point PaneLocalToPixel(const Pane& pane, Point local) {
  return Point{Clamp16Symmetric(FloorDiv((int64_t(local.v) - pane.origin.v) * pane.scaleV, 100)),
               Clamp16Symmetric(FloorDiv((int64_t(local.h) - pane.origin.h) * pane.scaleH, 100))};
}

// Finds what lies under a point given in the content pixels of top. Children come first, the front
// one before those behind it, since they cover the panes. A point on a scroll bar or in an inset
// hits nothing and gives nullptr.
WindowRef HitWindow(WindowRef top, Point content, int16_t* paneOut, Point* local) {
  if (!IsLive(top)) return nullptr;
  for (WindowRef c : top->children) {
    if (!c->visible) continue;
    const Pane& p = c->PaneOf(kMainPane);
    if (!p.Exists()) continue;
    QRect r(c->bounds.left + p.rect.left, c->bounds.top + p.rect.top, p.Width(), p.Height());
    if (r.contains(content.h, content.v)) {
      if (paneOut) *paneOut = kMainPane;
      // A child has scale 100 and its origin follows its visible part, so subtracting its bounds
      // already gives local coordinates.
      if (local) *local = Point{int16_t(content.v - c->bounds.top), int16_t(content.h - c->bounds.left)};
      return c;
    }
  }
  for (int16_t number : {kMainPane, kHorizontalBarPane, kVerticalBarPane, kCornerPane}) {
    const Pane& p = top->PaneOf(number);
    if (!p.Exists()) continue;
    if (ToQRect(p.rect).contains(content.h, content.v)) {
      if (paneOut) *paneOut = number;
      if (local) *local = PanePixelToLocal(p, Point{int16_t(content.v - p.rect.top), int16_t(content.h - p.rect.left)});
      return top;
    }
  }
  return nullptr;
}

// Runs a window's procedure with the port of the message's pane current, and then the default
// handling if asked for, if the procedure returned 0 and if the window still exists. The message
// is passed by value, so changes by the procedure do not reach the caller.
uint8_t SendMessage(WindowRef window, WindowMessage message, bool withDefault) {
  if (!IsLive(window)) return 0;
  GrafPtr saved = GetPort();
  WindowRef savedOwner = GetWindowFromPort(saved);
  bool savedWasWindowPort = false;
  // Looks through disposed windows as well, which GetWindowFromPort leaves out. It must happen
  // before the procedure runs, because afterwards a freed or closed port could no longer be told
  // from one that belongs to no window.
  for (WindowRef w : gLive) {
    for (auto& pane : w->panes)
      if (saved == &pane.port) savedWasWindowPort = true;
  }
  if (message.pane < kMainPane || message.pane > kCornerPane || !FindPane(window, message.pane))
    message.pane = kMainPane;
  // Stays set after the message. Later calls such as InvalWindowRect and GetWindowPort thus refer
  // to the pane of the last message until SetWindowPane or another message changes it.
  window->currentPane = message.pane;
  Pane& pane = window->PaneOf(message.pane);
  if (pane.portOpen) SetPort(&pane.port);
  EnterDispatch();
  uint8_t result = window->proc ? window->proc(window, &message) : 0;
  if (!result && withDefault && IsLive(window)) result = DefaultWindowProc(window, &message);
  LeaveDispatch();
  // Put the port back, unless it belonged to a window that is gone meanwhile.
  if (!savedWasWindowPort || (savedOwner && IsLive(savedOwner)))
    SetPort(saved);
  else if (GetPort() == saved)
    SetPort(nullptr);
  // Comes last: while the depth is above zero the records stay allocated, and the code above still
  // needs them to decide about the port. In a nested message this does nothing, and the outermost
  // one frees the records.
  ReleaseDisposedWindows();
  return result;
}

void ReleaseDisposedWindows() {
  if (KitDispatchDepth() > 0) return;
  std::vector<WindowRef> disposed;
  // Taken over by a swap, so that gDisposed is already empty while the records are being freed.
  disposed.swap(gDisposed);
  for (WindowRef w : disposed) {
    gLive.erase(w);
    FreeWindow(w);
  }
}

void IdleWindows() {
  // Works on a copy, because an idle procedure may open, close or reorder windows. Children get no
  // idle message from here.
  std::vector<WindowRef> windows = gWindows;
  for (WindowRef w : windows) {
    if (!IsLive(w) || !w->visible) continue;
    WindowMessage m{};
    m.kind = kIdleMessage;
    m.pane = kMainPane;
    SendMessage(w, m, true);
  }
}

void ClientAreaChanged() {
  for (WindowRef w : gWindows) Relayout(w);
  Changed();
}

}  // namespace kit_internal

// ---- Default handling -------------------------------------------------------------------

uint8_t DefaultWindowProc(WindowRef window, const WindowMessage* message) {
  // The handling for messages a procedure did not take. It returns 1 when it did something and 0
  // otherwise; SendMessage calls it, and a procedure may call it directly.
  if (!IsLive(window) || !message) return 0;
  switch (message->kind) {
    case kUpdateMessage: {
      Pane* pane = FindPane(window, message->pane);
      if (!pane || !pane->portOpen) return 0;
      GrafPtr saved = GetPort();
      SetPort(&pane->port);
      Rect r = message->updateRect;
      EraseRect(&r);
      SetPort(saved);
      return 1;
    }
    case kScrollBarMessage: {
      if (window->parent) return 0;
      int16_t bar =
          message->scrollBar == kVerticalScrollBar ? int16_t(kVerticalScrollBar) : int16_t(kHorizontalScrollBar);
      switch (message->scrollPart) {
        case kScrollLineUp:
          ScrollBy(window, bar, -LineUnits(window, bar));
          break;
        case kScrollLineDown:
          ScrollBy(window, bar, LineUnits(window, bar));
          break;
        case kScrollPageUp:
          ScrollBy(window, bar, -PageUnits(window, bar));
          break;
        case kScrollPageDown:
          ScrollBy(window, bar, PageUnits(window, bar));
          break;
        // Here amount is the new position itself, not a distance as with the other parts, and it
        // counts rows when the window scrolls by rows.
        case kScrollThumb:
          if (bar == kVerticalScrollBar && window->rowScrolling)
            SetWindowTopRow(window, message->amount);
          else if (bar == kHorizontalScrollBar)
            ScrollWindowTo(window, Clamp16Symmetric(message->amount), window->scroll.v);
          else
            ScrollWindowTo(window, window->scroll.h, Clamp16Symmetric(message->amount));
          break;
        default:
          return 0;
      }
      return 1;
    }
    case kWheelMessage: {
      if (window->parent) return 0;
      int16_t bar =
          message->scrollBar == kHorizontalScrollBar ? int16_t(kHorizontalScrollBar) : int16_t(kVerticalScrollBar);
      if (bar == kVerticalScrollBar && window->rowScrolling) {
        // The amount is in pixels, 16 to a row, so 40 moves two rows. Smaller movements would be
        // lost in the division and move one row in their direction instead: -5 gives -1.
        int32_t rows = message->amount / kLinePixels;
        if (rows == 0 && message->amount) rows = message->amount > 0 ? 1 : -1;
        ScrollBy(window, bar, rows);
        return 1;
      }
      int16_t scale = bar == kHorizontalScrollBar ? window->scaleH : window->scaleV;
      // Pixels become units, so that the contents move equally far on the screen at different
      // scales: 48 pixels are 24 units at 200 percent.
      ScrollBy(window, bar, int32_t(int64_t(message->amount) * 100 / scale));
      return 1;
    }
    case kCloseBoxMessage:
      DisposeWindow(window);
      return 1;
    default:
      return 0;
  }
}

// ---- Creation ---------------------------------------------------------------------------

WindowRef NewDocumentWindow(const Rect* bounds, std::string_view title, bool visible, int16_t kind, uint16_t style,
                            WindowProc proc, void* refCon, int16_t iconId) {
  // Places the window in front of the other documents but behind the front layer. Its procedure
  // has received nothing when this returns; the created, activate and update messages follow from
  // UpdateWindows.
  WindowRef w = NewWindowRecord(bounds, title, visible, kind, style, proc, refCon, kDocumentWindowClass);
  if (!w) return nullptr;
  w->iconId = iconId;
  gWindows.insert(gWindows.begin() + ptrdiff_t(FrontOfLayer(kDocumentWindowClass)), w);
  ++gCascade;
  Relayout(w);
  MarkActivationPending();
  Changed();
  return w;
}

WindowRef NewFloatingWindow(const Rect* bounds, std::string_view title, bool visible, int16_t kind, uint16_t style,
                            WindowProc proc, void* refCon) {
  WindowRef w = NewWindowRecord(bounds, title, visible, kind, style, proc, refCon, kFloatingWindowClass);
  if (!w) return nullptr;
  // Goes to the very front. No activation is marked, because FrontWindow passes over floating
  // windows and the active window stays the same.
  gWindows.insert(gWindows.begin(), w);
  Relayout(w);
  Changed();
  return w;
}

namespace kit_internal {

WindowRef NewDialogWindow(const Rect* bounds, std::string_view title, WindowProc proc, void* refCon) {
  WindowRef w =
      NewWindowRecord(bounds, title, true, kModelessDialogKind, kWindowCloseBox, proc, refCon, kDialogWindowClass);
  if (!w) return nullptr;
  gWindows.insert(gWindows.begin(), w);
  Relayout(w);
  Changed();
  return w;
}

}  // namespace kit_internal

WindowRef NewChildWindow(WindowRef parent, const Rect* bounds, int16_t kind, WindowProc proc, void* refCon) {
  if (!IsLive(parent)) return nullptr;
  WindowRef w = NewWindowRecord(bounds, "", true, kind, 0, proc, refCon, kChildWindowClass);
  if (!w) return nullptr;
  // Set before Relayout, which decides by the parent whether to lay the window out as a child.
  w->parent = parent;
  parent->children.insert(parent->children.begin(), w);
  Relayout(w);
  Changed();
  return w;
}

// Takes a window and its children out of use at once, while the memory is kept until no message is
// running. A procedure may therefore dispose its own window, after which IsLive is false but the
// record can still be compared and read by the callers above it.
void DisposeWindow(WindowRef window) {
  if (!IsLive(window)) return;
  // A copy is needed, because each child removes itself from the parent's list as it is disposed.
  std::vector<WindowRef> children = window->children;
  for (WindowRef c : children) DisposeWindow(c);
  window->disposed = true;
  if (window->parent) {
    auto& siblings = window->parent->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
  } else {
    auto it = FindInList(window);
    if (it != gWindows.end()) gWindows.erase(it);
  }
  for (auto& pane : window->panes) {
    // Must come before the port is closed, or the current port would be one that is no longer
    // open.
    if (GetPort() == &pane.port) SetPort(nullptr);
    ClosePanePort(pane);
  }
  // Forgetting the window here means that it gets no deactivation message; the next front window
  // is still activated.
  if (gActive == window) gActive = nullptr;
  ForgetDroppedFiles(window);
  gDisposed.push_back(window);
  MarkActivationPending();
  Changed();
  ReleaseDisposedWindows();
}

bool IsValidWindow(WindowRef window) { return IsLive(window); }

// ---- Files dropped from the desktop -------------------------------------------------------

void AcceptDroppedFiles(WindowRef window, bool accept) {
  // Tested before IsLive, because kMainFrameWindow stands for the frame and has no record in
  // gLive. Child windows are ignored.
  if (window == kMainFrameWindow)
    gMainFrameTakesFiles = accept;
  else if (IsLive(window) && !window->parent)
    window->takesDroppedFiles = accept;
}

bool AcceptsDroppedFiles(WindowRef window) {
  if (window == kMainFrameWindow) return gMainFrameTakesFiles;
  return IsLive(window) && !window->parent && window->takesDroppedFiles;
}

// ---- Properties -------------------------------------------------------------------------

int16_t GetWindowKind(WindowRef window) { return IsLive(window) ? window->kind : 0; }
int16_t GetWindowClass(WindowRef window) { return IsLive(window) ? window->windowClass : 0; }
uint16_t GetWindowStyle(WindowRef window) { return IsLive(window) ? window->style : 0; }
int16_t GetWindowIconID(WindowRef window) { return IsLive(window) ? window->iconId : 0; }
void* GetWRefCon(WindowRef window) { return IsLive(window) ? window->refCon : nullptr; }
void SetWRefCon(WindowRef window, void* refCon) {
  if (IsLive(window)) window->refCon = refCon;
}
WindowProc GetWindowProc(WindowRef window) { return IsLive(window) ? window->proc : nullptr; }
void SetWindowProc(WindowRef window, WindowProc proc) {
  if (IsLive(window)) window->proc = proc;
}
void SetWTitle(WindowRef window, std::string_view title) {
  if (!IsLive(window)) return;
  // Cut before the comparison; a title over 255 bytes would otherwise differ from the stored one
  // and cause a notification at each call.
  std::string t(title.substr(0, 255));
  if (t == window->title) return;
  window->title = std::move(t);
  Changed();
}
std::string GetWTitle(WindowRef window) { return IsLive(window) ? window->title : std::string(); }
WindowRef GetWindowParent(WindowRef window) { return IsLive(window) ? window->parent : nullptr; }
std::vector<WindowRef> GetChildWindows(WindowRef window) {
  return IsLive(window) ? window->children : std::vector<WindowRef>();
}

// ---- Place, size, order -------------------------------------------------------------------

void GetWindowBounds(WindowRef window, Rect* bounds) {
  if (!bounds) return;
  *bounds = IsLive(window) ? window->bounds : Rect{};
}

// Moves or resizes a window. The minimum size wins over the requested one, growing to the right
// and down: with a minimum width of 200, bounds from 50 to 150 become 50 to 250. Unchanged bounds
// send no message, which also ends the recursion when a procedure sets the same bounds again.
void SetWindowBounds(WindowRef window, const Rect* bounds) {
  if (!IsLive(window) || !bounds) return;
  Rect b = SaneBounds(*bounds, window->parent != nullptr);
  if (b.right - b.left < window->minWidth) b.right = Clamp16Symmetric(int32_t(b.left) + window->minWidth);
  if (b.bottom - b.top < window->minHeight) b.bottom = Clamp16Symmetric(int32_t(b.top) + window->minHeight);
  if (b.top == window->bounds.top && b.left == window->bounds.left && b.bottom == window->bounds.bottom &&
      b.right == window->bounds.right)
    return;
  bool resized = (b.right - b.left) != (window->bounds.right - window->bounds.left) ||
                 (b.bottom - b.top) != (window->bounds.bottom - window->bounds.top);
  window->bounds = b;
  // Panes are placed relative to the content, so moving a top-level window needs no layout. A
  // child needs one, since a move changes the part its parent lets through.
  if (resized || window->parent) Relayout(window);
  Changed();
  WindowMessage m{};
  m.kind = kFrameChangedMessage;
  m.pane = kMainPane;
  // Sent last, once bounds and panes agree. The procedure may dispose the window here, so callers
  // should test the handle before using it again.
  SendMessage(window, m, true);
}

void SetWindowMinimumSize(WindowRef window, int16_t width, int16_t height) {
  if (!IsLive(window) || window->parent) return;
  window->minWidth = std::max<int16_t>(width, 0);
  window->minHeight = std::max<int16_t>(height, 0);
  Rect b = window->bounds;
  SetWindowBounds(window, &b);  // grows it when it is smaller
  Changed();
}

void GetWindowMinimumSize(WindowRef window, int16_t* width, int16_t* height) {
  const bool live = IsLive(window);
  if (width) *width = live ? window->minWidth : 0;
  if (height) *height = live ? window->minHeight : 0;
}

// Keeps the top-left corner and goes through SetWindowBounds, so the minimum size and the frame
// message apply. The last argument is ignored.
void SizeWindow(WindowRef window, int16_t width, int16_t height, bool) {
  if (!IsLive(window)) return;
  Rect b = window->bounds;
  Rect nb{b.top, b.left, Clamp16Symmetric(int32_t(b.top) + std::max<int16_t>(height, 1)),
          Clamp16Symmetric(int32_t(b.left) + std::max<int16_t>(width, 1))};
  SetWindowBounds(window, &nb);
}

void ShowWindow(WindowRef window) {
  if (!IsLive(window) || window->visible) return;
  window->visible = true;
  MarkActivationPending();
  Changed();
}

void HideWindow(WindowRef window) {
  if (!IsLive(window) || !window->visible) return;
  window->visible = false;
  MarkActivationPending();
  Changed();
}

bool IsWindowVisible(WindowRef window) { return IsLive(window) && window->visible; }

// Raises a window within its own layer, and a child among its siblings. A hidden window stays
// hidden.
void BringToFront(WindowRef window) {
  if (!IsLive(window)) return;
  if (window->parent) {
    auto& s = window->parent->children;
    s.erase(std::remove(s.begin(), s.end(), window), s.end());
    s.insert(s.begin(), window);
  } else {
    auto it = FindInList(window);
    if (it == gWindows.end()) return;
    // Removed first, so that FrontOfLayer counts the positions of the list the window is put back
    // into.
    gWindows.erase(it);
    gWindows.insert(gWindows.begin() + ptrdiff_t(FrontOfLayer(window->windowClass)), window);
    MarkActivationPending();
  }
  Changed();
}

void SelectWindow(WindowRef window) {
  if (!IsLive(window)) return;
  if (window->parent) {
    BringToFront(window);
    return;
  }
  // Unlike BringToFront, selecting also shows a hidden top-level window. BringToFront marks the
  // activation.
  if (!window->visible) window->visible = true;
  BringToFront(window);
}

void SendBehind(WindowRef window, WindowRef behindWindow) {
  if (!IsLive(window) || window->parent) return;
  auto it = FindInList(window);
  if (it == gWindows.end()) return;
  gWindows.erase(it);
  if (IsLive(behindWindow) && !behindWindow->parent) {
    // Looked up after the erase, which makes earlier iterators into the list invalid.
    auto b = FindInList(behindWindow);
    gWindows.insert(b + 1, window);
  } else {
    // Without a live top-level window to go behind, the window goes to the very back.
    gWindows.push_back(window);
  }
  MarkActivationPending();
  Changed();
}

// The front visible window outside the front layer. Floating windows and dialogs are passed over,
// so DeliverActivation does not make them the active window.
WindowRef FrontWindow() {
  for (WindowRef w : gWindows)
    if (w->visible && !InFrontLayer(w->windowClass)) return w;
  return nullptr;
}

// Steps through the top-level windows, hidden ones included; nullptr starts at the front. A child
// or an unknown handle gives nullptr, just as the end of the list does.
WindowRef GetNextWindow(WindowRef window) {
  if (!window) return gWindows.empty() ? nullptr : gWindows.front();
  auto it = FindInList(window);
  if (it == gWindows.end() || ++it == gWindows.end()) return nullptr;
  return *it;
}

// Searches behind start, not including it, so passing the last result finds the next match. The
// three named constants select groups of windows, and any other number is compared with the
// window's own kind.
WindowRef FindWindowOfKind(WindowRef start, int16_t kind, int16_t flags) {
  size_t i = 0;
  if (start) {
    auto it = FindInList(start);
    if (it == gWindows.end()) return nullptr;
    i = size_t(it - gWindows.begin()) + 1;
  }
  for (; i < gWindows.size(); ++i) {
    WindowRef w = gWindows[i];
    if (!w->visible && !(flags & kFindHiddenWindows)) continue;
    bool match = false;
    switch (kind) {
      case kAnyWindowKind:
        match = !InFrontLayer(w->windowClass);
        break;
      case kDocumentsAndDialogsKind:
        match = w->windowClass == kDocumentWindowClass || w->kind == kModelessDialogKind;
        break;
      case kDocumentWindowClass:
        match = w->windowClass == kDocumentWindowClass;
        break;
      default:
        match = w->kind == kind;
        break;
    }
    if (match) return w;
  }
  return nullptr;
}

// ---- Closing -----------------------------------------------------------------------------

bool RequestWindowClose(WindowRef window) {
  if (!IsLive(window)) return true;
  // Saved and put back, so that a close requested from inside another close message does not alter
  // the outer answer.
  bool savedCancel = gCloseCancelled;
  gCloseCancelled = false;
  WindowMessage m{};
  m.kind = kCloseBoxMessage;
  m.pane = kMainPane;
  SendMessage(window, m, true);
  bool refused = gCloseCancelled || IsLive(window);
  gCloseCancelled = savedCancel;
  return !refused;
}

void CancelWindowClose() { gCloseCancelled = true; }

bool CloseAllWindows() {
  std::vector<WindowRef> windows = gWindows;
  for (WindowRef w : windows) {
    // Windows may vanish while others are being closed, so each entry of the copy is tested first.
    // Dialogs are left open. The first refusal ends the loop, and windows closed before it stay
    // closed.
    if (!IsLive(w) || w->windowClass == kDialogWindowClass) continue;
    if (!RequestWindowClose(w)) return false;
  }
  return true;
}

// ---- Layout ---------------------------------------------------------------------------------

void SetWindowDrawingInset(WindowRef window, int16_t left, int16_t top) {
  if (!IsLive(window) || window->parent) return;
  window->insetLeft = std::max<int16_t>(left, 0);
  window->insetTop = std::max<int16_t>(top, 0);
  Relayout(window);
  // Relayout leaves a pane valid when it just moved at the same size, so everything is invalidated
  // explicitly.
  InvalidateAll(window);
  Changed();
}

void SetWindowEdgeBars(WindowRef window, int16_t horizontalHeight, int16_t verticalWidth) {
  if (!IsLive(window) || window->parent) return;
  horizontalHeight = std::max<int16_t>(horizontalHeight, 0);
  verticalWidth = std::max<int16_t>(verticalWidth, 0);
  if (window->barHeight == horizontalHeight && window->barWidth == verticalWidth) return;
  window->barHeight = horizontalHeight;
  window->barWidth = verticalWidth;
  Relayout(window);
  InvalidateAll(window);
  Changed();
}

void GetWindowPaneRect(WindowRef window, int16_t pane, Rect* rect) {
  if (!rect) return;
  Pane* p = FindPane(window, pane);
  *rect = p ? p->rect : Rect{};
}

void SetWindowExtent(WindowRef window, const Rect* extent) {
  if (!IsLive(window) || !extent || window->parent) return;
  window->extent = *extent;
  // Edges in the wrong order become an empty extent at left or top, so that the scroll limits stay
  // ordered.
  if (window->extent.right < window->extent.left) window->extent.right = window->extent.left;
  if (window->extent.bottom < window->extent.top) window->extent.bottom = window->extent.top;
  window->extentSet = true;
  Point s = ClampScroll(window, window->scroll.h, window->scroll.v);
  if (s.h != window->scroll.h || s.v != window->scroll.v) {
    window->scroll = s;
    // The extent affects the panes through the scroll position alone, so a layout is needed just
    // when the clamping moved it.
    Relayout(window);
  }
  Changed();
}

// ---- Scale and scrolling ----------------------------------------------------------------------

void SetWindowScale(WindowRef window, int16_t scaleH, int16_t scaleV) {
  if (!IsLive(window) || window->parent) return;
  scaleH = std::clamp<int16_t>(scaleH, kMinScale, kMaxScale);
  scaleV = std::clamp<int16_t>(scaleV, kMinScale, kMaxScale);
  if (scaleH == window->scaleH && scaleV == window->scaleV) return;
  window->scaleH = scaleH;
  window->scaleV = scaleV;
  // A smaller scale shows more units and so lowers the scroll limit. With an extent of 1000 and a
  // pane of 400 pixels the limit is 600 at 100 percent but 200 at 50 percent, and a position of
  // 600 is pulled back to 200.
  Relayout(window);
  Point s = ClampScroll(window, window->scroll.h, window->scroll.v);
  if (s.h != window->scroll.h || s.v != window->scroll.v) {
    window->scroll = s;
    Relayout(window);
  }
  InvalidateAll(window);
  Changed();
}

void GetWindowScale(WindowRef window, int16_t* scaleH, int16_t* scaleV) {
  if (scaleH) *scaleH = IsLive(window) ? window->scaleH : 100;
  if (scaleV) *scaleV = IsLive(window) ? window->scaleV : 100;
}

void GetWindowVisibleRect(WindowRef window, Rect* visible) {
  if (!visible) return;
  if (!IsLive(window)) {
    *visible = Rect{};
    return;
  }
  if (window->parent) {
    *visible = window->PaneOf(kMainPane).rect;
    return;
  }
  *visible = MakeRect(window->scroll.h, window->scroll.v, int32_t(window->scroll.h) + VisibleWidthUnits(window),
                      int32_t(window->scroll.v) + VisibleHeightUnits(window));
}

// Tells whether the position changed after clamping. It draws nothing: the layout marks the main
// pane and the bar that moves along invalid, and the next update redraws them.
bool ScrollWindowTo(WindowRef window, int16_t h, int16_t v) {
  if (!IsLive(window) || window->parent) return false;
  Point s = ClampScroll(window, h, v);
  if (s.h == window->scroll.h && s.v == window->scroll.v) return false;
  window->scroll = s;
  Relayout(window);
  Changed();
  return true;
}

// Scrolls one line towards a point outside the visible area, both ways at once if need be. The
// point is in the main pane's local units, and the right and bottom edges count as outside.
bool AutoScrollWindow(WindowRef window, Point where) {
  if (!IsLive(window) || window->parent) return false;
  Rect vis;
  GetWindowVisibleRect(window, &vis);
  int32_t h = window->scroll.h, v = window->scroll.v;
  if (where.h < vis.left) h -= LineUnits(window, kHorizontalScrollBar);
  if (where.h >= vis.right) h += LineUnits(window, kHorizontalScrollBar);
  int32_t top = window->topRow;
  if (window->rowScrolling) {
    if (where.v < vis.top) top -= 1;
    if (where.v >= vis.bottom) top += 1;
  } else {
    if (where.v < vis.top) v -= LineUnits(window, kVerticalScrollBar);
    if (where.v >= vis.bottom) v += LineUnits(window, kVerticalScrollBar);
  }
  bool moved = ScrollWindowTo(window, Clamp16Symmetric(h), Clamp16Symmetric(v));
  // The call stands before the || so that the rows move even when the horizontal scroll has
  // already set moved.
  if (window->rowScrolling) moved = SetWindowTopRow(window, top) || moved;
  if (!moved) return false;
  // Draws at once instead of waiting for UpdateWindows, so that a loop following the mouse shows
  // the new position in the same round.
  UpdateOne(window);
  FlushWindowDrawing();
  return true;
}

void SetWindowRowScrolling(WindowRef window, int32_t lastTop, int32_t page) {
  if (!IsLive(window) || window->parent) return;
  const bool was = window->rowScrolling;
  // A negative lastTop turns row scrolling off, while 0 leaves it on with a single position. The
  // flag is set before the ClampScroll below, which pins the vertical scroll to the top of the
  // extent in this mode.
  window->rowScrolling = lastTop >= 0;
  window->lastTopRow = std::max<int32_t>(0, lastTop);
  window->rowPage = std::max<int32_t>(1, page);
  if (!window->rowScrolling) window->topRow = 0;
  if (window->rowScrolling != was) {
    // The pane's drawing either stops or starts following the extent.
    window->scroll = ClampScroll(window, window->scroll.h, window->scroll.v);
    Relayout(window);
    InvalidateAll(window);
  }
  // When rows have gone away the top row moves back: with 15 on top and a new last row of 10 it
  // becomes 10.
  if (window->rowScrolling && window->topRow > window->lastTopRow) SetWindowTopRow(window, window->lastTopRow);
  Changed();
}

int32_t GetWindowTopRow(WindowRef window) { return IsLive(window) && window->rowScrolling ? window->topRow : 0; }

bool SetWindowTopRow(WindowRef window, int32_t top) {
  if (!IsLive(window) || !window->rowScrolling) return false;
  top = std::clamp<int32_t>(top, 0, window->lastTopRow);
  if (top == window->topRow) return false;
  window->topRow = top;
  Pane& main = window->PaneOf(kMainPane);
  // The pane's origin does not follow the rows, so the whole pane is redrawn and the procedure has
  // to draw from GetWindowTopRow on.
  if (main.Exists()) main.invalid = QRegion(0, 0, main.Width(), main.Height());
  Changed();
  return true;
}

// ---- Ports and panes
// -----------------------------------------------------------------------------

GrafPtr GetWindowPort(WindowRef window) {
  if (!IsLive(window)) return nullptr;
  Pane* p = FindPane(window, window->currentPane);
  if (!p) p = &window->PaneOf(kMainPane);
  return p->portOpen ? &p->port : nullptr;
}

WindowRef GetWindowFromPort(GrafPtr port, int16_t* pane) {
  if (!port) return nullptr;
  // Compares addresses, as the ports lie inside the records. Children are found too, since gLive
  // holds them as well.
  for (WindowRef w : gLive) {
    if (w->disposed) continue;
    for (auto& p : w->panes) {
      if (&p.port == port) {
        if (pane) *pane = p.number;
        return w;
      }
    }
  }
  return nullptr;
}

void SetPortWindowPort(WindowRef window) {
  if (GrafPtr port = GetWindowPort(window)) SetPort(port);
}

void SetWindowPane(WindowRef window, int16_t pane) {
  if (!FindPane(window, pane)) return;
  // Worked out before the current pane changes. If the window's port was current, the new pane's
  // port takes its place; a foreign port is left alone.
  bool wasCurrent = GetPort() && GetPort() == GetWindowPort(window);
  window->currentPane = pane;
  if (wasCurrent) SetPort(GetWindowPort(window));
}

int16_t GetWindowPane(WindowRef window) { return IsLive(window) ? window->currentPane : int16_t(kMainPane); }

// Goes from the current port's units to pixels, then adds the pane's place in the window and the
// window's place. With scroll 10 at 200 percent, unit 15 is pixel 10; a pane at 30 in a window at
// 100 makes it 140. When the port belongs to no window, the point stays as it is.
void LocalToGlobal(Point* point) {
  if (!point) return;
  int16_t number = kMainPane;
  WindowRef w = GetWindowFromPort(GetPort(), &number);
  if (!w) return;
  const Pane& pane = w->PaneOf(number);
  Point pixel = PaneLocalToPixel(pane, *point);
  Point origin = GlobalContentOrigin(w);
  point->h = Clamp16Symmetric(int32_t(origin.h) + pane.rect.left + pixel.h);
  point->v = Clamp16Symmetric(int32_t(origin.v) + pane.rect.top + pixel.v);
}

void GlobalToLocal(Point* point) {
  if (!point) return;
  int16_t number = kMainPane;
  WindowRef w = GetWindowFromPort(GetPort(), &number);
  if (!w) return;
  const Pane& pane = w->PaneOf(number);
  Point origin = GlobalContentOrigin(w);
  // Undoes LocalToGlobal in reverse order: 140 less 100 and 30 is pixel 10, which at 200 percent
  // and scroll 10 is unit 15.
  Point pixel{Clamp16Symmetric(int32_t(point->v) - origin.v - pane.rect.top),
              Clamp16Symmetric(int32_t(point->h) - origin.h - pane.rect.left)};
  *point = PanePixelToLocal(pane, pixel);
}

// ---- Invalidation and updates
// -----------------------------------------------------------------------

namespace {

// Rounds outward, so that a pixel touched in part is included, and cuts the result to the pane. At
// 50 percent the units 3 to 4 give pixel 1. An area wholly outside gives an empty rectangle.
QRect LocalToPixelRect(const Pane& pane, const Rect& r) {
  int64_t left = FloorDiv((int64_t(r.left) - pane.origin.h) * pane.scaleH, 100);
  int64_t top = FloorDiv((int64_t(r.top) - pane.origin.v) * pane.scaleV, 100);
  int64_t right = CeilDiv((int64_t(r.right) - pane.origin.h) * pane.scaleH, 100);
  int64_t bottom = CeilDiv((int64_t(r.bottom) - pane.origin.v) * pane.scaleV, 100);
  left = std::clamp<int64_t>(left, 0, pane.Width());
  right = std::clamp<int64_t>(right, 0, pane.Width());
  top = std::clamp<int64_t>(top, 0, pane.Height());
  bottom = std::clamp<int64_t>(bottom, 0, pane.Height());
  if (right <= left || bottom <= top) return QRect();
  return QRect(int(left), int(top), int(right - left), int(bottom - top));
}

Pane* CurrentPane(WindowRef window) {
  if (!IsLive(window)) return nullptr;
  return FindPane(window, window->currentPane);
}

}  // namespace

void InvalWindowRect(WindowRef window, const Rect* rect) {
  Pane* pane = CurrentPane(window);
  if (!pane || !rect) return;
  QRect r = LocalToPixelRect(*pane, *rect);
  if (!r.isEmpty()) pane->invalid += r;
}

void ValidWindowRect(WindowRef window, const Rect* rect) {
  Pane* pane = CurrentPane(window);
  if (!pane || !rect) return;
  // Inward, so that a partly covered pixel keeps waiting.
  int64_t left = CeilDiv((int64_t(rect->left) - pane->origin.h) * pane->scaleH, 100);
  int64_t top = CeilDiv((int64_t(rect->top) - pane->origin.v) * pane->scaleV, 100);
  int64_t right = FloorDiv((int64_t(rect->right) - pane->origin.h) * pane->scaleH, 100);
  int64_t bottom = FloorDiv((int64_t(rect->bottom) - pane->origin.v) * pane->scaleV, 100);
  if (right <= left || bottom <= top) return;
  // The region holds pixels from 0 up to the pane's size, so cutting one pixel beyond that on each
  // side changes nothing in the result.
  left = std::max<int64_t>(left, -1);
  top = std::max<int64_t>(top, -1);
  right = std::min<int64_t>(right, int64_t(pane->Width()) + 1);
  bottom = std::min<int64_t>(bottom, int64_t(pane->Height()) + 1);
  pane->invalid -= QRect(int(left), int(top), int(right - left), int(bottom - top));
}

void InvalWindowPane(WindowRef window, int16_t pane) {
  if (!IsLive(window)) return;
  // Reaches the children as well, while a single pane number concerns this window alone.
  if (pane == kAllPanes) {
    InvalidateAll(window);
    return;
  }
  if (Pane* p = FindPane(window, pane)) p->invalid = QRegion(0, 0, p->Width(), p->Height());
}

bool WindowNeedsUpdate(WindowRef window) { return IsLive(window) && NeedsUpdate(window); }

// Activation comes first, because its procedures may reorder or invalidate windows that are then
// drawn in the same pass. Windows are updated from back to front on a copy of the list, so one
// that is opened meanwhile waits for the next call.
void UpdateWindows() {
  DeliverActivation();
  std::vector<WindowRef> windows(gWindows.rbegin(), gWindows.rend());
  for (WindowRef w : windows) UpdateOne(w);
  FlushWindowDrawing();
}

void FlushWindowDrawing() {
  std::vector<WindowRef> windows = gWindows;
  for (WindowRef w : windows) {
    if (!IsLive(w)) continue;
    if (FlushOne(w)) {
      // The presenter is told while the drawn flags are still set; they are cleared after it
      // returns.
      View()->WindowDrawn(w);
      ClearDrawn(w);
    }
  }
}

// ---- The main window -------------------------------------------------------------------------

void GetMDIClientRect(Rect* rect) {
  if (rect) *rect = Rect{0, 0, gClientHeight, gClientWidth};
}

// Proposes three quarters of the client area, at least 240 by 160, moved 24 pixels per window and
// starting over after eight. In a client area of 1024 by 700 that is 762 by 502, and after three
// windows it stands at 76, 98. A rectangle reaching past the right or bottom edge is pushed back.
void GetDefaultDocumentRect(Rect* rect) {
  if (!rect) return;
  const int32_t areaWidth = gClientWidth - 2 * kFrameSide;
  const int32_t areaHeight = gClientHeight - kFrameTop - kFrameSide;
  int32_t width = std::max<int32_t>(240, areaWidth * 3 / 4);
  int32_t height = std::max<int32_t>(160, areaHeight * 3 / 4);
  int32_t step = (gCascade % 8) * 24;
  int32_t left = kFrameSide + step, top = kFrameTop + step;
  if (left + width > gClientWidth - kFrameSide) left = std::max<int32_t>(kFrameSide, gClientWidth - kFrameSide - width);
  if (top + height > gClientHeight - kFrameSide)
    top = std::max<int32_t>(kFrameTop, gClientHeight - kFrameSide - height);
  *rect = MakeRect(left, top, left + width, top + height);
}

// Shrinks a rectangle to the room inside the client area and then moves it in. In a width of 1024,
// one 300 wide at 900 moves to 720. It returns false and leaves the rectangle unchanged when it is
// empty or comes out below 64 by 32.
bool FitRectToDesktop(Rect* rect) {
  if (!rect || rect->right <= rect->left || rect->bottom <= rect->top) return false;
  const int32_t right = gClientWidth - kFrameSide, bottom = gClientHeight - kFrameSide;
  // Shrinking first keeps the upper bounds of the two clamps below from falling under their lower
  // ones.
  int32_t width = std::min<int32_t>(rect->right - rect->left, right - kFrameSide);
  int32_t height = std::min<int32_t>(rect->bottom - rect->top, bottom - kFrameTop);
  if (width < 64 || height < 32) return false;
  int32_t left = std::clamp<int32_t>(rect->left, kFrameSide, right - width);
  int32_t top = std::clamp<int32_t>(rect->top, kFrameTop, bottom - height);
  *rect = MakeRect(left, top, left + width, top + height);
  return true;
}

void SetMainWindowMaximized(bool maximized) {
  if (gMainMaximized == maximized) return;
  gMainMaximized = maximized;
  Changed();
}

bool IsMainWindowMaximized() { return gMainMaximized; }

// ---- For presenters ---------------------------------------------------------------------------

std::vector<WindowRef> GetWindowList() { return gWindows; }

// Points to the pane's own image, whose contents are replaced when the pane is resized and which
// goes away with the window, so it should be fetched anew for each use.
const QImage* GetWindowPaneImage(WindowRef window, int16_t pane) {
  Pane* p = FindPane(window, pane);
  return p ? &p->image : nullptr;
}

// Fills the state with defaults first, so a child, a dead window or a window without that bar
// reports it as not shown.
void GetWindowScrollBar(WindowRef window, int16_t scrollBar, ScrollBarState* state) {
  if (!state) return;
  *state = ScrollBarState{};
  if (!IsLive(window) || window->parent) return;
  bool horizontal = scrollBar == kHorizontalScrollBar;
  uint16_t bit = horizontal ? kWindowHorizontalScrollBar : kWindowVerticalScrollBar;
  if (!(window->style & bit)) return;
  int32_t width = window->bounds.right - window->bounds.left;
  int32_t height = window->bounds.bottom - window->bounds.top;
  Rect area = DrawingArea(window);
  Rect e = Extent(window);
  state->shown = true;
  if (horizontal) {
    // The bar lies along the window's edge but spans just the drawing area, which leaves out the
    // insets and the corner where both bars would meet.
    state->rect = MakeRect(area.left, height - kScrollBarWidth, area.right, height);
    state->minimum = e.left;
    state->maximum = std::max<int32_t>(e.left, e.right - VisibleWidthUnits(window));
    state->value = window->scroll.h;
    state->pageStep = PageUnits(window, kHorizontalScrollBar);
    state->lineStep = LineUnits(window, kHorizontalScrollBar);
  } else {
    state->rect = MakeRect(width - kScrollBarWidth, area.top, width, area.bottom);
    state->minimum = e.top;
    state->maximum = std::max<int32_t>(e.top, e.bottom - VisibleHeightUnits(window));
    state->value = window->scroll.v;
    // With row scrolling the vertical bar counts rows from 0 to the last top row, so these values
    // replace the ones in units.
    if (window->rowScrolling) {
      state->minimum = 0;
      state->maximum = window->lastTopRow;
      state->value = window->topRow;
    }
    state->pageStep = PageUnits(window, kVerticalScrollBar);
    state->lineStep = LineUnits(window, kVerticalScrollBar);
  }
}

namespace kit_internal {
// Stores the size without laying out windows or telling the presenter; ClientAreaChanged does
// both.
void SetClientArea(int16_t width, int16_t height) {
  gClientWidth = std::max<int16_t>(width, 1);
  gClientHeight = std::max<int16_t>(height, 1);
}
// Sets the state without a notification, unlike SetMainWindowMaximized, which reports the change
// to the presenter.
void SetMainMaximizedState(bool maximized) { gMainMaximized = maximized; }
}  // namespace kit_internal

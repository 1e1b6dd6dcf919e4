#include "platform/qt/MainWindowView.h"

#include <QApplication>
#include <QBitmap>
#include <QCloseEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/qt/Icons.h"
#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/ViewSupport.h"

namespace {

QString FromModel(const std::string& text) { return QString::fromStdString(Win1252ToUtf8(text)); }

// The local files a drag carries, as the file system names them: the path's
// own bytes (a name need not be UTF-8). Addresses of anything else (the web,
// another host's files) are left out, and so is a path holding a zero byte,
// which the file system would cut short to another file's name.
std::vector<std::string> DraggedLocalFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) continue;
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (path.isEmpty() || path.contains('\0')) continue;
    paths.push_back(path.toStdString());
  }
  return paths;
}

// Takes a drag of local files (entering, moving or dropping) for a window
// that takes dropped files, else refuses it. Taken as a copy: the file
// manager must never remove the files it handed over.
bool TakeFileDrag(QDropEvent* event, WindowRef window) {
  const bool take = AcceptsDroppedFiles(window) && (event->possibleActions() & Qt::CopyAction) &&
                    !DraggedLocalFiles(event->mimeData()).empty();
  if (!take) {
    event->ignore();
    return false;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  return true;
}

uint16_t ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::RightButton:
      return kSecondaryButton;
    case Qt::MiddleButton:
      return kMiddleButton;
    default:
      return kPrimaryButton;
  }
}

// The virtual key code (Events.h) whose held state a key of the keyboard
// gives the model: the modifiers, and the other keys the programs read while
// they work (Escape, Tab, the space bar, the input methods' Convert key,
// letters and digits of the main block); 0 for the rest.
int16_t VirtualKeyOf(const QKeyEvent* e) {
  const int key = e->key();
  switch (key) {
    case Qt::Key_Shift:
      return kVKShift;
    case Qt::Key_Control:
      return kVKControl;
    case Qt::Key_Alt:
      return kVKMenu;
    case Qt::Key_Escape:
      return kVKEscape;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:  // Tab with Shift held
      return kVKTab;
    case Qt::Key_Space:
      return kVKSpace;
    case Qt::Key_Henkan:
      return kVKConvert;
    default:
      break;
  }
  if (e->modifiers() & Qt::KeypadModifier) return 0;  // the keypad's digits have codes of their own
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return int16_t(key);
  return 0;
}

// The model's held keys from the view's own presses and releases. A release
// names the key the window system reports then, which a modifier pressed
// meanwhile can change (8 pressed, then Shift, is let go as *): where the
// event tells the physical key, the release lets go of what its press took.
void TakeKeyState(const QKeyEvent* e, bool press) {
  static std::map<quint32, int16_t> pressedByScanCode;
  if (!press && e->isAutoRepeat()) return;  // a held key repeating is still held
  const quint32 scanCode = e->nativeScanCode();
  int16_t vk = VirtualKeyOf(e);
  if (scanCode != 0) {
    if (press) {
      if (vk) pressedByScanCode[scanCode] = vk;
    } else if (auto found = pressedByScanCode.find(scanCode); found != pressedByScanCode.end()) {
      if (vk && vk != found->second) UserKeyState(vk, false);
      vk = found->second;
      pressedByScanCode.erase(found);
    }
  }
  if (vk) UserKeyState(vk, press);
}

int16_t VirtualButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return kVKLeftButton;
    case Qt::RightButton:
      return kVKRightButton;
    case Qt::MiddleButton:
      return kVKMiddleButton;
    default:
      return 0;
  }
}

QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The model's Shift, Ctrl and Alt as the keyboard holds them now. A release
// the window system gave to a window that a modal dialog blocked (the window
// manager had not yet moved the keyboard to the dialog) is dropped by Qt
// before any widget or filter sees it; so is one let go in another program.
void TakeModifiersFromKeyboard() { UserModifierKeys(KitModifiers(QGuiApplication::queryKeyboardModifiers())); }

// The same moments for the other keys, whose state the window system cannot
// be asked for: a window was activated or a modal window closed, so a key is
// held only once the view hears it pressed again.
void TakeKeysFromKeyboard() {
  TakeModifiersFromKeyboard();
  UserKeysLetGo();
}

}  // namespace

int16_t KitKeyCode(const QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return 13;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Tab:
      return 9;
    case Qt::Key_Backtab:
      return 315;
    case Qt::Key_Backspace:
      return 8;
    case Qt::Key_Delete:
      return 127;
    case Qt::Key_Up:
      return 301;
    case Qt::Key_Down:
      return 302;
    case Qt::Key_Right:
      return 303;
    case Qt::Key_Left:
      return 304;
    case Qt::Key_Clear:
      return 317;
    default:
      break;
  }
  if (e->modifiers() & Qt::ControlModifier) {
    int k = e->key();
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return int16_t(k);
  }
  const QString text = e->text();
  if (text.size() == 1 && text[0].unicode() >= 32) {
    std::string bytes = Utf8ToWin1252(text.toStdString());
    if (bytes.size() == 1) return int16_t(uint8_t(bytes[0]));
  }
  return 0;
}

uint8_t KitModifiers(Qt::KeyboardModifiers m) {
  uint8_t out = 0;
  if (m & Qt::ShiftModifier) out |= kEventShift;
  if (m & Qt::ControlModifier) out |= kEventControl;
  if (m & Qt::AltModifier) out |= kEventAlt;
  return out;
}

QCursor KitCursor(int16_t id) {
  static std::map<int16_t, QCursor> cache;
  switch (id) {
    case kArrowCursor:
      return QCursor(Qt::ArrowCursor);
    case kIBeamCursor:
      return QCursor(Qt::IBeamCursor);
    case kCrossCursor:
    case kPlusCursor:
      return QCursor(Qt::CrossCursor);
    case kWatchCursor:
      return QCursor(Qt::WaitCursor);
    default:
      break;
  }
  auto it = cache.find(id);
  if (it != cache.end()) return it->second;
  CursorImage c;
  QCursor cursor(Qt::ArrowCursor);
  if (LoadCursorResource(id, &c)) {
    // Whole device pixels per cursor pixel, as the panes are shown.
    const int scale = std::clamp(int(std::lround(qApp->devicePixelRatio())), 1, 4);
    QImage image(16 * scale, 16 * scale, QImage::Format_ARGB32);
    for (int y = 0; y < 16 * scale; ++y)
      for (int x = 0; x < 16 * scale; ++x) {
        uint8_t p = c.pixels[y / scale][x / scale];
        image.setPixel(x, y, p == 1 ? 0xFF000000u : p == 2 ? 0xFFFFFFFFu : 0u);
      }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(scale);
    cursor = QCursor(pixmap, c.hotSpot.h, c.hotSpot.v);
  }
  cache.emplace(id, cursor);
  return cursor;
}

// ---- WindowView -----------------------------------------------------------------------

WindowView::WindowView(MainWindowView* main, WindowRef window, QWidget* parent)
    : QWidget(parent), main_(main), window_(window) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  // Every window's view hears drags, so that one that takes no files refuses
  // them rather than leaving them to the main frame behind it.
  setAcceptDrops(true);
  for (int16_t b = 0; b < 2; ++b) {
    bars_[b] = new QScrollBar(b == kHorizontalScrollBar ? Qt::Horizontal : Qt::Vertical, this);
    bars_[b]->hide();
    connect(bars_[b], &QAbstractSlider::actionTriggered, this,
            [this, b](int action) { ScrollAction(bars_[b], b, action); });
  }
}

void WindowView::SyncFromModel() {
  if (!IsValidWindow(window_)) return;
  syncing_ = true;
  int16_t minWidth = 0, minHeight = 0;
  GetWindowMinimumSize(window_, &minWidth, &minHeight);
  if (minimumSize() != QSize(minWidth, minHeight)) setMinimumSize(minWidth, minHeight);
  for (int16_t b = 0; b < 2; ++b) {
    ScrollBarState s;
    GetWindowScrollBar(window_, b, &s);
    bars_[b]->setVisible(s.shown);
    if (!s.shown) continue;
    bars_[b]->setGeometry(ToQRect(s.rect));
    bars_[b]->setRange(s.minimum, s.maximum);
    bars_[b]->setPageStep(s.pageStep);
    bars_[b]->setSingleStep(s.lineStep);
    bars_[b]->setValue(s.value);
  }
  syncing_ = false;
  update();
}

void WindowView::SetKitCursor(const QCursor& cursor) { setCursor(cursor); }

void WindowView::ScrollAction(QScrollBar* bar, int16_t which, int action) {
  if (syncing_ || !IsValidWindow(window_)) return;
  int16_t part = 0;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      part = kScrollLineDown;
      break;
    case QAbstractSlider::SliderSingleStepSub:
      part = kScrollLineUp;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      part = kScrollPageDown;
      break;
    case QAbstractSlider::SliderPageStepSub:
      part = kScrollPageUp;
      break;
    case QAbstractSlider::SliderMove:
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
      part = kScrollThumb;
      break;
    default:
      return;
  }
  UserScrollBar(window_, which, part, bar->sliderPosition());
  // The model decides where it went.
  QTimer::singleShot(0, this, [this] { SyncFromModel(); });
}

bool WindowView::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(event);
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
      keyPressEvent(k);
      return true;
    }
  }
  return QWidget::event(event);
}

bool WindowView::focusNextPrevChild(bool) { return false; }

void WindowView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // On a screen of 2 (or 3) device pixels per pixel each image pixel becomes a
  // block of whole device pixels: one-bit patterns and bitmaps stay sharp.
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  p.fillRect(rect(), palette().window());
  if (!IsValidWindow(window_)) return;
  for (int16_t pane : {kMainPane, kHorizontalBarPane, kVerticalBarPane, kCornerPane}) {
    const QImage* image = GetWindowPaneImage(window_, pane);
    if (!image || image->isNull()) continue;
    Rect r;
    GetWindowPaneRect(window_, pane, &r);
    p.drawImage(r.left, r.top, *image);
  }
  std::vector<WindowRef> children = GetChildWindows(window_);
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (!IsWindowVisible(*it)) continue;
    const QImage* image = GetWindowPaneImage(*it, kMainPane);
    if (!image || image->isNull()) continue;
    Rect b, r;
    GetWindowBounds(*it, &b);
    GetWindowPaneRect(*it, kMainPane, &r);
    p.drawImage(b.left + r.left, b.top + r.top, *image);
  }
}

void WindowView::mousePressEvent(QMouseEvent* e) {
  QPoint pt = e->position().toPoint();
  UserMouseDown(window_, Point{int16_t(pt.y()), int16_t(pt.x())}, ButtonOf(e->button()), KitModifiers(e->modifiers()),
                1);
}

void WindowView::mouseDoubleClickEvent(QMouseEvent* e) {
  QPoint pt = e->position().toPoint();
  UserMouseDown(window_, Point{int16_t(pt.y()), int16_t(pt.x())}, ButtonOf(e->button()), KitModifiers(e->modifiers()),
                2);
}

void WindowView::mouseReleaseEvent(QMouseEvent* e) {
  UserMouseUp(main_->ToModelGlobal(e->globalPosition()), ButtonOf(e->button()));
}

void WindowView::wheelEvent(QWheelEvent* e) {
  QPoint delta = e->angleDelta();
  bool horizontal = delta.x() != 0 && delta.y() == 0;
  int steps = horizontal ? delta.x() : delta.y();
  if (!horizontal && (e->modifiers() & Qt::ShiftModifier)) horizontal = true;
  int32_t pixels = -steps * 48 / 120;
  if (pixels == 0) return;
  QPoint pt = e->position().toPoint();
  UserWheel(window_, Point{int16_t(pt.y()), int16_t(pt.x())}, horizontal ? kHorizontalScrollBar : kVerticalScrollBar,
            pixels, KitModifiers(e->modifiers()));
}

void WindowView::keyPressEvent(QKeyEvent* e) {
  TakeKeyState(e, true);
  int16_t code = KitKeyCode(e);
  if (!code) return;
  UserKeyDown(window_, code, KitModifiers(e->modifiers()), e->isAutoRepeat());
}

void WindowView::keyReleaseEvent(QKeyEvent* e) { TakeKeyState(e, false); }

void WindowView::dragEnterEvent(QDragEnterEvent* e) { TakeFileDrag(e, window_); }

void WindowView::dragMoveEvent(QDragMoveEvent* e) { TakeFileDrag(e, window_); }

void WindowView::dropEvent(QDropEvent* e) {
  if (TakeFileDrag(e, window_)) UserDropFiles(window_, DraggedLocalFiles(e->mimeData()));
}

// ---- MainWindowView -------------------------------------------------------------------

MainWindowView::MainWindowView(std::function<void()> beforeIdlePass) : beforeIdlePass_(std::move(beforeIdlePass)) {
  setObjectName(QStringLiteral("kitMainWindow"));
  mdi_ = new QMdiArea(this);
  mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setCentralWidget(mdi_);
  setWindowTitle(FromModel(GetApplicationBlock()->name[0] ? GetApplicationBlock()->name : GetProgramName()));
  resize(1024, 768);
  setAcceptDrops(true);
  mdi_->viewport()->installEventFilter(this);
  qApp->installEventFilter(this);
  connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
    if (syncing_ || !sub) return;
    for (auto& [w, e] : entries_)
      if (e.container == sub && IsValidWindow(w)) UserActivateWindow(w);
  });
  // Whether the person works in this program or in another one.
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
    UserProgramActive(state == Qt::ApplicationActive);
    TakeModifiersFromKeyboard();
  });
  idle_.setInterval(20);
  connect(&idle_, &QTimer::timeout, this, [this] {
    if (KitDispatchDepth() == 0 && beforeIdlePass_) beforeIdlePass_();
    RunNullEvent();
  });
  syncTimer_.setSingleShot(true);
  connect(&syncTimer_, &QTimer::timeout, this, [this] { SyncWindows(); });
  menuTimer_.setSingleShot(true);
  connect(&menuTimer_, &QTimer::timeout, this, [this] { RebuildMenuBar(); });
  RebuildMenuBar();
}

MainWindowView::~MainWindowView() {
  qApp->removeEventFilter(this);
  idle_.stop();
  syncTimer_.stop();
  menuTimer_.stop();
  // The area and the windows go while this view can still hear of them.
  disconnect(mdi_, nullptr, this, nullptr);
  for (auto& [w, e] : entries_)
    if (e.container) e.container->removeEventFilter(this);
  entries_.clear();
  mdi_->viewport()->removeEventFilter(this);
  QMdiArea* area = mdi_;
  mdi_ = nullptr;
  delete area;
  for (auto& [id, menu] : barMenus_) delete menu.data();
  barMenus_.clear();
}

WindowView* MainWindowView::ViewOf(WindowRef window) const {
  auto it = entries_.find(window);
  return it == entries_.end() ? nullptr : it->second.view.data();
}

QWidget* MainWindowView::ContainerOf(WindowRef window) const {
  auto it = entries_.find(window);
  return it == entries_.end() ? nullptr : it->second.container.data();
}

QMenu* MainWindowView::BarMenu(int16_t menuId) const {
  auto it = barMenus_.find(menuId);
  return it == barMenus_.end() ? nullptr : it->second.data();
}

Point MainWindowView::ToModelGlobal(const QPointF& screen) const {
  QPoint p = mdi_->viewport()->mapFromGlobal(screen.toPoint());
  return Point{int16_t(std::clamp(p.y(), -32767, 32767)), int16_t(std::clamp(p.x(), -32767, 32767))};
}

QPoint MainWindowView::ToScreen(Point global) const {
  return mdi_->viewport()->mapToGlobal(QPoint(global.h, global.v));
}

void MainWindowView::ScheduleSync() {
  if (!syncTimer_.isActive()) syncTimer_.start(0);
}

void MainWindowView::SyncIfScheduled() {
  if (syncTimer_.isActive() || menuTimer_.isActive()) SyncNow();
}

void MainWindowView::SyncNow() {
  syncTimer_.stop();
  SyncWindows();
  if (menuDirty_ || menuTimer_.isActive()) {
    menuTimer_.stop();
    RebuildMenuBar();
  }
}

void MainWindowView::WindowDrawn(WindowRef window) {
  if (WindowView* v = ViewOf(window)) v->update();
}

void MainWindowView::CursorChanged(int16_t id) {
  cursorId_ = id;
  QCursor cursor = KitCursor(id);
  for (auto& [w, e] : entries_)
    if (e.view) e.view->SetKitCursor(cursor);
}

void MainWindowView::SetContentGeometry(const Entry& entry, WindowRef window) {
  Rect b;
  GetWindowBounds(window, &b);
  QRect content = ToQRect(b);
  if (auto* sub = qobject_cast<QMdiSubWindow*>(entry.container.data())) {
    if (sub->isMaximized() || sub->isMinimized()) return;
    QPoint offset;
    QSize extra;
    if (sub->isVisible()) {
      offset = entry.view->mapTo(sub, QPoint(0, 0));
      extra = sub->size() - entry.view->size();
    } else {
      QMargins m = sub->contentsMargins();
      offset = QPoint(m.left(), m.top());
      extra = QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    QRect frame(content.topLeft() - offset, content.size() + extra);
    if (sub->geometry() != frame) sub->setGeometry(frame);
  } else if (entry.container) {
    QPoint topLeft = mdi_->viewport()->mapToGlobal(content.topLeft());
    QRect wanted(topLeft, content.size());
    if (entry.container->geometry() != wanted) entry.container->setGeometry(wanted);
  }
}

void MainWindowView::ReportGeometry(WindowRef window) {
  if (syncing_ || !IsValidWindow(window)) return;
  WindowView* view = ViewOf(window);
  if (!view || !view->isVisible()) return;
  Point tl = ToModelGlobal(view->mapToGlobal(QPointF(0, 0)));
  Rect r{tl.v, tl.h, int16_t(tl.v + view->height()), int16_t(tl.h + view->width())};
  Rect b;
  GetWindowBounds(window, &b);
  if (r.top == b.top && r.left == b.left && r.bottom == b.bottom && r.right == b.right) return;
  UserWindowFrame(window, &r);
}

void MainWindowView::SyncWindows() {
  syncing_ = true;
  std::vector<WindowRef> list;
  // A modeless dialog's window shows as the dialog's own view (QtPresenter).
  for (WindowRef w : GetWindowList())
    if (GetWindowClass(w) != kDialogWindowClass) list.push_back(w);
  std::set<WindowRef> alive(list.begin(), list.end());
  // A window that filled the area (maximized) went: the one in front next
  // fills it too, as the area does when the person changes windows.
  bool maximizedWent = false;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!alive.count(it->first) || !IsValidWindow(it->first)) {
      if (it->second.container) {
        // Taken out of the area now, while its choice of a window to activate
        // instead is not the person's: left to the deferred deletion, the
        // area activated the oldest window (an empty start-up sheet came in
        // front of the one in use when a hidden log window went).
        if (auto* sub = qobject_cast<QMdiSubWindow*>(it->second.container.data())) {
          maximizedWent = maximizedWent || sub->isMaximized();
          mdi_->removeSubWindow(sub);
        }
        it->second.container->hide();
        it->second.container->deleteLater();
      }
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  for (WindowRef w : list) {
    Entry& entry = entries_[w];
    if (!entry.view) {
      if (GetWindowClass(w) == kFloatingWindowClass) {
        auto* tool = new QWidget(this, Qt::Tool);
        auto* layout = new QVBoxLayout(tool);
        layout->setContentsMargins(0, 0, 0, 0);
        entry.view = new WindowView(this, w, tool);
        layout->addWidget(entry.view);
        tool->installEventFilter(this);
        entry.container = tool;
      } else {
        auto* sub = new QMdiSubWindow;
        entry.view = new WindowView(this, w, sub);
        sub->setWidget(entry.view);
        sub->setAttribute(Qt::WA_DeleteOnClose, false);
        Qt::WindowFlags flags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
        uint16_t style = GetWindowStyle(w);
        if (style & kWindowCloseBox) flags |= Qt::WindowCloseButtonHint;
        if (style & kWindowZoomBox) flags |= Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint;
        sub->setWindowFlags(flags);
        // The document's own icon in the title bar (never the toolkit's logo).
        QIcon icon = KitIcon(GetWindowIconID(w));
        sub->setWindowIcon(icon.isNull() ? QApplication::windowIcon() : icon);
        if (!(style & kWindowGrowBox)) sub->setOption(QMdiSubWindow::RubberBandResize, false);
        mdi_->addSubWindow(sub);
        sub->installEventFilter(this);
        entry.container = sub;
      }
      entry.view->SetKitCursor(KitCursor(cursorId_));
    }
    entry.container->setWindowTitle(FromModel(GetWTitle(w)));
    SetContentGeometry(entry, w);
    if (entry.container->isVisible() != IsWindowVisible(w)) entry.container->setVisible(IsWindowVisible(w));
    entry.view->SyncFromModel();
  }
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Entry& e = entries_[*it];
    if (e.container && IsWindowVisible(*it)) e.container->raise();
  }
  if (WindowRef front = FrontWindow()) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(ContainerOf(front))) {
      if (mdi_->activeSubWindow() != sub) {
        mdi_->setActiveSubWindow(sub);
        FocusFrontWindow();
      }
      // Left as it was, the window in front came back at its own size and
      // the main window's title lost its name (the footprint editor closed
      // over a maximized design left "Quorl-Lamina" alone).
      if (maximizedWent && !sub->isMaximized() && (sub->windowFlags() & Qt::WindowMaximizeButtonHint))
        sub->showMaximized();
    }
  }
  if (isVisible() && IsMainWindowMaximized() != isMaximized()) {
    if (IsMainWindowMaximized())
      showMaximized();
    else
      showNormal();
  }
  syncing_ = false;
}

void MainWindowView::FocusFrontWindow() {
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return;
  QWidget* active = QApplication::activeWindow();
  if (active && active != this) return;  // a palette or a modeless dialog the person chose
  WindowRef front = FrontWindow();
  WindowView* view = front ? ViewOf(front) : nullptr;
  if (!view || !view->isVisible()) return;
  if (!active) activateWindow();
  if (QApplication::focusWidget() != view) view->setFocus(Qt::ActiveWindowFocusReason);
}

bool MainWindowView::IsOurWidget(QObject* object) const {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return false;
  QWidget* top = widget->window();
  if (top == this) return true;
  for (const auto& [w, e] : entries_)
    if (e.container == top) return true;
  return false;
}

bool MainWindowView::eventFilter(QObject* watched, QEvent* event) {
  if (!mdi_) return false;  // going away
  const QEvent::Type type = event->type();
  // The state of the mouse and the keys, wherever the event goes.
  if (type == QEvent::MouseMove) {
    UserMouseMoved(ToModelGlobal(static_cast<QMouseEvent*>(event)->globalPosition()));
  } else if (type == QEvent::MouseButtonRelease && watched->isWidgetType()) {
    auto* m = static_cast<QMouseEvent*>(event);
    UserMouseMoved(ToModelGlobal(m->globalPosition()));
    if (int16_t vk = VirtualButtonOf(m->button())) {
      // The view's own release handler dispatches; other widgets only change the state.
      if (!dynamic_cast<WindowView*>(watched)) UserKeyState(vk, false);
    }
  } else if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWidgetType()) {
    TakeKeyState(static_cast<QKeyEvent*>(event), type == QEvent::KeyPress);
  }
  // A modal dialog (the kit's own, a file dialog, a message box) has closed:
  // the keyboard goes back to the front window once Qt has settled its focus,
  // and a key let go while the dialog was up is held no more.
  if (type == QEvent::Hide && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() &&
      static_cast<QWidget*>(watched)->isModal()) {
    TakeKeysFromKeyboard();
    QTimer::singleShot(0, this, [this] { FocusFrontWindow(); });
  }
  if (type == QEvent::WindowActivate && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
    TakeKeysFromKeyboard();
  // While the kit is busy inside an event, a person's clicks and keys reach
  // nothing of ours (only their state counts); modal dialogs take their own.
  if (KitDispatchDepth() > 0 && !QApplication::activeModalWidget() && !QApplication::activePopupWidget() &&
      (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress ||
       type == QEvent::Wheel || type == QEvent::ShortcutOverride) &&
      IsOurWidget(watched)) {
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
      auto* m = static_cast<QMouseEvent*>(event);
      UserMouseMoved(ToModelGlobal(m->globalPosition()));
      if (int16_t vk = VirtualButtonOf(m->button())) UserKeyState(vk, true);
    }
    return true;
  }
  if (watched == mdi_->viewport() && type == QEvent::Resize) {
    QSize s = mdi_->viewport()->size();
    UserClientAreaSize(int16_t(std::min(s.width(), 32767)), int16_t(std::min(s.height(), 32767)));
  }
  // The frames of our windows.
  for (auto& [w, e] : entries_) {
    if (e.container != watched) continue;
    WindowRef window = w;
    if (type == QEvent::Close) {
      event->ignore();
      if (KitDispatchDepth() == 0 && IsValidWindow(window)) UserCloseBox(window);
      return true;
    }
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange)
      QTimer::singleShot(0, this, [this, window] { ReportGeometry(window); });
    break;
  }
  return QMainWindow::eventFilter(watched, event);
}

WindowRef MainWindowView::DropWindowAt(QPoint point) const {
  for (QWidget* w = childAt(point); w && w != this; w = w->parentWidget())
    for (const auto& [window, e] : entries_)
      if (e.container == w) return window;
  return kMainFrameWindow;
}

void MainWindowView::dragEnterEvent(QDragEnterEvent* e) { TakeFileDrag(e, DropWindowAt(e->position().toPoint())); }

void MainWindowView::dragMoveEvent(QDragMoveEvent* e) { TakeFileDrag(e, DropWindowAt(e->position().toPoint())); }

void MainWindowView::dropEvent(QDropEvent* e) {
  WindowRef window = DropWindowAt(e->position().toPoint());
  if (TakeFileDrag(e, window)) UserDropFiles(window, DraggedLocalFiles(e->mimeData()));
}

void MainWindowView::closeEvent(QCloseEvent* event) {
  // The main window closes when the program has quit, never on its own.
  event->ignore();
  if (KitDispatchDepth() == 0) UserQuitRequest();
}

void MainWindowView::keyPressEvent(QKeyEvent* e) {
  int16_t code = KitKeyCode(e);
  if (code) UserKeyDown(nullptr, code, KitModifiers(e->modifiers()), e->isAutoRepeat());
}

void MainWindowView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::WindowStateChange && !syncing_) UserMainWindowMaximized(isMaximized());
  QMainWindow::changeEvent(event);
}

// ---- Menus ------------------------------------------------------------------------------

void MainWindowView::MenuBarChanged() {
  menuDirty_ = true;
  if (!menuTimer_.isActive()) menuTimer_.start(0);
}

void MainWindowView::RebuildMenuBar() {
  if (QApplication::activePopupWidget()) {
    menuDirty_ = true;  // rebuilt when the menu closes
    return;
  }
  menuDirty_ = false;
  menuBar()->clear();
  for (auto& [id, menu] : barMenus_)
    if (menu) menu->deleteLater();
  barMenus_.clear();
  for (MenuRef m : GetMenuBarMenus()) {
    int16_t id = GetMenuID(m);
    QMenu* menu = new QMenu(FromModel(GetMenuTitle(m)), this);
    menu->setEnabled(IsMenuEnabled(m));
    menuBar()->addMenu(menu);
    barMenus_[id] = menu;
    connect(menu, &QMenu::aboutToShow, this, [this, menu, id] {
      AdjustMenuBar(false);
      PopulateMenu(menu, id, 0);
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
      if (menuDirty_) menuTimer_.start(0);
    });
    PopulateMenu(menu, id, 0);
  }
}

void MainWindowView::PopulateMenu(QMenu* menu, int16_t menuId, int depth) {
  menu->clear();
  FillQtMenu(menu, GetMenuHandle(menuId), depth, [this](QAction* action, MenuRef m, int16_t i) {
    int16_t id = GetMenuID(m);
    connect(action, &QAction::triggered, this, [id, i] {
      uint8_t modifiers = KitModifiers(QApplication::keyboardModifiers());
      // After the menu has closed.
      QTimer::singleShot(0, [id, i, modifiers] { ChooseMenuItem(id, i, modifiers); });
    });
  });
}

void FillQtMenu(QMenu* menu, MenuRef m, int depth, const std::function<void(QAction*, MenuRef, int16_t)>& made) {
  if (!m) return;
  for (int16_t i = 1; i <= CountMenuItems(m); ++i) {
    if (IsMenuItemSeparator(m, i)) {
      menu->addSeparator();
      continue;
    }
    QString text = FromModel(GetMenuItemText(m, i));
    if (int16_t sub = GetMenuItemSubmenu(m, i)) {
      QMenu* child = menu->addMenu(text);
      MenuRef s = GetMenuHandle(sub);
      child->setEnabled(IsMenuItemEnabled(m, i) && s && IsMenuEnabled(s));
      if (depth < 8) FillQtMenu(child, s, depth + 1, made);
      continue;
    }
    if (char key = GetMenuItemKey(m, i))
      text += key == kDeleteKeyLabel ? QStringLiteral("\tDel") : QStringLiteral("\tCtrl+") + QChar(key);
    QAction* action = menu->addAction(text);
    action->setEnabled(IsMenuItemEnabled(m, i));
    if (int16_t iconId = GetMenuItemIconID(m, i)) action->setIcon(KitIcon(iconId));
    if (IsMenuItemChecked(m, i)) {
      action->setCheckable(true);
      action->setChecked(true);
    }
    made(action, m, i);
  }
}

// ---- The loop -------------------------------------------------------------------------------

void MainWindowView::RunLoop() {
  SyncNow();
  if (IsMainWindowMaximized())
    showMaximized();
  else
    show();
  if (quitPending_ || QuitRequested()) {
    quitPending_ = false;
    return;
  }
  QEventLoop loop;
  loop_ = &loop;
  idle_.start();
  loop.exec();
  idle_.stop();
  loop_ = nullptr;
  quitPending_ = false;
}

void MainWindowView::QuitLoop() {
  if (loop_)
    loop_->exit(0);
  else
    quitPending_ = true;
}

/*
 * Makes, opens, closes and refreshes design windows, and chooses the menu bar that goes with the
 * tool in use. Window and DesignRecord point at each other: the record holds its three window
 * pointers, and each of those windows holds the record as its reference value, which
 * DesignOfWindow reads back. New designs, including those the database's readers ask for through
 * the hook, come from NewUntitledDesign, which makes the window, then the record, then the links.
 * Disposal releases the window's entries first, cuts the link, and then frees the record and the
 * window in that order.
 */
#include "board/shell/designs/DesignWindows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/files/DesignFile.h"
#include "board/database/files/OlderDesignFile.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRunState.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/Zoom.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "platform/ui/Folders.h"
#include "platform/ui/Menus.h"
#include "suite/dialogs/CommonDialogs.h"

// The bars' far edges are this value plus 1, so it has to stay below 32767 to fit a Rect's int16_t
// fields; 32000 gives 32001.
int16_t gDesignExtent = 32000;
WindowRef gDesignWindows[kMaxDesignWindowSlots] = {};
int16_t gFootprintEditorCount = 0;
int16_t gFootprintEditorLimit = 3;
int16_t gMenuBarForTool = kDesignMenuBar;
uint8_t gPadToolBar = 0;
uint32_t gMenuFlags = 0;

WindowProc gDesignWindowProc = ShellDesignWindowProc;
WindowProc gDesignToolPaletteProc = nullptr;
WindowProc gDesignStatusBarProc = nullptr;

namespace {

// Clamped so that loops over gDesignWindows stay inside the table when the limit is set higher
// than its size; a negative limit gives no slots.
int16_t SlotCount() { return std::clamp<int16_t>(gDesignWindowLimit, 0, kMaxDesignWindowSlots); }

// Climbs from a palette or status bar to the top window that owns it, in at most 64 steps so that
// a circle of parents cannot hang it.
WindowRef RootWindow(WindowRef window) {
  for (int guard = 0; window && GetWindowParent(window) && guard < 64; ++guard) window = GetWindowParent(window);
  return window;
}

// Callers ask while the closing window still exists, so except leaves it out of the search. Hidden
// windows count as left, and so do those of the footprint editor.
bool AnyDocumentWindowLeft(WindowRef except) {
  for (WindowRef w = FindWindowOfKind(nullptr, kAnyWindowKind, kFindHiddenWindows); w;
       w = FindWindowOfKind(w, kAnyWindowKind, kFindHiddenWindows)) {
    if (w == except) continue;
    int16_t kind = GetWindowKind(w);
    if (kind == kDesignWindowKind || kind == kFootprintWindowKind) return true;
  }
  return false;
}

// The design record for the database's readers: a new design in a window of
// its own, titled with the file's name.
DesignRecord* NewDesignWithWindow(ConstStringPtr name) {
  // The window limit applies on this path too, so a reader gets none when no further design may be
  // open.
  std::string title = name ? PStrToString(name) : std::string();
  if (!OpenDesignInNewWindow(false, title)) return nullptr;
  return gCurrentDesign;
}

void DisposeDesignAndWindow(DesignRecord* design) {
  if (!design) return;
  auto* window = static_cast<WindowRef>(design->window);
  // DisposeDesignWindow disposes the design as well, so only one of the two branches may run. The
  // window is taken along only if it still refers to this very design; otherwise the record is
  // freed alone.
  if (window && IsValidWindow(window) && DesignOfWindow(window) == design)
    DisposeDesignWindow(window);
  else
    DisposeDesign(design);
}

}  // namespace

void InstallDesignWindowProcs(WindowProc window, WindowProc toolPalette, WindowProc statusBar) {
  // A null procedure keeps the one already set. Procedures are handed over when a window is made,
  // so this has to run before the first design window is created for the bars to get theirs.
  if (window) gDesignWindowProc = window;
  if (toolPalette) gDesignToolPaletteProc = toolPalette;
  if (statusBar) gDesignStatusBarProc = statusBar;
}

uint8_t ShellDesignWindowProc(WindowRef window, const WindowMessage* message) {
  switch (message->kind) {
    case kCloseBoxMessage:
      // A false answer means the window stays, so the pending close is called off; the message
      // counts as handled in both cases.
      if (!CloseDesignWindowAsUserAsked(window, 0)) CancelWindowClose();
      return 1;
    case kActivateMessage:
      // Deactivation changes nothing, so the last active design remains current while another kind
      // of window is in front. The design is set before the menu bar because installing the bar
      // may rebuild the footprint menu, which is done only with a current design.
      if (message->activating) {
        if (DesignRecord* design = DesignOfWindow(window)) {
          gCurrentDesign = design;
          InstallMenuBarForTool(0, 0, DrawFields(design)->menuBarWord);
        }
      }
      return 0;
    default:
      return 0;
  }
}

// ---- Creation ------------------------------------------------------------------------

bool NewDesignWindow(std::string_view title, DesignWindowSet* windows) {
  *windows = DesignWindowSet{};
  Rect r;
  GetDefaultDocumentRect(&r);
  r.bottom = int16_t(r.bottom - 10);
  WindowRef w = NewDocumentWindow(&r, title.empty() ? std::string_view("Untitled") : title, true, kDesignWindowKind,
                                  kDesignWindowStyle, gDesignWindowProc, nullptr, kDesignWindowIconId);
  if (!w) return false;
  SetWindowMinimumSize(w, kDesignWindowMinWidth, kDesignWindowMinHeight);
  SetWindowDrawingInset(w, kDesignDrawingInsetLeft, kDesignDrawingInsetTop);
  Rect extent{0, 0, gDesignExtent, gDesignExtent};
  SetWindowExtent(w, &extent);
  // Rect runs top, left, bottom, right: the palette is 48 wide down the whole extent, and the
  // status bar starts beside it at 50 and is 35 high.
  Rect paletteBounds{1, 1, int16_t(gDesignExtent + 1), 49};
  WindowRef palette = NewChildWindow(w, &paletteBounds, 0, gDesignToolPaletteProc, nullptr);
  Rect statusBounds{1, 50, 36, int16_t(gDesignExtent + 1)};
  WindowRef status = palette ? NewChildWindow(w, &statusBounds, 0, gDesignStatusBarProc, nullptr) : nullptr;
  // Both bars or nothing: the caller's set was cleared at the start and is filled only at the end,
  // so after a failure it holds no pointer to the disposed window.
  if (!palette || !status) {
    DisposeWindow(w);
    return false;
  }
  BringToFront(palette);
  BringToFront(status);
  *windows = DesignWindowSet{w, palette, status};
  return true;
}

void AttachDesignWindow(DesignRecord* design, const DesignWindowSet& windows, bool place) {
  if (!design || !windows.window) return;
  design->window = windows.window;
  design->toolPaletteWindow = windows.toolPalette;
  design->statusBarWindow = windows.statusBar;
  SetWRefCon(windows.window, design);
  if (windows.toolPalette) SetWRefCon(windows.toolPalette, design);
  if (windows.statusBar) SetWRefCon(windows.statusBar, design);
  // A design with a file takes its title from the file name, so "amp.scm" shows as "amp". Without
  // a file the copying goes the other way, from the window's title into the record's name, so the
  // title must be set before this call.
  if (!IsEmptyFileSpec(design->fileSpec)) {
    std::string name = FSSpecName(design->fileSpec);
    if (EndsWithNoCase(name, ".SCM")) name.resize(name.size() - 4);
    SetWTitle(windows.window, name);
  } else {
    Str255 title;
    StringToPStr(GetWTitle(windows.window), title);
    CopyNameMax17(title, design->name);
  }
  if (place) {
    Rect frame = design->windowFrame;
    // The fitted copy is used for the window; the frame stored in the record is not altered.
    if (FitRectToDesktop(&frame)) SetWindowBounds(windows.window, &frame);
    ScrollWindowTo(windows.window, design->viewOrigin.h, design->viewOrigin.v);
  }
}

bool NewUntitledDesign() {
  DesignWindowSet windows;
  if (!NewDesignWindow("", &windows)) return false;
  Str255 empty = {0};
  DesignRecord* design = NewDesignRecord(empty, windows.window, windows.toolPalette, windows.statusBar);
  if (!design) {
    DisposeWindow(windows.window);
    return false;
  }
  // Counted only once window and record both exist, so a failed attempt uses up no number. The
  // title comes before AttachDesignWindow, which copies it into the design's name.
  ++gUntitledCounter;
  SetWTitle(windows.window, "Untitled " + std::to_string(gUntitledCounter));
  AttachDesignWindow(design, windows, false);
  SetWindowScale(windows.window, design->viewScale, design->viewScale);
  InstallMenuBarForTool(0, 0, DrawFields(design)->menuBarWord);
  // Finds the design through the window's reference value to store rulersShown, so it has to
  // follow AttachDesignWindow.
  SetWindowBarsVisible(windows.window, true);
  ScrollWindowTo(windows.window, 0, 0);
  SelectWindow(windows.window);
  gCurrentDesign = design;
  return true;
}

bool CheckDesignWindowLimit() {
  if (gOpenDesignWindows >= gDesignWindowLimit) return false;
  return NewUntitledDesign();
}

bool OpenDesignInNewWindow(bool untitled, std::string_view name) {
  if (untitled) {
    // The slot is found before the window is made, so a full table never leaves a new window
    // without a slot.
    int16_t slot = -1;
    for (int16_t n = 0; n < SlotCount(); ++n)
      if (!gDesignWindows[n]) {
        slot = n;
        break;
      }
    if (slot < 0 || !CheckDesignWindowLimit()) return false;
    gDesignWindows[slot] = static_cast<WindowRef>(gCurrentDesign->window);
    return true;
  }
  // The window starts as an untitled design and is then renamed. It gets no slot in
  // gDesignWindows; the title keeps the whole name, the record at most 17 characters of it.
  if (!CheckDesignWindowLimit()) return false;
  auto* window = static_cast<WindowRef>(gCurrentDesign->window);
  SetWTitle(window, name);
  Str255 title;
  StringToPStr(name, title);
  CopyNameMax17(title, gCurrentDesign->name);
  return true;
}

void SetWindowBarsVisible(WindowRef window, bool visible) {
  if (!window) return;
  if (DesignRecord* design = DesignOfWindow(window)) design->rulersShown = visible ? 1 : 0;
  int16_t size = visible ? kDesignEdgeBarSize : 0;
  SetWindowEdgeBars(window, size, size);
}

// ---- Finding and opening -----------------------------------------------------------------

DesignRecord* DesignOfWindow(WindowRef window) {
  window = RootWindow(window);
  // The kind is checked before the cast because only a design window's reference value is known to
  // be a DesignRecord. The answer can still be none, for instance after DisposeDesignWindow has
  // cut the link.
  if (!window || !IsValidWindow(window) || GetWindowKind(window) != kDesignWindowKind) return nullptr;
  return static_cast<DesignRecord*>(GetWRefCon(window));
}

DesignRecord* FindDesignWindowForFile(const FSSpec* spec) {
  if (!spec || IsEmptyFileSpec(*spec)) return nullptr;
  const std::string path = FSSpecPath(*spec);
  for (WindowRef w = FindWindowOfKind(nullptr, kDesignWindowKind, kFindHiddenWindows); w;
       w = FindWindowOfKind(w, kDesignWindowKind, kFindHiddenWindows)) {
    DesignRecord* design = DesignOfWindow(w);
    if (design && !IsEmptyFileSpec(design->fileSpec) && FSSpecPath(design->fileSpec) == path) return design;
  }
  return nullptr;
}

void FinishOpenedDesignWindow(DesignRecord* design) {
  if (!design) return;
  auto* w = static_cast<WindowRef>(design->window);
  if (!w || !IsValidWindow(w)) return;
  Rect current;
  GetWindowBounds(w, &current);
  Rect& stored = design->windowFrame;
  // An empty or very small stored frame is replaced in the record by the window's present bounds.
  // The test below then fails, since nothing is smaller than itself, and the window stays where it
  // is.
  if (stored.bottom <= stored.top || stored.right <= stored.left || stored.right < 100 || stored.bottom < 100)
    stored = current;
  // The stored frame is applied only when both its right and bottom edges lie inside the present
  // ones: 800 by 600 against 1000 by 700 is used, 800 by 750 is not. Holding Control skips it.
  if (!ControlKeyHeld() && stored.right < current.right && stored.bottom < current.bottom) {
    Rect frame = stored;
    if (FitRectToDesktop(&frame)) SetWindowBounds(w, &frame);
  }
  // The scale is written back so that record and window agree; a stored 0 becomes 2, and 150
  // becomes 100.
  int16_t scale = std::clamp<int16_t>(DrawFields(design)->currentScale, 2, 100);
  DrawFields(design)->currentScale = scale;
  SetWindowScale(w, scale, scale);
  ScrollWindowTo(w, design->viewOrigin.h, design->viewOrigin.v);
  SetWindowBarsVisible(w, design->rulersShown != 0);
  InvalWindowPane(w, kAllPanes);
  SelectWindow(w);
  gCurrentDesign = design;
}

bool OpenDesignWindow(const FSSpec* spec) {
  if (!spec) return false;
  // A file that is already open is only brought forward, and this comes before the limit check so
  // that it works even when no further window may be opened.
  if (DesignRecord* shown = FindDesignWindowForFile(spec)) {
    SelectWindow(static_cast<WindowRef>(shown->window));
    gCurrentDesign = shown;
    return true;
  }
  if (gOpenDesignWindows >= gDesignWindowLimit) {
    ShowInfoMessage("Too many windows open. Unable to open another.");
    return false;
  }
  OSErr code = OpenDesignFileChecked(spec);
  switch (code) {
    case noErr:
      FinishOpenedDesignWindow(gCurrentDesign);
      return true;
    case kErrNoMemory:
      ShowInfoMessage("There is not enough memory available to load the file.");
      return false;
    case kErrCancelled:
      return false;
    default:
      // Files of the generations without a file tag are read by the older
      // reader, converted on the way; an empty file or a text is none of them.
      if (code == kErrNotDesignFile || code == OSErr(0x20002B5C)) {
        std::string cause = NotABoardFileCause(spec);
        if (cause.empty()) cause = UnreadableDesignHeadCause(spec);
        if (!cause.empty()) {
          ShowErrorAlert("\"" + FSSpecName(*spec) + "\" could not be opened. " + cause);
          return false;
        }
        // Success is judged by the count of open designs going up, since only then is
        // gCurrentDesign the design just read.
        const int16_t before = gOpenDesignWindows;
        OpenOlderDesign(spec, true);
        if (gOpenDesignWindows <= before) return false;
        FinishOpenedDesignWindow(gCurrentDesign);
        return true;
      }
      ShowFileErrorAlert(code, FSSpecName(*spec));
      return false;
  }
}

// ---- Closing -------------------------------------------------------------------------

bool CloseDesignWindowAsUserAsked(WindowRef window, int16_t flag) {
  return gBoardShellHooks.closeDesignWindow(window, flag);
}

void ReleaseDesignWindow(WindowRef window) {
  for (WindowRef& slot : gDesignWindows)
    if (slot == window) slot = nullptr;
  // The zoom state is found through the design, so this must run while the window still refers to
  // it.
  if (window && IsValidWindow(window))
    if (DesignRecord* design = DesignOfWindow(window)) ForgetDesignZoomState(design);
  if (!AnyDocumentWindowLeft(window)) {
    SetMenuBar(kNoWindowMenuBar);
    DrawMenuBar();
  }
}

void DisposeDesignWindow(WindowRef window) {
  window = RootWindow(window);
  if (!window || !IsValidWindow(window)) return;
  ReleaseDesignWindow(window);
  if (DesignRecord* design = DesignOfWindow(window)) {
    // Cut before the record is freed, so that a message arriving while the window goes down finds
    // no design instead of a freed one.
    SetWRefCon(window, nullptr);
    DisposeDesign(design);
  }
  DisposeWindow(window);
  if (!AnyDocumentWindowLeft(window)) {
    SetMenuBar(kNoWindowMenuBar);
    DrawMenuBar();
  }
}

bool ControlKeyHeld() { return IsKeyDown(kVKControl); }

void InstallDesignWindowHooks() {
  // From here on the database makes and disposes designs together with their windows, and its
  // requests are subject to the window limit.
  gDatabaseHooks.shell.newDesignRecord = NewDesignWithWindow;
  gDatabaseHooks.shell.disposeDesign = DisposeDesignAndWindow;
}

// ---- Refreshing --------------------------------------------------------------------------

void RefreshWindowControls(int16_t kind, int16_t part) {
  if (kind != kDesignWindowKind && kind != kFootprintWindowKind) return;
  WindowRef w = FindWindowOfKind(nullptr, kind, 0);
  if (!w) return;
  // The selected pane is remembered and set again at the end, so a caller in the middle of drawing
  // keeps its pane.
  int16_t pane = GetWindowPane(w);
  switch (part) {
    case 0:
      InvalWindowPane(w, kAllPanes);
      break;
    case 1:
      InvalWindowPane(w, kMainPane);
      break;
    case 2:
      InvalWindowPane(w, kHorizontalBarPane);
      break;
    case 3:
      InvalWindowPane(w, kVerticalBarPane);
      break;
    case 4:
      InvalWindowPane(w, kCornerPane);
      break;
    default:
      break;
  }
  SetWindowPane(w, pane);
}

void RefreshWindowAppearance(int16_t kind) { RefreshWindowControls(kind, 0); }

// ---- Menu bars -----------------------------------------------------------------------------

void InstallMenuBarForTool(int16_t mode, int16_t elementKind, int16_t paletteItem) {
  // An installed programMenuBar hook takes over completely: neither gMenuBarForTool nor
  // gPadToolBar is updated then.
  if (gBoardShellHooks.programMenuBar) {
    gBoardShellHooks.programMenuBar(mode);
    return;
  }
  int16_t bar = gMenuBarForTool;
  // The first matching test wins, so the order matters where ranges and single kinds could meet. 0
  // is not a bar but tells the caller to keep the present one.
  auto byKind = [&](int16_t k) -> int16_t {
    if (k == kNoElementKind) return 26;
    if ((k >= kRoundPadKind && k <= kRectPadVKind) || k == kTargetKind ||
        (k >= kSpokePadRoundKind && k <= kSpokePadRectKind) || (k >= kThermalRoundKind && k <= kOldRectFrameKind) ||
        k == 63)
      return 30;
    if (k == kLineKind || k == kRectFrameKind || k == kOvalFrameKind || k == kRectFilledKind || k == kOvalFilledKind ||
        k == kEdgeConnectorHKind || k == kEdgeConnectorVKind || k == kArcKind || k == kArcWedgeKind ||
        k == kTriangleFrameKind || k == kTriangleFilledKind || k == kLinePadKind || (k >= kTickedLineKind && k <= 61) ||
        k == kLineFrameKind || k == kArcFrameKind)
      return 31;
    if (k == kDipVKind || k == kDipHKind || k == kSmDipVKind || k == kSmDipHKind) return 32;
    if (k == kHoleKind) return 42;
    if (k == kDConnectorVKind || k == kDConnectorHKind || k == kDConnectorMirroredVKind ||
        k == kDConnectorMirroredHKind)
      return 33;
    if (k == kToPackageKind) return 34;
    if (k >= kSoicVKind && k <= kFlatPackKind) return 35;
    if (k == kPadArrayKind) return 47;
    if (k == kEuroConnectorKind) return 36;
    if (k == kPadPairKind) return 37;
    if (k == 62 || (k >= 64 && k <= 67)) return 38;
    if (k >= 68 && k <= 72) return 39;
    if (k == kSmtPadPairKind) return 43;
    if (k == kAreaRectKind || k == kAreaOvalKind) return 44;
    return 0;  // the bar chosen before stays
  };
  if (mode == -1) {
    bar = 56;
  } else if (mode == 0) {
    bar = paletteItem == 1301 ? 41 : paletteItem == 1305 ? 44 : 26;
  } else if (mode == 4 || mode == 35 || mode == 36) {
    if (int16_t b = byKind(elementKind)) bar = b;
  } else if (mode == 7 || mode == 8 || mode == 39) {
    bar = 41;
  } else if (mode == 33) {
    if (elementKind == kLineKind || elementKind == kRectFrameKind || elementKind == kArcKind ||
        (elementKind >= kAreaRectKind && elementKind <= kArcFrameKind))
      bar = 44;
  } else {
    bar = 26;
  }
  // These two palette items turn the pad tool flag on in every mode but replace the bar only in
  // mode 4. There kRoundPadKind, which gives 30 above, gets 46 instead.
  if (paletteItem == 1304 || paletteItem == 2303) {
    if (mode == 4)
      bar = elementKind == kSmtPadPairKind                                   ? 43
            : (elementKind >= kRoundPadKind && elementKind <= kRectPadVKind) ? 46
            : (elementKind == kDipVKind || elementKind == kDipHKind)         ? 45
                                                                             : 35;
    gPadToolBar = 1;
  } else {
    gPadToolBar = 0;
  }
  gMenuBarForTool = bar;
  // When the chosen bar cannot be set, the remembered value falls back too, so the next call that
  // keeps the present bar starts from one in use.
  if (!SetMenuBar(bar)) {
    gMenuBarForTool = kDesignMenuBar;
    SetMenuBar(kDesignMenuBar);
  }
  // Follows SetMenuBar so that the rebuild works on the bar just installed, and precedes
  // DrawMenuBar so that its result is drawn.
  if ((gMenuFlags & kFootprintMenuFlag) && gCurrentDesign && gBoardShellHooks.rebuildFootprintMenu)
    gBoardShellHooks.rebuildFootprintMenu();
  DrawMenuBar();
}

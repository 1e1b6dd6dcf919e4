#include "schematic/editor/windows/SheetWindows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "platform/core/KeptPastReleases.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/textwindows/TextWindows.h"
#include "schematic/editor/windows/SelectionHilite.h"
#include "schematic/editor/windows/SheetOverlay.h"
#include "suite/dialogs/CommonDialogs.h"

int16_t gDefaultGrid = 9;
bool gQuittingSchematic = false;

namespace {

constexpr int32_t kSaveChangesDialogId = 1042;
constexpr int16_t kSaveChangesTextItem = 5;
constexpr int16_t kSaveChangesIconItem = 6;
constexpr int16_t kSaveButton = 1, kDiscardButton = 3;
constexpr uint16_t kSheetWindowStyle =
    kWindowCloseBox | kWindowGrowBox | kWindowZoomBox | kWindowHorizontalScrollBar | kWindowVerticalScrollBar;

int32_t gUntitledCount = 0;
constexpr int16_t kCustomScaleLimit = 950;
constexpr int16_t kMinZoomScale = 2;
constexpr int16_t kMinZoomDrag = 9;

std::map<const SheetRecord*, SelectionHilite*>& Hilites() {
  // Hilites of windows closed without the sheet windows' own close (a
  // project's sheets leaving with it) are given back at exit, and a later
  // release may still look a sheet up.
  static auto& hilites = KeptPastReleases<std::map<const SheetRecord*, SelectionHilite*>>();
  static const bool registered = (ReleaseAtExit([] {
                                    for (auto& [sheet, hilite] : hilites) DisposeSelectionHilite(hilite);
                                    hilites.clear();
                                  }),
                                  true);
  (void)registered;
  return hilites;
}

// The sheet may be freed already (a closed window's): only its address and
// the window it had are used.
void ForgetHilite(const SheetRecord* sheet, WindowRef window) {
  ForgetSheetOverlay(sheet, window);
  auto it = Hilites().find(sheet);
  if (it == Hilites().end()) return;
  DisposeSelectionHilite(it->second);
  Hilites().erase(it);
}

SheetWindowHandlers gHandlers;

// A pane passes its messages to the procedure the tools handed down.
uint8_t PaletteProc(WindowRef window, const WindowMessage* message) {
  return gHandlers.palette ? gHandlers.palette(window, message) : 0;
}
uint8_t ToolStripProc(WindowRef window, const WindowMessage* message) {
  return gHandlers.toolStrip ? gHandlers.toolStrip(window, message) : 0;
}

// Set while a sheet's saved frame is given back to its window.
bool gRestoringSheetView = false;

// The window's frame and the top-left of its visible area are kept in the
// sheet's page-setup block, which is written back into its file when the
// sheet closes (without touching the file's modification time).
void KeepSheetWindowState(SheetRecord* sheet, WindowRef window) {
  if (!sheet || gRestoringSheetView) return;
  Rect frame{}, visible{};
  GetWindowBounds(window, &frame);
  GetWindowVisibleRect(window, &visible);
  const Point scroll{visible.top, visible.left};
  SheetPrintBlock& block = sheet->printBlock;
  if (std::memcmp(&block.windowFrame, &frame, sizeof frame) == 0 &&
      std::memcmp(&block.scrollPosition, &scroll, sizeof scroll) == 0)
    return;
  block.windowFrame = frame;
  block.scrollPosition = scroll;
  block.flags |= kPrintBlockWindowChanged | kPrintBlockMustWrite;
}

uint8_t SheetWindowProc(WindowRef window, const WindowMessage* message) {
  SheetRecord* sheet = SheetOfWindow(window);
  if (message->kind == kCloseBoxMessage) {
    // The content handler first finishes what is under way (the text typed in
    // place belongs to the sheet the close may save).
    if (sheet && gHandlers.content) gHandlers.content(window, message);
    CloseSheetWindow(window);
    return 1;
  }
  if (message->kind == kActivateMessage && message->activating && sheet) ShowSheetDocument(sheet);
  const uint8_t handled = gHandlers.content ? gHandlers.content(window, message) : 0;
  // Moved, sized or scrolled: the place is kept (after the window has scrolled).
  if (message->kind == kFrameChangedMessage || message->kind == kScrollBarMessage || message->kind == kWheelMessage)
    KeepSheetWindowState(SheetOfWindow(window), window);
  return handled;
}

std::string WithoutScmExtension(std::string name) {
  if (name.size() > 4 && EndsWithNoCase(name, ".SCM")) name.resize(name.size() - 4);
  return name;
}

struct SaveChangesRecord {
  std::string text;
};

// Any item but the icon ends the question with that item.
int16_t SaveChangesProc(DialogRef dialog, const DialogMessage* message) {
  if (message->kind == kDialogInit) {
    auto* rec = static_cast<SaveChangesRecord*>(GetDialogUserData(dialog));
    SetDialogItemText(dialog, kSaveChangesTextItem, rec->text);
  }
  if (message->kind == kDialogItemHit && message->item != kSaveChangesIconItem) {
    EndDialogWithItem(dialog, message->item);
    return 1;
  }
  return 0;
}

// What a new sheet takes from the preferences: the document settings and the
// grid chosen last.
void TakeNewSheetPreferences(SheetRecord* sheet) {
  if (gSchematicPrefs)
    std::memcpy(sheet->stored.netNamePrefix, &gSchematicPrefs->documentSettings, sizeof(DocumentSettings));
  sheet->stored.gridStep = gDefaultGrid;
}

SaveChangesAnswer AskToSaveSheet(SheetRecord* sheet) { return AskSaveChanges(SheetTitle(sheet)); }

// The text window's question answers 1 save, 2 discard, 0 cancel.
int16_t AskToSaveText(std::string_view title) {
  switch (AskSaveChanges(std::string(title))) {
    case kSaveChanges:
      return 1;
    case kDiscardChanges:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

int16_t WindowKindIconId(int16_t kind) {
  switch (kind) {
    case kSheetWindowKind:
      return 11;
    case kSymbolEditorWindowKind:
      return 12;
    case kProjectWindowKind:
      return 13;
    case kEcoLogWindowKind:
      return 14;
    default:
      return 0;
  }
}

bool NewSheetWindow(const std::string& title, SheetWindowPanes* panes) {
  *panes = SheetWindowPanes{};
  Rect frame{};
  GetDefaultDocumentRect(&frame);
  frame.bottom = int16_t(frame.bottom - 10);
  WindowRef window = NewDocumentWindow(&frame, title.empty() ? "Untitled" : title, false, kSheetWindowKind,
                                       kSheetWindowStyle, SheetWindowProc, nullptr, WindowKindIconId(kSheetWindowKind));
  if (!window) return false;
  SetWindowMinimumSize(window, kSheetWindowMinWidth, kSheetWindowMinHeight);
  SetWindowDrawingInset(window, kSheetContentInsetLeft, kSheetContentInsetTop);
  SetWindowExtent(window, &kDrawingArea);
  // {top, left, bottom, right}, each moved in by one pixel from the frame.
  const Rect paletteRect{1, 1, 32001, kSheetPaletteWidth + 1};
  const Rect stripRect{1, kSheetPaletteWidth + 2, kSheetToolStripHeight + 1, 32001};
  WindowRef palette = NewChildWindow(window, &paletteRect, kSheetPaletteKind, PaletteProc, nullptr);
  WindowRef strip = NewChildWindow(window, &stripRect, kSheetToolStripKind, ToolStripProc, nullptr);
  if (!palette || !strip) {
    DisposeWindow(window);
    return false;
  }
  *panes = SheetWindowPanes{window, palette, strip};
  return true;
}

SheetRecord* SheetOfWindow(WindowRef window) {
  if (!window || !IsValidWindow(window) || GetWindowKind(window) != kSheetWindowKind) return nullptr;
  return static_cast<SheetRecord*>(GetWRefCon(window));
}

std::string SheetTitle(const SheetRecord* sheet) {
  if (!sheet) return std::string();
  if (SheetHasFile(sheet)) return WithoutScmExtension(FSSpecName(sheet->fileSpec));
  WindowRef window = static_cast<WindowRef>(sheet->window);
  return window && IsValidWindow(window) ? GetWTitle(window) : std::string("Untitled");
}

namespace {

// The frame the sheet kept, when the desktop can show it, and its scroll
// position: the window as it was left.
void RestoreSheetWindowState(SheetRecord* sheet, WindowRef window) {
  const SheetPrintBlock& block = sheet->printBlock;
  const Rect kept = block.windowFrame;
  const Point scroll = block.scrollPosition;
  gRestoringSheetView = true;
  Rect frame = kept;
  if (frame.right > frame.left && frame.bottom > frame.top && FitRectToDesktop(&frame)) SetWindowBounds(window, &frame);
  if (scroll.h > 0 || scroll.v > 0) ScrollWindowTo(window, scroll.h, scroll.v);
  gRestoringSheetView = false;
}

}  // namespace

void BindSheetToWindow(SheetRecord* sheet, const SheetWindowPanes& panes, bool restoreView) {
  sheet->window = panes.window;
  // A fresh hilite: one left behind by a sheet freed at this address, or by
  // the sheet's earlier window, would show what is no longer selected.
  ForgetHilite(sheet, panes.window);
  Hilites()[sheet] = NewSelectionHilite();
  SetWRefCon(panes.window, sheet);
  // An untitled sheet keeps its name in its window: a name in the file
  // specification would make the first save write a file without asking
  // where.
  if (SheetHasFile(sheet)) SetWTitle(panes.window, SheetTitle(sheet));
  if (restoreView) {
    SetWindowRulers(panes.window, sheet->stored.showRulers != 0);
    RestoreSheetWindowState(sheet, panes.window);
  } else {
    sheet->stored.showRulers = 0;
  }
}

SheetRecord* NewUntitledSheet() {
  SheetWindowPanes panes;
  if (!NewSheetWindow("", &panes)) return nullptr;
  SheetRecord* sheet = NewSheetRecord();
  if (!sheet) {
    DisposeWindow(panes.window);
    return nullptr;
  }
  ++gUntitledCount;
  SetWTitle(panes.window, "Untitled " + std::to_string(gUntitledCount));
  BindSheetToWindow(sheet, panes, false);
  ShowSheetDocument(sheet);
  ShowWindow(panes.window);
  SelectWindow(panes.window);
  return sheet;
}

int32_t UntitledSheetCount() { return gUntitledCount; }

SheetRecord* OpenSheetDocumentInWindow(const FSSpec* file) {
  SheetRecord* sheet = OpenSchematicDocument(file);
  if (!sheet) return nullptr;
  if (WindowRef window = static_cast<WindowRef>(sheet->window); window && IsValidWindow(window)) {
    SelectWindow(window);
    return sheet;
  }
  SheetWindowPanes panes;
  if (!NewSheetWindow(SheetTitle(sheet), &panes)) {
    DisposeSheetRecord(sheet);
    return nullptr;
  }
  BindSheetToWindow(sheet, panes, true);
  ShowSheetDocument(sheet);
  ShowWindow(panes.window);
  SelectWindow(panes.window);
  return sheet;
}

SheetRecord* FindFirstSheetWindow() {
  WindowRef window = FindWindowOfKind(nullptr, kSheetWindowKind, 0);
  return SheetOfWindow(window);
}

void CloseSheetWindow(WindowRef window) {
  SheetRecord* sheet = SheetOfWindow(window);
  KeepSheetWindowState(sheet, window);
  if (sheet && sheet->projectSheetNumber > 0) {
    // A project sheet stays loaded in its project, without its window.
    gProjectSheetWindowClosings.Run(sheet);
    sheet->window = nullptr;
    InvalProjectWindowRow(sheet->projectSheetNumber);
  } else if (sheet && !CloseSheet(sheet, kCloseAsking)) {
    CancelWindowClose();
    return;
  }
  // The sheet is gone: its hilite goes by its old address.
  ForgetHilite(sheet, window);
  DisposeWindow(window);
  gCurrentSheet = FindFirstSheetWindow();
  if (gCurrentSheet) ShowSheetDocument(gCurrentSheet);
}

void SetWindowRulers(WindowRef window, bool show) {
  if (SheetRecord* sheet = SheetOfWindow(window)) sheet->stored.showRulers = show ? 1 : 0;
  SetWindowEdgeBars(window, show ? kRulerSize : 0, show ? kRulerSize : 0);
}

SaveChangesAnswer AskSaveChanges(const std::string& name) {
  SaveChangesRecord rec{"Save changes to \"" + name + "\" before " + (gQuittingSchematic ? "quitting?" : "closing?")};
  HideStatusNote();
  switch (RunModalDialog(kSaveChangesDialogId, kSaveQuestionDialogFlags, SaveChangesProc, &rec)) {
    case kSaveButton:
      return kSaveChanges;
    case kDiscardButton:
      return kDiscardChanges;
    default:
      return kCancelClose;
  }
}

SelectionHilite* SheetHilite(const SheetRecord* sheet) {
  auto it = Hilites().find(sheet);
  return it == Hilites().end() ? nullptr : it->second;
}

bool ZoomWindowToRect(WindowRef window, const Point* mouse, Rect rect, int16_t* scale) {
  int16_t scaleH = 100, scaleV = 100;
  GetWindowScale(window, &scaleH, &scaleV);
  if (mouse) {
    if (!DragGrayRect(*mouse, &rect)) return false;
    if ((rect.right - rect.left) * scaleH / 100 < kMinZoomDrag ||
        (rect.bottom - rect.top) * scaleV / 100 < kMinZoomDrag)
      return false;
  }
  Rect content{};
  GetWindowPaneRect(window, kMainPane, &content);
  const double width = std::max(1, rect.right - rect.left);
  const double height = std::max(1, rect.bottom - rect.top);
  const double fit = std::min((content.right - content.left) / width, (content.bottom - content.top) / height);
  const int16_t zoomed =
      int16_t(std::clamp(std::floor(fit * 100.0 + 0.5), double(kMinZoomScale), double(kCustomScaleLimit)));
  if (zoomed == scaleH && zoomed == scaleV) return false;
  SetWindowScale(window, zoomed, zoomed);
  if (SheetRecord* sheet = SheetOfWindow(window)) sheet->viewScale = zoomed;
  Rect visible{};
  GetWindowVisibleRect(window, &visible);
  const int16_t centreH = int16_t((rect.left + rect.right) / 2);
  const int16_t centreV = int16_t((rect.top + rect.bottom) / 2);
  ScrollWindowTo(window, int16_t(centreH - (visible.right - visible.left) / 2),
                 int16_t(centreV - (visible.bottom - visible.top) / 2));
  if (scale) *scale = zoomed;
  return true;
}

HookChain<void(SheetRecord* sheet)> gProjectSheetWindowClosings;

void HandSheetWindowHandlers(const SheetWindowHandlers& handlers) { gHandlers = handlers; }
const SheetWindowHandlers& SheetWindowHandlersInUse() { return gHandlers; }

void InstallSheetWindowHooks() {
  gSchematicDatabaseHooks.documents.askSaveChanges = AskToSaveSheet;
  gSchematicDatabaseHooks.newSheetPreferences = TakeNewSheetPreferences;
  HandTextSaveQuestion(AskToSaveText);
}

uint8_t DrawSheetWindowPane(WindowRef window, const WindowMessage* message) {
  SheetRecord* sheet = SheetOfWindow(window);
  if (message->kind != kUpdateMessage || !sheet) return 0;
  Rect area = message->updateRect;
  if (message->pane == kMainPane) {
    const bool pushed = PushSheetDrawFlags();
    gSheetDrawFlags = (gSheetDrawFlags & ~kSheetDrawPrinting) | kSheetDrawColor | kSheetDrawPinMarkers;
    SetSheetBackColor();
    EraseRect(&area);
    SheetDrawState state;
    state.windowActive = FindWindowOfKind(nullptr, kDocumentsAndDialogsKind, 0) == window;
    state.tool = sheet->currentTool;
    DrawSheet(sheet, &area, &state);
    DrawSheetOverlay(sheet, state.windowActive, state.mousePressed);
    if (pushed) PopSheetDrawFlags();
    return 1;
  }
  DrawWindowRulerPane(window, message->pane, area, sheet->stored.gridStep);
  return 1;
}

void DrawWindowRulerPane(WindowRef window, int16_t pane, const Rect& area, int32_t gridStep) {
  SetSheetBackColor();
  Rect erased = area;
  EraseRect(&erased);
  if (pane == kCornerPane) {
    DrawSheetRulerCorner();
    return;
  }
  Rect visible{};
  GetWindowVisibleRect(window, &visible);
  int16_t scaleH = 100, scaleV = 100;
  GetWindowScale(window, &scaleH, &scaleV);
  DrawSheetRuler(pane, visible, gridStep, pane == kHorizontalBarPane ? scaleH : scaleV);
  RedrawRulerMark(window, pane);
}

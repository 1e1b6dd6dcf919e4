// What the tests of the board editing code share: the program-wide start
// values (factory defaults, sine table, stroke font, text styles, frame
// patterns), a scripted presenter, offscreen canvases with pixel probes, and
// design windows made as the shell makes them (a document window of kind 264
// with its tool palette and status bar children) with the editing code's
// procedures, and small designs built in code.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/selection/SelectionTool.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/window/DesignWindow.h"
#include "board/editing/window/ToolPalette.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "kit/TextStyle.h"
#include "platform/core/Memory.h"
#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "platform/draw/QtBridge.h"
#include "platform/draw/QuickDraw.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Events.h"
#include "platform/ui/ViewSupport.h"
#include "platform/ui/Windows.h"
#include "suite/text/StrokeFont.h"
#include "tests/board/support/TestPoints.h"
#include "tests/support/Canvas.h"

namespace editing_test {

using ::Pt;
inline Rect Box(int left, int top, int right, int bottom) {
  return Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}

// An element of a kind at a point: PARAM1..4, pin index, layer; bounds
// around the point as wide as `half` (0: W / 2).
inline DesignElement Element(int16_t kind, Point p, int16_t p1, int16_t p2 = 0, int16_t p3 = 0, int16_t p4 = 0,
                             int16_t pin = 0, int16_t layer = 2, int16_t half = 0) {
  DesignElement e;
  if (half == 0) half = int16_t(std::max<int>(p1, p3) / 2 + 1);
  SetElement(&e, p1, p2, p3, p4, pin, 0, kind, layer, p,
             Rect{int16_t(p.v - half), int16_t(p.h - half), int16_t(p.v + half), int16_t(p.h + half)});
  return e;
}

// An offscreen colour port made current for the life of the object.
using test_canvas::Canvas;

// Program-wide start values, a scripted presenter, and clean-up of designs
// and windows.
class EditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousProgram_ = ResourceProgram();
    SetResourceProgram("boardeditor");
    savedDefaults_ = gDesignDefaults;
    defaults_ = std::make_unique<DefaultsRecord>();
    std::memset(defaults_.get(), 0, sizeof(DefaultsRecord));
    gDesignDefaults = defaults_.get();
    InitGlobalDefaults();
    FillFactoryDefaults();
    gDesignDefaults->textSuppressBelow = 0;
    // Inches, whatever a test before this one chose.
    savedMetricUnits_ = gMetricUnits;
    gMetricUnits = 0;
    InitSineTable();
    InitStrokeFont();
    InitTextStyles();
    InitTextRecordPool();
    InitDefaultTextStyle();
    if (!gLibraryChannel) InitLibraryChannels();
    gLibraryChannelIndex = kChannelInternal;
    ResetShellHooks();
    ResetConnectivityHooks();
    ResetEditingHooks();
    gDatabaseHooks.connectivity.drawBoardElement = [](uint8_t, const DesignElement* e, uint8_t highlight, int16_t) {
      DesignRecord* d = gCurrentDesign;
      DrawBoardElement(d ? d->diagonalSpokes : 0, e, 0, highlight, 0, 0, d ? &d->layerDisplayTable : nullptr);
    };
    gZoomScale = 10;
    gPrinting = 0;
    gStandardPatternIndex = 1;
    gAllLayersMode = 0;
    gMaskDrawing = gOutlinePads = gHideFlaggedElements = gPatternedObject = 0;
    gDrawingDisabled = 0;
    gCrossHairShown = 0;
    gCrossHairDesign = nullptr;
    gBendStyle = 0;
    gRoutePending = gRouterEngaged = gTraceAvoidance = 0;
    gRouterDesign = nullptr;
    gValidateRequested = 0;
    gChannelPlacementArmed = 0;
    gDrcMarkAll = 0;
    gCurrentDesign = nullptr;
    gOpenDesignWindows = 0;
  }

  void TearDown() override {
    for (WindowRef w : GetWindowList())
      if (GetWindowKind(w) == kDesignWindowKind) CloseDesignWindow(w, true);
    for (WindowRef w : GetWindowList()) DisposeWindow(w);
    UpdateWindows();
    while (gCurrentDesign) DisposeDesign(gCurrentDesign);
    // What a case copied or cut stays in the program-wide scrap: a later case's
    // Paste items would read it.
    for (Handle scrap : {gScrapDocument, gWorkScrap}) FreeScrapContents(scrap);
    for (int16_t vk : {kVKShift, kVKControl, kVKMenu, kVKEscape, kVKLeftButton}) UserKeyState(vk, false);
    ResetEditingHooks();
    ResetConnectivityHooks();
    ResetShellHooks();
    if (defaults_->namePool) DisposeStringPool(defaults_->namePool);
    gDesignDefaults = savedDefaults_;
    gMetricUnits = savedMetricUnits_;
    SetResourceProgram(previousProgram_);
  }

  // A design record without windows, current.
  DesignRecord* NewBareDesign() {
    Str255 name;
    CToPStr("TEST", name);
    DesignRecord* design = NewDesignRecord(name, nullptr, nullptr, nullptr);
    EXPECT_NE(design, nullptr);
    return design;
  }

  // A design window as the shell makes it: kind 264, drawing area inset for
  // the tool palette (48 pixels down the left) and the status bar (35 pixels
  // along the top), the board's extent, edge bars of 14 pixels, at the scale.
  DesignRecord* NewDesignWindow(int16_t scale = 10, Rect bounds = Box(40, 60, 840, 660)) {
    WindowRef w = NewDocumentWindow(&bounds, "Test design", true, kDesignWindowKind, 55, DesignWindowProc, nullptr);
    EXPECT_NE(w, nullptr);
    SetWindowDrawingInset(w, 50, 37);
    Rect extent{0, 0, 32000, 32000};
    SetWindowExtent(w, &extent);
    Rect paletteBounds = Box(1, 1, 49, 32001);
    WindowRef palette = NewChildWindow(w, &paletteBounds, 0, DesignToolPaletteProc, nullptr);
    Rect statusBounds = Box(50, 1, 32001, 36);
    WindowRef status = NewChildWindow(w, &statusBounds, 0, DesignStatusBarProc, nullptr);
    BringToFront(palette);
    BringToFront(status);
    Str255 name;
    CToPStr("TEST", name);
    DesignRecord* design = NewDesignRecord(name, w, palette, status);
    EXPECT_NE(design, nullptr);
    SetWRefCon(w, design);
    SetWRefCon(palette, design);
    SetWRefCon(status, design);
    SetWindowScale(w, scale, scale);
    ZoomLevel(design) = scale;
    design->rulersShown = 1;
    SetWindowEdgeBars(w, 14, 14);
    SelectWindow(w);
    Redraw();
    return design;
  }

  static WindowRef WindowOf(DesignRecord* design) { return static_cast<WindowRef>(design->window); }
  static WindowRef PaletteOf(DesignRecord* design) { return static_cast<WindowRef>(design->toolPaletteWindow); }

  // Sends the pending updates and brings the pane images up to date.
  static void Redraw() {
    UpdateWindows();
    FlushWindowDrawing();
  }
  static void RedrawAll(DesignRecord* design) {
    InvalWindowPane(WindowOf(design), kAllPanes);
    Redraw();
  }

  // The main pane's image of a design window.
  static const QImage& MainImage(DesignRecord* design) { return *GetWindowPaneImage(WindowOf(design), kMainPane); }
  // A pixel of the main pane at a board point (the window's scroll and scale).
  static uint32_t BoardPixel(DesignRecord* design, Point p) {
    WindowRef w = WindowOf(design);
    Rect visible;
    GetWindowVisibleRect(w, &visible);
    int16_t sh = 100, sv = 100;
    GetWindowScale(w, &sh, &sv);
    int x = int((int64_t(p.h) - visible.left) * sh / 100);
    int y = int((int64_t(p.v) - visible.top) * sv / 100);
    const QImage& image = MainImage(design);
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return 0xFFFFFFFFu;
    return image.pixel(x, y) & 0x00FFFFFFu;
  }
  // The content pixel of a window (a design window, a footprint editor) at a
  // board point, and the same point on the screen.
  static Point BoardToContent(WindowRef w, Point board) {
    Rect main, visible;
    GetWindowPaneRect(w, kMainPane, &main);
    GetWindowVisibleRect(w, &visible);
    int16_t sh = 100, sv = 100;
    GetWindowScale(w, &sh, &sv);
    return Point{int16_t(main.top + (board.v - visible.top) * sv / 100),
                 int16_t(main.left + (board.h - visible.left) * sh / 100)};
  }
  static Point BoardToGlobal(WindowRef w, Point board) {
    Rect b;
    GetWindowBounds(w, &b);
    const Point c = BoardToContent(w, board);
    return Point{int16_t(b.top + c.v), int16_t(b.left + c.h)};
  }
  static Point BoardToContent(DesignRecord* design, Point board) { return BoardToContent(WindowOf(design), board); }
  static Point BoardToGlobal(DesignRecord* design, Point board) { return BoardToGlobal(WindowOf(design), board); }
  // A pixel of the tool palette.
  static uint32_t PalettePixel(DesignRecord* design, int h, int v) {
    return GetWindowPaneImage(PaletteOf(design), kMainPane)->pixel(h, v) & 0x00FFFFFFu;
  }

  // A click in the tool palette at a point of the palette (its own pixels).
  static void ClickPalette(DesignRecord* design, int h, int v, uint8_t modifiers = 0, uint8_t clicks = 1) {
    WindowRef palette = PaletteOf(design);
    Rect b;
    GetWindowBounds(palette, &b);
    Point content{int16_t(b.top + v), int16_t(b.left + h)};
    UserMouseDown(WindowOf(design), content, kPrimaryButton, modifiers, clicks);
    Point global = content;
    UserMouseUp(global, kPrimaryButton);
    Redraw();
  }
  // A click on a palette cell (at its centre).
  static void ClickCell(DesignRecord* design, int16_t cell, uint8_t modifiers = 0) {
    Rect r;
    GetStripEntryRect(ViewState(design)->toolPaletteStrip, cell, &r);
    ASSERT_LT(r.left, r.right) << "cell " << cell << " is not on the page shown";
    ClickPalette(design, (r.left + r.right) / 2, std::min((r.top + r.bottom) / 2, r.top + 10), modifiers);
  }

  // A device (object) with the elements, on their layers, appended to the design.
  static Handle AddObject(DesignRecord* design, std::initializer_list<DesignElement> elements, int16_t number = 0,
                          uint16_t flags = 0) {
    Handle object = NewObjectHeader(&design->objectListHead, &design->objectListTail);
    EXPECT_NE(object, 0u);
    Rect bounds = kEmptyBounds;
    uint8_t layers[4] = {};
    for (const DesignElement& e : elements) {
      AppendElement(object, &e);
      UnionRect(&bounds, &e.bounds, &bounds);
      if (e.layer >= 1 && e.layer <= 32) BitSet(layers, e.layer - 1);
    }
    DesignObject* o = HandleAs<DesignObject>(object);
    o->number = number ? number : int16_t(CountObjects(design));
    o->bounds = bounds;
    std::memcpy(o->layers, layers, 4);
    StoreBitWord(o->flags, flags);
    return object;
  }
  // A text of the design with its top left corner at the point, on the layer,
  // of the kind (a pin node or kText...) and object, in the style.
  static TextRecord* AddText(DesignRecord* d, const char* s, Point topLeft, int16_t layer, int16_t type, int16_t object,
                             bool vector, TextStyle* style) {
    TextRecord* t = NewTextRecord(&d->textListHead, &d->textListTail);
    Str255 p;
    CToPStr(s, p);
    t->style = style;
    t->stored.layer = layer;
    t->stored.pinNode = type;
    t->stored.objectIndex = object;
    SetTextFlag(t, kTextVector, vector);
    UpdateTextRecord(t, d->labelPool, topLeft, p);
    return t;
  }
  static int CountObjects(DesignRecord* design) {
    int n = 0;
    for (Handle h = design->objectListHead; h; h = HandleAs<DesignObject>(h)->next) ++n;
    return n;
  }

  // Layer colours of the design's colour mode: layer n drawn in colour.
  static void SetLayerColour(DesignRecord* design, int16_t layer, int32_t colour) {
    design->layerDisplayTable.displayMode = kDisplayColour;
    design->layerDisplayTable.entries[layer].modes[kDisplayColour].colour = colour;
    design->layerDisplayTable.entries[layer].modes[kDisplayColour].pattern = 1;
  }

  // The whole window as a person sees it: the panes and the child windows
  // at their places.
  static QImage WindowPicture(WindowRef window) {
    Rect b;
    GetWindowBounds(window, &b);
    QImage out(b.right - b.left, b.bottom - b.top, QImage::Format_RGB32);
    out.fill(0xFFD0D0D0);
    QPainter painter(&out);
    for (int16_t pane : {kMainPane, kHorizontalBarPane, kVerticalBarPane, kCornerPane}) {
      const QImage* image = GetWindowPaneImage(window, pane);
      Rect r;
      GetWindowPaneRect(window, pane, &r);
      if (image && !image->isNull()) painter.drawImage(QPoint(r.left, r.top), *image);
    }
    std::vector<WindowRef> children = GetChildWindows(window);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      const QImage* image = GetWindowPaneImage(*it, kMainPane);
      Rect r;
      GetWindowBounds(*it, &r);
      if (image && !image->isNull()) painter.drawImage(QPoint(r.left, r.top), *image);
    }
    return out;
  }

  testing_platform::ScriptedPresenter presenter_;

 private:
  std::string previousProgram_;
  DefaultsRecord* savedDefaults_ = nullptr;
  uint8_t savedMetricUnits_ = 0;
  std::unique_ptr<DefaultsRecord> defaults_;
};

}  // namespace editing_test

#include "board/editing/drawing/StatusTexts.h"

#include <cstdlib>

#include "board/database/records/BoardPredicates.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"

Point gReadoutReference = {0, 0};
uint8_t gReadoutShown = 0;
Point gLastReadoutPoint = {0, 0};
Point gReadoutOffset = {0, 0};

namespace {

// The status bars' 7-point text (9 pixels on a screen of 96 dots per inch,
// as the layer cells use).
constexpr int16_t kSevenPoint = 9;

std::string gShownTexts[3];

// Where a text of the status bar goes: the left of the footprint editor's
// texts (196) or the design window's (223), its baseline and the box erased
// before it is drawn.
struct TextSlot {
  int16_t baseline;
  int16_t boxTop;
  int16_t boxBottom;
};
constexpr TextSlot kSlots[3] = {{9, -1, 12}, {20, 10, 23}, {31, 21, 32}};

int16_t TextLeft(int16_t windowKind) { return windowKind == kFootprintWindowKind ? 196 : 223; }

}  // namespace

bool FindReadoutWindow(int16_t windowKind, ReadoutWindow* out) {
  if (windowKind == kFootprintWindowKind) return gBoardEditingHooks.editorReadoutWindow(out);
  if (windowKind != kDesignWindowKind || !gCurrentDesign) return false;
  out->statusBar = static_cast<WindowRef>(gCurrentDesign->statusBarWindow);
  out->rulerOrigin = ViewState(gCurrentDesign)->rulerOrigin;
  return true;
}

void DrawStatusText(WindowRef status, StatusText which, int16_t windowKind, const std::string& text) {
  if (!status || !IsValidWindow(status)) return;
  const TextSlot& slot = kSlots[int(which)];
  GrafPtr saved = GetPort();
  SetPortWindowPort(status);
  PenState pen;
  GetPenState(&pen);
  PackedColor fore = GetForeColorPacked();
  const int16_t left = TextLeft(windowKind);
  Rect box{slot.boxTop, int16_t(left - 1), slot.boxBottom, int16_t(windowKind == kFootprintWindowKind ? 318 : 335)};
  EraseRect(&box);
  ForeColorPacked(kPackedBlack);
  TextFont(applFont);
  TextSize(kSevenPoint);
  TextFace(0);
  TextMode(srcOr);
  Str255 p;
  StringToPStr(text, p);
  MoveTo(left, slot.baseline);
  DrawString(p);
  ForeColorPacked(fore);
  SetPenState(&pen);
  SetPort(saved);
  gShownTexts[int(which)] = text;
}

std::string FormatCoordinate(int32_t value, bool metric) {
  if (!metric) return std::to_string(value);
  // Hundredths of a centimetre, truncated toward zero.
  const int32_t hundredths = int32_t(int64_t(value) * 127 / 500);
  std::string digits = std::to_string(std::abs(hundredths));
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  digits.insert(digits.size() - 2, ".");
  return (hundredths < 0 ? "-" : "") + digits;
}

std::string CoordinateReadoutText(int32_t x, int32_t y, bool relative, bool metric) {
  if (relative) return "dX: " + FormatCoordinate(x, metric) + " dY: " + FormatCoordinate(y, metric) + " ";
  return "X: " + FormatCoordinate(x, metric) + "  Y: " + FormatCoordinate(y, metric) + " ";
}

void ShowCursorCoordinates(Point point, int16_t show, int16_t addOffset, int16_t windowKind) {
  ReadoutWindow window{};
  if (!FindReadoutWindow(windowKind, &window)) return;
  // Board coordinates from the datum; the board's vertical axis points up.
  const Point board = ReadoutFromBoard(point, window.rulerOrigin);
  if (!show && !gReadoutShown) return;
  // The first read-out is drawn even when its point is the one remembered
  // from the start (the datum), so that the status bar is never left blank.
  const bool moved = board.h != gLastReadoutPoint.h || board.v != gLastReadoutPoint.v;
  if (show ? !(moved || gReadoutReset || !gReadoutShown) : !gReadoutShown) return;
  gLastReadoutPoint = board;
  int32_t x = board.h, y = board.v;
  if (addOffset) {
    x += gReadoutOffset.h;
    y += gReadoutOffset.v;
  }
  if (gRelativeReadout) {
    if (gReadoutReset) gReadoutReference = Point{int16_t(y), int16_t(x)};
    x -= gReadoutReference.h;
    y -= gReadoutReference.v;
  }
  gReadoutReset = 0;
  DrawStatusText(window.statusBar, StatusText::kCoordinates, windowKind,
                 CoordinateReadoutText(x, y, gRelativeReadout != 0, gMetricUnits != 0));
  gReadoutShown = 1;
}

void ShowDesignCoordinates(DesignRecord* design, Point point) {
  DesignRecord* previous = gCurrentDesign;
  gCurrentDesign = design;
  ShowCursorCoordinates(point, true, false, kDesignWindowKind);
  gCurrentDesign = previous;
}

const std::string& ShownStatusText(StatusText which) { return gShownTexts[int(which)]; }

void ToggleRelativeReadout() {
  gRelativeReadout = gRelativeReadout ? 0 : 1;
  gReadoutReset = 1;
}

void ResetStatusReadouts() {
  gReadoutReference = gLastReadoutPoint = gReadoutOffset = Point{0, 0};
  gReadoutShown = gShowTrackLength = 0;
  gRelativeReadout = gReadoutReset = 0;
  for (std::string& text : gShownTexts) text.clear();
}

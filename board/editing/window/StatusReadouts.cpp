#include "board/editing/window/StatusReadouts.h"

#include <cmath>
#include <cstdlib>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/texts/PadTexts.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "board/editing/hooks/BoardEditingHooks.h"

Point gReadoutReference = {0, 0};
uint8_t gReadoutShown = 0;
Point gLastReadoutPoint = {0, 0};
Point gReadoutOffset = {0, 0};

namespace {

// The status bars' 7-point text (9 pixels on a screen of 96 dots per inch,
// as the layer cells use).
constexpr int16_t kSevenPoint = 9;
constexpr size_t kDescriptionLimit = 16;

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

// The status bar of the window kind; false without its window.
bool FindReadoutWindow(int16_t windowKind, ReadoutWindow* out) {
  if (windowKind == kFootprintWindowKind) return gBoardEditingHooks.editorReadoutWindow(out);
  if (windowKind != kDesignWindowKind || !gCurrentDesign) return false;
  out->statusBar = static_cast<WindowRef>(gCurrentDesign->statusBarWindow);
  out->rulerOrigin = ViewState(gCurrentDesign)->rulerOrigin;
  return true;
}

// Draws a text of a status bar in 7-point black, its box erased first (our
// text is drawn without a background, so a text drawn over another of the
// same length would leave the old one showing through).
void DrawStatusText(WindowRef status, StatusText which, int16_t windowKind,
                    const std::string& text) {
  if (!status || !IsValidWindow(status)) return;
  const TextSlot& slot = kSlots[int(which)];
  GrafPtr saved = GetPort();
  SetPortWindowPort(status);
  PenState pen;
  GetPenState(&pen);
  PackedColor fore = GetForeColorPacked();
  const int16_t left = TextLeft(windowKind);
  Rect box{slot.boxTop, int16_t(left - 1), slot.boxBottom,
           int16_t(windowKind == kFootprintWindowKind ? 318 : 335)};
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

void ShowDesignCoordinates(DesignRecord* design, Point point) {
  DesignRecord* previous = gCurrentDesign;
  gCurrentDesign = design;
  ShowCursorCoordinates(point, true, false, kDesignWindowKind);
  gCurrentDesign = previous;
}

const char* AreaKindName(int16_t kind) {
  static const char* const kNames[] = {"OUTLINE", "AVOID",        "NOVIA", "KEEPOUT",
                                       "TEXT",    "COMP OUTLINE", "DETAIL"};
  return kind >= 1 && kind <= 7 ? kNames[kind - 1] : "";
}

std::string LinkDescription(DesignRecord* design) {
  NetRecord* net = nullptr;
  LinkRecord* link = nullptr;
  DesignRecord* previous = gCurrentDesign;
  gCurrentDesign = design;
  const bool found = GetCurrentNetTie(design, &net, &link);
  gCurrentDesign = previous;
  if (!found) return {};
  std::string text;
  const std::string name = PStrToString(net->name);
  if (gShowTrackLength)
    text = "TL:" + std::to_string(LinkLength(link)) + " N: " + name;
  else
    text = "N: " + name + " LW:" + std::to_string(link->start.width);
  ClearNetsChangedFlag(design);
  return text;
}

std::string TextDescription(const TextRecord* text) {
  const TextStyle* style = TextStyleOf(text);
  std::string out = "Size: " + std::to_string(style ? style->size : 0) +
                    " Lyr: " + std::to_string(text->stored.layer);
  if (TextFlag(text, kTextVector)) out += " V";
  return out;
}

std::string DeviceDescription(DesignRecord* design, const DesignObject* object,
                              int32_t elementIndex) {
  Str255 name;
  name[0] = 0;
  if (design->labelPool) GetNameEntryPString(object->refDes, design->labelPool, name);
  std::string out = name[0] ? PStrToString(name) : "NOREF";
  if (elementIndex > 0 && elementIndex <= object->elementCount && object->elements) {
    const DesignElement element = HandleAs<DesignElement>(object->elements)[elementIndex - 1];
    Str255 pin;
    if (FindNodeText(design->textListHead, design->labelPool, object->number, element.pinIndex,
                     pin))
      out += " Pin: " + PStrToString(pin);
  }
  return out;
}

}  // namespace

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
  if (relative)
    return "dX: " + FormatCoordinate(x, metric) + " dY: " + FormatCoordinate(y, metric) + " ";
  return "X: " + FormatCoordinate(x, metric) + "  Y: " + FormatCoordinate(y, metric) + " ";
}

int32_t PointDistance(Point a, Point b) {
  const double dh = double(b.h) - a.h, dv = double(b.v) - a.v;
  return int32_t(std::sqrt(dh * dh + dv * dv));
}

int32_t LinkLength(const LinkRecord* link) {
  if (!link) return 0;
  int32_t length = 0;
  Point from = link->startPoint;
  const TrackCorner* corners = LinkCorners(link);
  for (int32_t k = 0, n = LinkCornerCount(link); corners && k < n; ++k) {
    const Point corner = corners[k].point;
    length += PointDistance(from, corner);
    from = corner;
  }
  return length + PointDistance(from, link->endPoint);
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

void ShowDesignLayerName(DesignRecord* names, int16_t layer, int16_t windowKind) {
  if (!names || layer < 1 || layer > 32) return;
  ReadoutWindow window{};
  if (windowKind == kDesignWindowKind)
    window.statusBar = static_cast<WindowRef>(names->statusBarWindow);
  else if (!FindReadoutWindow(windowKind, &window))
    return;
  Str255 name;
  name[0] = 0;
  if (names->labelPool) GetNameEntryPString(names->dataLayerNames[layer - 1], names->labelPool, name);
  DrawStatusText(window.statusBar, StatusText::kLayerName, windowKind, PStrToString(name));
}

void ShowLayerName(int16_t layer, int16_t windowKind) {
  ShowDesignLayerName(gCurrentDesign, layer, windowKind);
}

std::string ObjectDescription(DesignRecord* design) {
  if (!design) return {};
  DesignEditState* edit = EditState(design);
  std::string text;
  if (!edit->currentObject) {
    text = LinkDescription(design);
    if (text.empty() && edit->currentText) text = TextDescription(edit->currentText);
  } else {
    const DesignObject object = *HandleAs<DesignObject>(edit->currentObject);
    if (!BitTst(object.flags, 7)) {
      text = DeviceDescription(design, &object, edit->currentElement);
    } else if (edit->currentElement > 0 && edit->currentElement <= object.elementCount &&
               object.elements) {
      text = AreaKindName(HandleAs<DesignElement>(object.elements)[edit->currentElement - 1].pinIndex);
    }
  }
  if (text.size() > kDescriptionLimit) text.resize(kDescriptionLimit);
  return text;
}

void DescribeObject(DesignRecord* design) {
  if (!gStatusRefresh || !design) return;
  DrawStatusText(static_cast<WindowRef>(design->statusBarWindow), StatusText::kDescription,
                 kDesignWindowKind, ObjectDescription(design));
  gStatusRefresh = 0;
}

const std::string& ShownStatusText(StatusText which) { return gShownTexts[int(which)]; }

void ToggleRelativeReadout() {
  gRelativeReadout = gRelativeReadout ? 0 : 1;
  gReadoutReset = 1;
}

void InstallStatusReadouts() { gBoardEditingHooks.showCursorCoordinates = ShowDesignCoordinates; }

void ResetStatusReadouts() {
  gReadoutReference = gLastReadoutPoint = gReadoutOffset = Point{0, 0};
  gReadoutShown = gShowTrackLength = 0;
  gRelativeReadout = gReadoutReset = 0;
  for (std::string& text : gShownTexts) text.clear();
}

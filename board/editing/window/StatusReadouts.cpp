/*
 * Turns the state of a design into the short texts of a status bar and hands them to
 * DrawStatusText. For the description, the current object comes first, then the current link, then
 * the current text; ObjectDescription composes it without drawing, and DescribeObject draws it
 * when a refresh was requested. Layer names take a separate path, in which the window kind decides
 * which status bar receives them. Records are addressed by numbers counted from 1, so each access
 * to an array subtracts 1.
 */
#include "board/editing/window/StatusReadouts.h"

#include <cmath>
#include <cstdlib>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/texts/PadTexts.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
namespace {

constexpr size_t kDescriptionLimit = 16;

const char* AreaKindName(int16_t kind) {
  static const char* const kNames[] = {"OUTLINE", "AVOID", "NOVIA", "KEEPOUT", "TEXT", "COMP OUTLINE", "DETAIL"};
  return kind >= 1 && kind <= 7 ? kNames[kind - 1] : "";
}

// An empty result means that no link is current, and ObjectDescription relies on it to go on to
// the text.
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
  // The length goes first so that the cut to 16 characters shortens the name: "TL:1250 N:
  // ADDRESS12" becomes "TL:1250 N: ADDRE".
  if (gShowTrackLength)
    text = "TL:" + std::to_string(LinkLength(link)) + " N: " + name;
  else
    text = "N: " + name + " LW:" + std::to_string(link->start.width);
  ClearNetsChangedFlag(design);
  return text;
}

std::string TextDescription(const TextRecord* text) {
  const TextStyle* style = TextStyleOf(text);
  std::string out = "Size: " + std::to_string(style ? style->size : 0) + " Lyr: " + std::to_string(text->stored.layer);
  if (TextFlag(text, kTextVector)) out += " V";
  return out;
}

std::string DeviceDescription(DesignRecord* design, const DesignObject* object, int32_t elementIndex) {
  Str255 name;
  // A zero length byte makes the name empty, so a design without a label pool falls through to
  // NOREF.
  name[0] = 0;
  if (design->labelPool) GetNameEntryPString(object->refDes, design->labelPool, name);
  std::string out = name[0] ? PStrToString(name) : "NOREF";
  // An element index of 0 or one beyond the count means no pin is added.
  if (elementIndex > 0 && elementIndex <= object->elementCount && object->elements) {
    const DesignElement element = HandleAs<DesignElement>(object->elements)[elementIndex - 1];
    Str255 pin;
    if (FindNodeText(design->textListHead, design->labelPool, object->number, element.pinIndex, pin))
      out += " Pin: " + PStrToString(pin);
  }
  return out;
}

}  // namespace

// Doubles are used because the squares of 16-bit differences can exceed 32 bits. Offsets of 3 and
// 4 give 5; offsets of 1 and 1 give 1.
int32_t PointDistance(Point a, Point b) {
  const double dh = double(b.h) - a.h, dv = double(b.v) - a.v;
  return int32_t(std::sqrt(dh * dh + dv * dv));
}

// Each leg is truncated before it is added, so the sum can fall short of the true length: three
// legs of offset (1, 1) give 3, not 4. Without corners the single leg from start to end remains.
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

void ShowDesignLayerName(DesignRecord* names, int16_t layer, int16_t windowKind) {
  if (!names || layer < 1 || layer > 32) return;
  ReadoutWindow window{};
  // The design's own bar is used directly; other kinds are looked up, and nothing is drawn if no
  // window is found.
  if (windowKind == kDesignWindowKind)
    window.statusBar = static_cast<WindowRef>(names->statusBarWindow);
  else if (!FindReadoutWindow(windowKind, &window))
    return;
  Str255 name;
  name[0] = 0;
  if (names->labelPool) GetNameEntryPString(names->dataLayerNames[layer - 1], names->labelPool, name);
  DrawStatusText(window.statusBar, StatusText::kLayerName, windowKind, PStrToString(name));
}

void ShowLayerName(int16_t layer, int16_t windowKind) { ShowDesignLayerName(gCurrentDesign, layer, windowKind); }

std::string ObjectDescription(DesignRecord* design) {
  if (!design) return {};
  DesignEditState* edit = EditState(design);
  std::string text;
  if (!edit->currentObject) {
    text = LinkDescription(design);
    if (text.empty() && edit->currentText) text = TextDescription(edit->currentText);
  } else {
    const DesignObject object = *HandleAs<DesignObject>(edit->currentObject);
    // Flag bit 7 separates the objects described by the kind of their current element from those
    // described by name and pin.
    if (!BitTst(object.flags, 7)) {
      text = DeviceDescription(design, &object, edit->currentElement);
    } else if (edit->currentElement > 0 && edit->currentElement <= object.elementCount && object.elements) {
      text = AreaKindName(HandleAs<DesignElement>(object.elements)[edit->currentElement - 1].pinIndex);
    }
  }
  if (text.size() > kDescriptionLimit) text.resize(kDescriptionLimit);
  return text;
}

void DescribeObject(DesignRecord* design) {
  // Without a design the request stays set, so a later call can still serve it.
  if (!gStatusRefresh || !design) return;
  DrawStatusText(static_cast<WindowRef>(design->statusBarWindow), StatusText::kDescription, kDesignWindowKind,
                 ObjectDescription(design));
  gStatusRefresh = 0;
}

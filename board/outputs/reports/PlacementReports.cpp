#include "board/outputs/reports/PlacementReports.h"

#include <array>
#include <cstring>
#include <vector>

#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "board/outputs/reports/DrillReports.h"
#include "board/outputs/reports/ReportFormats.h"
#include "board/shell/support/NameText.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"

namespace {

std::string PoolName(const DesignRecord* design, const NameEntry& entry) {
  Str255 text;
  text[0] = 0;
  if (design->labelPool) GetNameEntryPString(entry, design->labelPool, text);
  return PStrToString(text);
}

std::string TextString(const DesignRecord* design, const TextRecord* t) {
  Str255 text;
  text[0] = 0;
  GetTextString(t, design->labelPool, text);
  return PStrToString(text);
}

std::string Trimmed(std::string text, bool upperCase) {
  Str255 name;
  StringToPStr(text, name);
  TrimBlanks(name);
  if (upperCase) UpperCaseName(name);
  return PStrToString(name);
}

// The reference designator a device-centre line shows: the object's own, or
// else its first reference text (a text of the object that names no pin and
// is not a pin name), trimmed.
std::string ReferenceText(const DesignRecord* design, const DesignObject& o, const PlacementTexts& texts) {
  std::string reference = PoolName(design, o.refDes);
  if (!reference.empty()) return reference;
  for (const TextRecord* t : texts.Of(o.number))
    if (t->stored.pinNode == kTextRefDes && !TextFlag(t, kTextNodeAttrib)) return Trimmed(TextString(design, t), false);
  return "";
}

// A reference pin: where it is, the bounds of its pad, and whether it counts
// as found.
struct ReferencePin {
  Point point{0, 0};
  Rect bounds{0, 0, 0, 0};
  bool found = false;
};

struct PartPins {
  ReferencePin pin1, pin2;
};

// Pins 1, 2 and 3 by their names ("1", "1A", "A1" ... "A3"); the pin index
// each name stands for, or -1 when the object has no such name.
std::array<int32_t, 3> NamedPins(const DesignRecord* design, const DesignObject& o, const PlacementTexts& texts) {
  static const char* const kNames[9] = {"1", "1A", "A1", "2", "2A", "A2", "3", "3A", "A3"};
  std::array<int32_t, 9> byName;
  byName.fill(-1);
  for (const TextRecord* t : texts.Of(o.number)) {
    if (t->stored.pinNode < 0 || !TextFlag(t, kTextNodeAttrib)) continue;
    std::string name = Trimmed(TextString(design, t), true);
    for (int i = 0; i < 9; ++i)
      if (name == kNames[i]) byName[size_t(i)] = t->stored.pinNode;  // a later text replaces
  }
  std::array<int32_t, 3> pins;
  for (size_t p = 0; p < 3; ++p) {
    pins[p] = -1;
    for (size_t k = 0; k < 3 && pins[p] < 0; ++k) pins[p] = byName[3 * p + k];
  }
  return pins;
}

// Pin 1 and pin 2 of a part with pads: by their names; with no name for pin
// 1 but names for pins 2 and 3, pins 2 and 3 stand in; with names for neither
// pin 1 nor pin 2, the last pad is pin 1 and the first pad pin 2. A pin that
// stands in but has no pad of its own is replaced by those pads too.
PartPins FindPartPins(const DesignRecord* design, const DesignObject& o, const PlacementTexts& texts,
                      const std::vector<DesignElement>& elements, size_t firstPad, size_t lastPad) {
  const std::array<int32_t, 3> named = NamedPins(design, o, texts);
  ReferencePin pins[3];
  for (size_t k = elements.size(); k-- > 0;) {
    const DesignElement& e = elements[k];
    if (!IsElementLayered(e.kind)) continue;
    for (size_t p = 0; p < 3; ++p)
      if (named[p] >= 0 && e.pinIndex == named[p]) pins[p] = {e.point, e.bounds, true};
  }
  const ReferencePin last{elements[lastPad].point, elements[lastPad].bounds, true};
  const ReferencePin first{elements[firstPad].point, elements[firstPad].bounds, true};
  if (named[0] < 0 && named[1] >= 0 && named[2] >= 0) {
    pins[0] = pins[1].found ? pins[1] : last;
    pins[1] = pins[2].found ? pins[2] : first;
  } else if (named[0] < 0 && named[1] < 0) {
    pins[0] = last;
    pins[1] = first;
  }
  return PartPins{pins[0], pins[1]};
}

// A position from the board datum in the report's units: X to the right, Y up.
std::string ReportX(const DesignRecord* design, Point p) {
  return FormatReportLength(int32_t(p.h) - PlotReferencePoint(design).h);
}
std::string ReportY(const DesignRecord* design, Point p) {
  return FormatReportLength(-(int32_t(p.v) - PlotReferencePoint(design).v));
}

Point BoundsCentre(const Rect& r) {
  return Point{int16_t(r.top + (r.bottom - r.top) / 2), int16_t(r.left + (r.right - r.left) / 2)};
}

}  // namespace

PlacementTexts::PlacementTexts(const DesignRecord* design) {
  if (!design) return;
  for (const TextRecord* t = design->textListHead; t; t = t->next) byObject_[t->stored.objectIndex].push_back(t);
}

const std::vector<const TextRecord*>& PlacementTexts::Of(int16_t object) const {
  auto it = byObject_.find(object);
  return it == byObject_.end() ? none_ : it->second;
}

void WriteDeviceCentreHeader(const std::string& lineEnd, ReportOutput* out) {
  const std::string& E = lineEnd;
  WriteReportText("<<<<<<<***********************>>>>>>>>>>" + E + "< LOCATION & ORIENTATION INFO:" + E +
                      "< Cartesian coordinates" + E +
                      (gMetricUnits ? "< Metric Units 1.0 = 1 mm" : "< English Units 1000 = 1 inch") + E +
                      "< CENTER\t\tRef Pin\t\tREF\tNAME" + E + "< H\t V\t H\t V" + E + "<" + E,
                  E, out);
}

void WriteGenCadHeader(const PlacementFormat& format, const std::string& lineEnd, ReportOutput* out) {
  const std::string& E = lineEnd;
  WriteReportText("*THIS FILE TO BE USED AS AN INPUT TO THE GENCAD CAD PRE-PROCESSOR" + E +
                      "*FOR THE CIM WORKBENCH. A .CBF FILE IS PRODUCED, AND IS THEN LOADED" + E,
                  E, out);
  WriteReportText("*INTO CIM VIA BOARD DATA. LIBRARY SHAPES ARE NOT NECESSARY, AND IF INCLUDED," + E +
                      "*MUST EXACTLY MATCH THOSE PRE-EXISTING IN THE CIMWORKBENCH" + E,
                  E, out);
  const char* rule = format.location == 1 ? "Centroid" : format.location == 2 ? "Dev Datum" : "1st Pin";
  std::string title = "*" + std::string(38, ' ') + "CKT." + "   " + rule;
  std::string columns =
      format.rotationDigits == 0
          ? "*        PART NUMBER                   REF.   X      Y      ROT 0.1d  LIBRARY         SIDE"
          : "*        PART NUMBER                   REF.   X      Y        ROT     LIBRARY         SIDE";
  WriteReportText("*" + E + "*" + E + title + E + columns + E +
                      "*           1(37)                     40(4)  46(4)  53(4)    62(4)   69(16)            85(10)" +
                      E,
                  E, out);
}

void WritePartLocations(const DesignRecord* design, Handle object, int16_t mode, const PlacementFormat& format,
                        const PlacementTexts& texts, const std::string& lineEnd, ReportOutput* out) {
  const std::vector<DesignElement> elements = ReportObjectElements(object);
  size_t firstPad = elements.size(), lastPad = elements.size();
  for (size_t k = elements.size(); k-- > 0;) {
    if (!IsElementLayered(elements[k].kind)) continue;
    if (lastPad == elements.size()) lastPad = k;
    firstPad = k;
  }
  if (lastPad == elements.size()) return;  // no pads: not a placed device
  DesignObject o;
  std::memcpy(&o, HandleData(object), sizeof o);
  const PartPins pins = FindPartPins(design, o, texts, elements, firstPad, lastPad);
  const Point centre = BoundsCentre(o.bounds);

  if (mode == kPlacementDeviceCentre) {
    std::string line = ReportX(design, centre) + "\t" + ReportY(design, centre);
    if (pins.pin1.found || pins.pin2.found) {
      Point p = pins.pin1.found ? pins.pin1.point : pins.pin2.point;
      line += "\t" + ReportX(design, p) + "\t" + ReportY(design, p);
    } else {
      line += "\t??\t??";
    }
    line += "\t" + ReferenceText(design, o, texts) + "\t" + PoolName(design, o.name);
    WriteReportText(line + lineEnd, lineEnd, out);
    return;
  }

  std::string line =
      PadToWidth(PoolName(design, o.name), ' ', 37, 39) + PadToWidth(PoolName(design, o.refDes), ' ', 5, 6);
  if (pins.pin1.found) {
    Point at = format.location == 1 ? centre : format.location == 2 ? o.datum : pins.pin1.point;
    // The fields keep every character a coordinate needs ("-12345" and
    // "-812.80" would lose a digit at five), with a blank before the next.
    line += PadToWidth(ReportX(design, at), ' ', 6, 7) + PadToWidth(ReportY(design, at), ' ', 8, 9);
    if (!pins.pin2.found) {
      line += "-0     ";
    } else if (pins.pin1.point.h == pins.pin2.point.h && pins.pin1.point.v == pins.pin2.point.v) {
      line += "????   ";
    } else {
      int16_t angle = 0;
      PtToAngle(&pins.pin1.bounds, pins.pin2.point, &angle);
      int32_t rotation = format.rotationDigits == 0 ? angle * 10 : angle;
      line += PadToWidth(std::to_string(rotation), ' ', 4, 7);
    }
  } else {
    line += "????   ????     ????   ";
  }
  line +=
      PadToWidth(PoolName(design, o.footprint), ' ', 16, 17) + PadToWidth(PartSideText(design, object), ' ', 10, 11);
  WriteReportText(line + lineEnd, lineEnd, out);
}

std::string PartSideText(const DesignRecord* design, Handle object) {
  for (const DesignElement& e : ReportObjectElements(object)) {
    if (!IsElementLayered(e.kind)) continue;
    if (e.param[1] > 1) return "TOP";
    int16_t attribute = e.layer >= 1 && e.layer <= kDataLayerCount ? design->layerAttributes[e.layer - 1] : 0;
    return attribute == 4 ? "TOP" : attribute == 21 ? "BOTTOM" : "Unknown";
  }
  return "";
}

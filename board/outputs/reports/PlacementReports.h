// The placement files an assembler needs: where every device sits, which way
// it is turned and on which side of the board it lies.
//
// The device-centre file (tab-separated: the centre of the device, its
// reference pin, reference designator and name) and the GenCAD pick-and-place
// file (fixed columns: part name 1..39, reference 40..45, X 46..52, Y 53..61,
// rotation 62..68, footprint 69..85, side 86..96). The report body writes the
// header before the first object and one line per object with pads:
//
//   PlacementTexts texts(design);
//   WriteDeviceCentreHeader(lineEnd, &out);
//   for (each object)
//     WritePartLocations(design, object, kPlacementDeviceCentre, format, texts, lineEnd, &out);
//
// Positions are measured from the board datum (PlotReferencePoint), X to
// the right and Y upwards, in the report's units.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/outputs/reports/ReportOutput.h"
#include "platform/core/Memory.h"

struct TextRecord;

enum : int16_t { kPlacementDeviceCentre = 1, kPlacementGenCad = 2 };

// Where a GenCAD line places a device, and how it writes the rotation (the
// defaults' pick-and-place format, dialog "Pick && Place Format Options:").
struct PlacementFormat {
  int16_t location = 0;        // 0 "First Pin", 1 "Centroid Point", 2 "Device Datum"
  uint8_t rotationDigits = 0;  // 0 "4 Digit" (tenths of a degree), 1 "3 Digit"
};

// The design's texts by the object they belong to, in list order: read once
// for a whole report, so that each line costs only its own object's texts.
class PlacementTexts {
 public:
  explicit PlacementTexts(const DesignRecord* design);  // none: no texts
  const std::vector<const TextRecord*>& Of(int16_t object) const;

 private:
  std::unordered_map<int16_t, std::vector<const TextRecord*>> byObject_;
  std::vector<const TextRecord*> none_;
};

// The headers, one piece each (GenCAD: three pieces).
void WriteDeviceCentreHeader(const std::string& lineEnd, ReportOutput* out);
void WriteGenCadHeader(const PlacementFormat& format, const std::string& lineEnd, ReportOutput* out);

// One line for an object with pads; nothing for one without.
void WritePartLocations(const DesignRecord* design, Handle object, int16_t mode, const PlacementFormat& format,
                        const PlacementTexts& texts, const std::string& lineEnd, ReportOutput* out);

// "TOP", "BOTTOM", "Unknown" by the object's first pad (a drilled pad is
// "TOP"; else the type of its layer: 4 top pads, 21 bottom pads); "" for an
// object without pads.
std::string PartSideText(const DesignRecord* design, Handle object);

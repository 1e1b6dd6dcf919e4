// A realistic board built in code, for the benchmarks and for the tests that
// need big designs: footprints of real kinds (DIP, SOIC, TSSOP and QFP
// packages, chip resistors and capacitors, SOT-23s, pin headers, TO-220s,
// radial capacitors, crystals, test points) placed in rows on a board of a
// real size inside the coordinate range, with their silk outlines and
// reference designators; signal nets routed in the channels between the rows
// as traces with corners on the top and bottom copper layers (fan-out vias
// where a surface-mount pad meets a bottom-layer trace), a few connections
// left unrouted as rat lines; a ground plane net on an inner layer with the
// thermal reliefs and thermal vias the program gives its pins; the board
// outline, mounting holes and fiducials.
//
//   board_generator::Options options;
//   options.elements = 100000;   // exactly this many elements
//   options.nets = 25000;        // and this many nets, the plane net included
//   options.exchangeReady = true;  // master references and pin-number texts too
//   board_generator::Summary made;
//   if (!board_generator::GenerateBoard(design, options, &made)) ...;  // too big
//
// The design must have its lists, stores and pools (as NewDesignRecord or
// design_fixture::MakeBareDesign make it) and no objects or nets yet; it is
// current afterwards. A design without via stacks or layer types gets those of
// a new design, and layer 4 is labelled "GND", which makes the net of that
// name a plane net. The same options give the same board, record for record.
// The board is clean: every link is in its canonical form and every tie is
// what the net check would leave, so a check finds nothing to change.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"

namespace board_generator {

struct Options {
  int32_t elements = 10000;     // elements of the placed objects, thermal reliefs included
  int32_t nets = 0;             // nets with the plane net; 0: about one for every three pins
  uint32_t seed = 1;            // the same seed gives the same board
  int32_t unroutedPercent = 3;  // connections left as rat lines
  // What an engineering-change exchange needs besides: a master reference
  // for every device with pads and a hidden pin-number text ("1", "2", ...)
  // on each of its pads.
  bool exchangeReady = false;
};

// What was made.
struct Summary {
  Rect outline{};  // the board's edge
  int32_t objects = 0;
  int32_t elements = 0;  // of all objects
  int32_t pins = 0;      // pads in nets
  int32_t nets = 0;
  int32_t ties = 0;  // pins and vias
  int32_t vias = 0;
  int32_t links = 0;  // traces and rat lines
  int32_t ratLines = 0;
  int32_t corners = 0;
  int32_t texts = 0;
  int32_t thermals = 0;  // thermal reliefs on the plane layer
  int32_t planeNet = 0;  // the index of the GND net
};

// A small, fully specified random sequence: the same numbers on every
// platform and library, so that a seed names one board everywhere.
class Random {
 public:
  explicit Random(uint32_t seed) : state_(seed * 2654435761u + 0x9E3779B9u) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // 0 .. n - 1 (0 for n below 2).
  int32_t Below(int32_t n) { return n <= 1 ? 0 : int32_t(Next() % uint32_t(n)); }
  bool Percent(int32_t p) { return Below(100) < p; }

 private:
  uint32_t state_;
};

// Layers the board uses (those of a new design).
constexpr int16_t kSilkLayer = 1;
constexpr int16_t kCommonPadLayer = 2;  // through-hole pads and vias
constexpr int16_t kTopLayer = 3;        // top traces
constexpr int16_t kPlaneLayer = 4;      // inner layer 1, the ground plane
constexpr int16_t kBottomLayer = 6;     // bottom traces
constexpr int16_t kTopPadLayer = 8;     // surface-mount pads
constexpr int16_t kToolingLayer = 12;   // mounting holes
constexpr int16_t kOutlineLayer = 32;

// The design's fabrication tools as a board house gets them: tool 1 the top
// copper (through pads and vias, top traces, surface-mount pads), tool 2 the
// bottom copper (through pads and vias, bottom traces), the others off.
void UseCopperTools(DesignRecord* design);

// Fills the design; false (with the design partly filled) when the asked
// elements and nets cannot be had on a board inside the coordinate range.
bool GenerateBoard(DesignRecord* design, const Options& options, Summary* summary = nullptr);

// Deletes every other link of the net (in slot order) that joins two pin
// ties, so that a net whose pins are joined pin to pin (the plane net by its
// rat lines) falls into groups of two pins; the links deleted.
int32_t DeleteEveryOtherPinLink(DesignRecord* design, int32_t net);

// The options of a board of that many elements and a net for every ten,
// ready for an exchange.
inline Options ExchangeReady(int32_t elements) {
  Options options;
  options.elements = elements;
  options.nets = elements / 10;
  options.exchangeReady = true;
  return options;
}

}  // namespace board_generator

/*
 * Pins down default tables for a board's tools and layers: the layer set and name behind a tool
 * number, the names and types of data layers, element labels and file error texts. The expected
 * values stand in tables here, and the tests sweep the numbers, including some just outside a
 * table. Layer sets are compared byte by byte with sets built through BitSet, so the first test
 * fixes the bit numbering on which the tool tests rest. Names come back through Text. The last
 * test feeds the default layer types into the slot search.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/database/records/FabTools.h"
#include "platform/core/Strings.h"

// Bytes reads six bytes and CheckFamily fills six, so a struct of another size would be compared
// only in part or read past its end.
static_assert(sizeof(LayerSet6) == 6);

namespace {

using NameProc = void (*)(unsigned char*, int16_t);

// Runs a name procedure on a filled buffer and returns the result as a C++ string. The fill value
// 0x5A also lands in the length byte, so a procedure that writes nothing yields 90 characters of
// "Z" and cannot pass for an empty name.
std::string Text(NameProc proc, int16_t n) {
  Str255 buffer;
  std::memset(buffer, 0x5A, sizeof buffer);  // a stale buffer must not show through
  proc(buffer, n);
  return PStrToString(buffer);
}

std::vector<uint8_t> Bytes(const LayerSet6& set) { return {set.bits, set.bits + 6}; }

// Builds a set from bit numbers. The braces zero all six bytes first, because BitSet only adds
// bits. The numbers must stay within 0 to 47, the bits that six bytes hold.
LayerSet6 SetOf(std::initializer_list<int> bits) {
  LayerSet6 s{};
  for (int b : bits) BitSet(s.bits, b);
  return s;
}

TEST(FabToolsTest, BitNumberingFollowsTheToolbox) {
  // Bits count from the high end of each byte: bit 1 is 0x80 >> 1 = 0x40 in byte 0, and bit 32 is
  // the top bit of byte 32 / 8 = 4.
  EXPECT_EQ(Bytes(SetOf({1})), (std::vector<uint8_t>{0x40, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(SetOf({32})), (std::vector<uint8_t>{0, 0, 0, 0, 0x80, 0}));
  // Bit 0 is the tool's selected flag and shares the set with the layers, which therefore start at
  // bit 1. Bit 8 opens the second byte.
  LayerSet6 selected = SetOf({0, 8});
  EXPECT_EQ(Bytes(selected), (std::vector<uint8_t>{0x80, 0x80, 0, 0, 0, 0}));
  EXPECT_TRUE(ToolIsSelected(selected));
  EXPECT_TRUE(ToolHasLayer(selected, 8));
  EXPECT_FALSE(ToolHasLayer(selected, 7));
  EXPECT_FALSE(ToolHasLayer(SetOf({0}), 0));  // bit 0 is no layer
  // Bit 33 really is set here and is still denied, because layer numbers end at 32.
  EXPECT_FALSE(ToolHasLayer(SetOf({33}), 33));
}

// Default tool contents: tool number -> data layers.
struct ToolCase {
  int16_t tool;
  const char* name;
  // Numbers of the data layers in the tool's default set. None of the rows lists 0, so the
  // expected sets also say that a default tool starts unselected.
  std::vector<int> layers;
};

// The numbers index the names in DataLayerDefaultNames: tool 3 holds 2, 3, 8 and 11, which are
// common pads, top trace, top pads and targets. Tool numbers without a row, such as 17 to 23, must
// give an empty set and an empty name.
const std::vector<ToolCase> kFabCases = {
    {1, "Top Legend", {1, 11}},
    {2, "Top Solder Resist", {11, 30}},
    {3, "Top Copper", {2, 3, 8, 11}},
    {4, "Inner Signal 1", {2, 4, 11}},
    {5, "Inner Signal 2", {2, 5, 11}},
    {6, "Bottom Copper", {2, 6, 9, 11}},
    {7, "Gnd Plane", {29}},
    {8, "Pwr Plane", {28}},
    {9, "Bottom Solder Resist", {31}},
    {10, "Bottom Legend", {7, 11}},
    {11, "Drill Chart", {11, 26}},
    {12, "Solder Stencil", {27}},
    {13, "Inner Signal 3", {2, 11, 22}},
    {14, "Inner Signal 4", {2, 11, 23}},
    {15, "Inner Signal 5", {2, 11, 24}},
    {16, "Inner Signal 6", {2, 11, 25}},
    {24, "Fabrication Detail", {1, 11, 12, 32}},
};

// The check tools have their own numbering: 4 is the ground plane here but an inner signal among
// the fabrication tools. Every row includes layer 32, the board outline, which only tool 24 has in
// the other table.
const std::vector<ToolCase> kCheckCases = {
    {1, "Board Top", {1, 2, 3, 8, 10, 12, 13, 32}},
    {2, "Board Bottom", {2, 6, 7, 9, 12, 13, 32}},
    {3, "X-Ray", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 32}},
    {4, "Gnd Plane", {1, 2, 11, 14, 29, 32}},
    {5, "Pwr Plane", {1, 2, 11, 15, 28, 32}},
    {6, "Inner Signal 1", {1, 2, 4, 11, 32}},
    {7, "Inner Signal 2", {1, 2, 5, 11, 32}},
    {8, "Inner Signal 3", {1, 2, 11, 22, 32}},
    {9, "Inner Signal 4", {1, 2, 11, 23, 32}},
    {10, "Inner Signal 5", {1, 2, 11, 24, 32}},
    {11, "Inner Signal 6", {1, 2, 11, 25, 32}},
    {18, "Assembly Top", {1, 2, 8, 10, 11, 12, 32}},
    {19, "Assembly Bottom", {2, 7, 9, 10, 11, 12, 32}},
    {20, "Board Specifications", {10, 11, 12, 32}},
    {21, "Rats Nest", {1, 2, 8, 9, 11, 12, 13, 20, 32}},
};

// Compares a whole tool family with its table. It walks the numbers 0 to 33 instead of the rows,
// so numbers that have no row are tested as well.
void CheckFamily(const std::vector<ToolCase>& cases, void (*setOf)(int16_t, LayerSet6*), NameProc nameOf) {
  for (int16_t tool = 0; tool <= 33; ++tool) {
    SCOPED_TRACE(tool);
    // Stays null when no row has this number; the expected set is then left empty and the expected
    // name is "".
    const ToolCase* c = nullptr;
    for (const ToolCase& t : cases)
      if (t.tool == tool) c = &t;
    LayerSet6 set;
    // With every bit set beforehand, setOf has to write all six bytes. One that only added its
    // layers, or returned early for an unknown tool, would leave 0xFF behind.
    std::memset(set.bits, 0xFF, 6);
    setOf(tool, &set);
    LayerSet6 want{};
    if (c)
      for (int layer : c->layers) BitSet(want.bits, layer);
    EXPECT_EQ(Bytes(set), Bytes(want));
    EXPECT_EQ(Text(nameOf, tool), c ? c->name : "");
  }
}

TEST(FabToolsTest, FabricationToolDefaults) { CheckFamily(kFabCases, DefaultFabToolSet, FabToolDefaultName); }

TEST(FabToolsTest, CheckToolDefaults) { CheckFamily(kCheckCases, DefaultCheckToolSet, CheckToolDefaultName); }

TEST(FabToolsTest, DataLayerDefaultNames) {
  // The index is the layer number. Layers 19 and 21 lie inside the range but have no name, while 0
  // and 33 are the first numbers outside it.
  const char* const names[34] = {"",
                                 "Top Silk",
                                 "Common Pads",
                                 "TOP Trace",
                                 "Inner 1",
                                 "Inner 2",
                                 "Bottom Trace",
                                 "Bottom Silk",
                                 "Top Pads",
                                 "Bottom Pads",
                                 "Info (Copper)",
                                 "Targets",
                                 "Tooling Holes",
                                 "Plating Bars",
                                 "Thermals: Gnd",
                                 "Thermals: Pwr",
                                 "Mask Lines: Pwr",
                                 "Mask Lines: Solder",
                                 "Mask Lines: Gnd",
                                 "",
                                 "Rats Nest",
                                 "",
                                 "Inner 3",
                                 "Inner 4",
                                 "Inner 5",
                                 "Inner 6",
                                 "Drill Tooling",
                                 "Mask: Stencil",
                                 "Mask: Pwr",
                                 "Mask: Gnd",
                                 "Mask: Top Solder",
                                 "Mask: Bottom Solder",
                                 "Board Outline",
                                 ""};
  for (int16_t n = 0; n <= 33; ++n) EXPECT_EQ(Text(DataLayerDefaultName, n), names[n]) << n;
  // A negative number must be turned away before it can serve as an index.
  EXPECT_EQ(Text(DataLayerDefaultName, -1), "");
}

TEST(FabToolsTest, LayerTypeNames) {
  // These numbers are layer types, not data layers: 20 is the bottom traces here and the rats nest
  // in the list above. Types without a name of their own, such as 28 and 31, read "--", whereas 0
  // and 37 are outside the range and give an empty string.
  const char* const names[38] = {"",
                                 "Top Silk",
                                 "Top SolderMask",
                                 "Common Pads",
                                 "Top Pads",
                                 "Top Traces",
                                 "Inner 1",
                                 "Inner 2",
                                 "Inner 3",
                                 "Inner 4",
                                 "Inner 5",
                                 "Inner 6",
                                 "Inner 7",
                                 "Inner 8",
                                 "Inner 9",
                                 "Inner 10",
                                 "Inner 11",
                                 "Inner 12",
                                 "Inner 13",
                                 "Inner 14",
                                 "Bottom Traces",
                                 "Bottom Pads",
                                 "Bottom SolderMask",
                                 "Bottom Silk",
                                 "Plane Mask",
                                 "Mask",
                                 "Fabrication Detail",
                                 "Drill",
                                 "--",
                                 "--",
                                 "Rats Nest",
                                 "--",
                                 "--",
                                 "--",
                                 "--",
                                 "--",
                                 "--",
                                 ""};
  for (int16_t n = 0; n <= 37; ++n) EXPECT_EQ(Text(DataLayerDefaultNameWide, n), names[n]) << n;
}

TEST(FabToolsTest, DefaultLayerTypes) {
  // Entry n - 1 is the type of data layer n: layer 22, "Inner 3", has type 8, which the type names
  // also call "Inner 3". Type 0 means none, and layers 13 to 15, 19 and 21 share it with numbers
  // out of range.
  const int16_t types[32] = {1,  3,  5, 6,  7, 20, 23, 4,  21, 26, 26, 26, 0,  0, 0,  25,
                             25, 25, 0, 30, 0, 8,  9,  10, 11, 27, 25, 24, 24, 2, 22, 26};
  for (int16_t n = 1; n <= 32; ++n) EXPECT_EQ(DefaultLayerType(n), types[n - 1]) << n;
  EXPECT_EQ(DefaultLayerType(0), 0);
  EXPECT_EQ(DefaultLayerType(33), 0);
}

TEST(FabToolsTest, ElementAttributeLabels) {
  // Labels count from 1, so label i sits at i - 1. Numbers within 1 to 40 that have no label give
  // "...", and those outside give an empty string.
  const char* const labels[40] = {
      "Pad OD",     "Pad ID",   "Pad Length", "...",      "...",       "Pad OD", "...",        "...",
      "...",        "...",      "LineWidth",  "Delta.h",  "Delta.v",   "Angle",  "...",        "LineWidth",
      "Delta.h",    "Delta.v",  "S-Angle",    "Angle",    "Pad OD",    "Pad ID", "Pad Length", "RingWidth",
      "...",        "Pad OD",   "Pad ID",     "Padlegth", "Ringwidth", "...",    "Pad Width",  "...",
      "Pad Length", "SMT Type", "...",        "...",      "...",       "...",    "...",        "..."};
  for (int16_t i = 1; i <= 40; ++i) EXPECT_EQ(Text(ElementAttributeLabel, i), labels[i - 1]) << i;
  EXPECT_EQ(Text(ElementAttributeLabel, 0), "");
  EXPECT_EQ(Text(ElementAttributeLabel, 41), "");
}

TEST(FabToolsTest, FileErrorTexts) {
  struct Case {
    int32_t code;
    const char* text;
  };
  // Codes come in without their sign: 43 finds a text and -43 does not. The text puts the minus
  // back, and a number such as 29 that has no wording shows as "-29-" alone.
  const Case cases[] = {
      {1, "Matching REF Designator Not Found"},
      {2, "Pin Number Not Found"},
      {3, "Unable to locate Matching Object Index with appropriate Pin Index."},
      {4, "File Header on first line does not match"},
      {5, ""},
      {10, ""},
      {20, ""},
      {21, "-21- Bad Unit Number"},
      {28, "-28- Driver not open"},
      {29, "-29-"},
      {32, "-32-"},
      {33, "-33- Directory full"},
      {39, "-39- Attempt to read past end-of-file"},
      {42, "-42- Too many files open (more than 12)"},
      {43, "-43- File not found"},
      {62, "-62- no comment"},
      {64, "-64- LastDskErr {Low-level disk error}"},
      {65, ""},
      {0, ""},
      {-43, ""},
      // Large result codes are not cut to 16 bits.
      {0x10000 + 21, ""},
      {0x20002712, ""},
  };
  for (const Case& c : cases) {
    Str255 text;
    // Text takes procedures with a 16-bit number, so the stale buffer is set up by hand here. Cut
    // to 16 bits, 0x10000 + 21 would become 21 and wrongly report a bad unit number.
    std::memset(text, 0x5A, sizeof text);
    FileErrorText(text, c.code);
    EXPECT_EQ(PStrToString(text), +c.text) << c.code;
  }
}

TEST(FabToolsTest, FindLayerSlotOnTheDefaultTypes) {
  int16_t types[32];
  for (int16_t n = 1; n <= 32; ++n) types[n - 1] = DefaultLayerType(n);
  struct Case {
    // The layer type sought, which of its occurrences is wanted, counted from 1, and the expected
    // slot, also counted from 1.
    int16_t code, n, slot;
  };
  // Type 26 sits in slots 10, 11, 12 and 32, so the second is 11 and the fourth 32; asking for the
  // ninth settles on the last one. A type that is absent or out of range gives slot 1, which is
  // also the real slot of type 1, so the result alone does not tell a miss.
  const Case cases[] = {
      {27, 1, 26}, {26, 1, 10}, {26, 2, 11}, {26, 4, 32},
      {26, 9, 32}, {25, 1, 16}, {30, 1, 20}, {30, 2, 20},  // present once: the only slot
      {12, 1, 1},                                          // absent
      {33, 1, 1},  {0, 1, 1},                              // outside 1..32
  };
  for (const Case& c : cases) EXPECT_EQ(FindLayerSlot(types, c.code, c.n), +c.slot) << c.code;
  // The inverse goes from a slot to the type stored there: slot 20 holds 30. An empty type or a
  // slot outside 1 to 32 falls back to 1.
  EXPECT_EQ(FindLayerSlotInverse(types, 20, 1), 30);
  EXPECT_EQ(FindLayerSlotInverse(types, 13, 1), 1);  // type 0
  EXPECT_EQ(FindLayerSlotInverse(types, 33, 1), 1);
  EXPECT_EQ(FindLayerSlotInverse(types, 0, 1), 1);
}

}  // namespace

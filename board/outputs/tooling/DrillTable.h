// The drill table: a chart of the design's drill symbols (symbol, number of
// holes, size in mils and in millimetres) drawn with board elements and
// texts, handed over as the footprint of the internal library channel to be
// placed on the board.
//
//   if (MakeDrillTable()) ...  // "Drill Table is available in the INT Library Channel ..."
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char kNoDrillTemplateMessage[] = "No Drill Template exists for this design!";
inline constexpr const char kEmptyDrillTableMessage[] = "The drill Table is empty!";
inline constexpr const char kSeveralTemplatesMessage[] = "Drill Templates exist in this design!";
inline constexpr const char kDrillTableReadyMessage[] =
    "Drill Table is available in the INT Library Channel for placement.";

// Renumbers the symbols of every "DRILL TEMPLATE" object of the current
// design by size across all of them, into the design's drill-size table;
// true when at least one template exists.
bool CollectDrillTemplates();
// Builds the table as the internal footprint; true when it was built.
bool MakeDrillTable();
// The millimetre column: hundredths of a millimetre with the point before
// the last two digits (35 mils: ".88").
std::string DrillSizeMillimetres(int16_t mils);
// Layout > "Get Drill Table": builds the table and, when it was built, says
// so and switches the design window to placing it.
void GetDrillTableCommand();
